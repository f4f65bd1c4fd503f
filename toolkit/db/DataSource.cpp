/*
 * Carries a change of dataset to bound controls: a source signals each re-pointing or loss of its
 * dataset, and a link passes that on to the control's bind function, while dropping connections to
 * a source it has left.
 */
#include "toolkit/db/DataSource.h"

#include "toolkit/db/DataSet.h"

namespace toolkit {

void DataSource::setDataSet(DataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_destroyed)
        disconnect(m_destroyed);
    m_dataSet = dataSet;
    if (dataSet)
        // A dataset that goes away leaves no view pointing at it.
        m_destroyed = connect(dataSet, &QObject::destroyed, this, [this] {
            m_dataSet = nullptr;
            Q_EMIT dataSetChanged(nullptr);
        });
    Q_EMIT dataSetChanged(dataSet);
}

void DataSourceLink::link(DataSource* source, QObject* context, const std::function<void(DataSet*)>& bind)
{
    if (source == m_source)
        return;
    // The old connections must go first, or the previous source would still call its bind.
    unlink();
    m_source = source;
    if (source) {
        m_changed = QObject::connect(source, &DataSource::dataSetChanged, context, bind);
        m_destroyed = QObject::connect(source, &QObject::destroyed, context, [bind] { bind(nullptr); });
    }
    // The signal reports only later changes, so the present dataset is handed over here.
    bind(source ? source->dataSet() : nullptr);
}

void DataSourceLink::unlink()
{
    QObject::disconnect(m_changed);
    QObject::disconnect(m_destroyed);
}

void ConnectionList::clear()
{
    for (const auto& c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
}

} // namespace toolkit
