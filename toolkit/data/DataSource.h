#pragma once

#include <QObject>
#include <QPointer>

namespace toolkit {

class DataSet;

// Points bound views at one dataset; re-pointing it moves them all.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }

Q_SIGNALS:
    void dataSetChanged(toolkit::DataSet* dataSet);

private:
    QPointer<DataSet> m_dataSet;
    QMetaObject::Connection m_destroyed;
};

} // namespace toolkit
