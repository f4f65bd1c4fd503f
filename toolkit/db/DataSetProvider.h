#pragma once

#include "toolkit/db/SqlDataSet.h"

#include <QObject>
#include <QPointer>

namespace toolkit {

class ClientDataSet;

// Runs a client dataset's statement on its SQL dataset and returns every row into the client's
// memory. With allowCommandText the client's statement text replaces the SQL dataset's own.
class DataSetProvider : public QObject {
    Q_OBJECT
public:
    explicit DataSetProvider(QObject* parent = nullptr) : QObject(parent) {}

    void setDataSet(SqlDataSet* dataSet) { m_dataSet = dataSet; }
    SqlDataSet* dataSet() const { return m_dataSet; }
    void setAllowCommandText(bool allow) { m_allowCommandText = allow; }
    bool allowCommandText() const { return m_allowCommandText; }

    void provide(ClientDataSet& client);

private:
    QPointer<SqlDataSet> m_dataSet;
    bool m_allowCommandText = false;
};

} // namespace toolkit
