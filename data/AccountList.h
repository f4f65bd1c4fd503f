#pragma once

#include "toolkit/db/FieldType.h"

#include <vector>

namespace accountList {

// The design fields of the account list (statements::accountList()), as the lookup dialog shows
// them: the code, its name, the kind and the kind's name, with their titles.
inline std::vector<toolkit::FieldDef> fields()
{
    using toolkit::FieldDef;
    using toolkit::FieldType;
    return {
        FieldDef{QStringLiteral("ACC_NO"), FieldType::String, 20, true, QStringLiteral("會計科目")},
        FieldDef{QStringLiteral("ACC_NAME"), FieldType::String, 25, false, QStringLiteral("科目名稱")},
        FieldDef{QStringLiteral("KIND_CODE"), FieldType::String, 1, false, QStringLiteral("類別")},
        FieldDef{QStringLiteral("KIND_CODE_NAME"), FieldType::String, 10, false, QStringLiteral("類別名稱")},
    };
}

} // namespace accountList
