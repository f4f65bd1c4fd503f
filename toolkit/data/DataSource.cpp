#include "toolkit/data/DataSource.h"

#include "toolkit/data/DataSet.h"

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

} // namespace toolkit
