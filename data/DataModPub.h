#pragma once

#include "toolkit/db/IniFile.h"

#include <QObject>

namespace toolkit {
class SqlConnection;
}

// The connection module: the one database connection every dataset of the library uses.
// It carries configuration only; ShowDlg creates and frees it around each run of the dialog.
// While its connection attaches, the wait cursor is shown where there are windows.
class TDataModPub : public QObject {
    Q_OBJECT
public:
    explicit TDataModPub(QObject* owner = nullptr);
    ~TDataModPub() override;

    // What SQLConnection1 stores: the lines its section of the definitions file is expected to
    // hold. Database, User_Name and Password are site settings: they have no value here and come
    // from the file.
    static toolkit::NameValueList storedParams()
    {
        return {
            {QStringLiteral("DriverName"), QStringLiteral("Interbase")},
            {QStringLiteral("Database"), QString()},
            {QStringLiteral("RoleName"), QStringLiteral("RoleName")},
            {QStringLiteral("User_Name"), QString()},
            {QStringLiteral("Password"), QString()},
            {QStringLiteral("ServerCharSet"), QString()},
            {QStringLiteral("SQLDialect"), QStringLiteral("3")},
            {QStringLiteral("BlobSize"), QStringLiteral("200")},
            {QStringLiteral("CommitRetain"), QStringLiteral("False")},
            {QStringLiteral("WaitOnLocks"), QStringLiteral("True")},
            {QStringLiteral("ErrorResourceFile"), QString()},
            {QStringLiteral("LocaleCode"), QStringLiteral("0000")},
            {QStringLiteral("Interbase TransIsolation"), QStringLiteral("ReadCommited")},
            {QStringLiteral("Trim Char"), QStringLiteral("False")},
        };
    }

    toolkit::SqlConnection* SQLConnection1;

private:
    void showAttaching(bool attaching);

    bool m_waitCursor = false;
};

// The module that exists while ShowDlg runs; null otherwise.
extern TDataModPub* DataModPub;

// DataModPub's connection, or null when there is no module.
toolkit::SqlConnection* dataModPubConnection();
