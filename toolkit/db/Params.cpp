/*
 * Looks parameters up by a case-insensitive linear scan; among duplicates, which add accepts, the
 * first one wins.
 */
#include "toolkit/db/Params.h"

namespace toolkit {

Param& Params::add(const QString& name, const QVariant& value)
{
    m_items.push_back(Param{name, value});
    // A later add may reallocate the vector and end this reference.
    return m_items.back();
}

Param* Params::find(const QString& name)
{
    for (auto& p : m_items)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param& Params::byName(const QString& name)
{
    if (Param* p = find(name))
        return *p;
    return add(name);
}

} // namespace toolkit
