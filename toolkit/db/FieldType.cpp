/*
 * Tells which field types count as numbers, and picks the field type for a column from the
 * driver's type, its scale and whether NUMERIC comes as text.
 */
#include "toolkit/db/FieldType.h"

namespace toolkit {

bool isNumeric(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Bcd:
        return true;
    default:
        return false;
    }
}

FieldType fieldTypeFor(QMetaType type, int scale, bool exactDecimals)
{
    switch (type.id()) {
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
        return scale > 0 && exactDecimals ? FieldType::Bcd : FieldType::Integer;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return scale > 0 && exactDecimals ? FieldType::Bcd : FieldType::LargeInt;
    case QMetaType::Float:
    case QMetaType::Double:
        // A Double column of scale 2 becomes Bcd with exactDecimals, so that its digits stay
        // exact, and Float without it.
        return scale > 0 && exactDecimals ? FieldType::Bcd : FieldType::Float;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    // Text and types not listed above end here; Memo is never returned, so long text also comes
    // out as String.
    default: return FieldType::String;
    }
}

} // namespace toolkit
