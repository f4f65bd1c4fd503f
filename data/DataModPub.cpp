/*
 * Builds the connection object with fixed settings but does not open it, and closes it when the
 * module goes. Its attachingChanged signal drives showAttaching, which pairs each wait cursor it
 * sets with one restore.
 */
#include "data/DataModPub.h"

#include "toolkit/db/SqlConnection.h"

#include <QCursor>
#include <QGuiApplication>

TDataModPub* DataModPub = nullptr;

TDataModPub::TDataModPub(QObject* owner) : QObject(owner), SQLConnection1(new toolkit::SqlConnection(this))
{
    setObjectName(QStringLiteral("DataModPub"));
    SQLConnection1->setObjectName(QStringLiteral("SQLConnection1"));
    SQLConnection1->setConnectionName(QStringLiteral("Halvane"));
    SQLConnection1->setDriverName(QStringLiteral("Interbase"));
    SQLConnection1->setGetDriverFunc(QStringLiteral("getSQLDriverINTERBASE"));
    SQLConnection1->setLibraryName(QStringLiteral("dbexpint.dll"));
    SQLConnection1->setVendorLib(QStringLiteral("gds32.dll"));
    SQLConnection1->setLoadParamsOnConnect(true);
    SQLConnection1->setLoginPrompt(false);
    SQLConnection1->setParams(storedParams());
    connect(SQLConnection1, &toolkit::SqlConnection::attachingChanged, this, &TDataModPub::showAttaching);
}

TDataModPub::~TDataModPub()
{
    // SQLConnection1 is a child of this object, deleted only after this body, so the pointer is
    // still valid here.
    SQLConnection1->close();
}

void TDataModPub::showAttaching(bool attaching)
{
    if (attaching) {
        // Override cursors need a GUI application. Qt stacks them, so this flag keeps the restore
        // below from popping a cursor that was set elsewhere.
        m_waitCursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (m_waitCursor)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else if (m_waitCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

toolkit::SqlConnection* dataModPubConnection()
{
    return DataModPub ? DataModPub->SQLConnection1 : nullptr;
}
