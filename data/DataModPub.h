#pragma once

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

    toolkit::SqlConnection* SQLConnection1;

private:
    void showAttaching(bool attaching);

    bool m_waitCursor = false;
};

// The module that exists while ShowDlg runs; null otherwise.
extern TDataModPub* DataModPub;

// DataModPub's connection, or null when there is no module.
toolkit::SqlConnection* dataModPubConnection();
