/*
 * Hands a client dataset's statement and parameters to the SQL dataset, then has the client fetch
 * the rows from it.
 */
#include "toolkit/db/DataSetProvider.h"

#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/Error.h"

#include <QCoreApplication>

namespace toolkit {

void DataSetProvider::provide(ClientDataSet& client)
{
    // Also true once the dataset has been destroyed, as QPointer then reads null.
    if (!m_dataSet)
        throw Error(objectName() + QStringLiteral(": ") + QCoreApplication::translate("toolkit::DataSetProvider", "Missing DataSet property"));
    if (!client.commandText().isEmpty()) {
        if (!m_allowCommandText)
            throw Error(objectName() + QStringLiteral(": ")
                        + QCoreApplication::translate("toolkit::DataSetProvider", "Dynamic SQL not allowed"));
        // Nothing here restores the previous text afterwards.
        m_dataSet->setCommandText(client.commandText());
    }
    m_dataSet->params() = client.params();
    client.fetchFrom(*m_dataSet);
}

} // namespace toolkit
