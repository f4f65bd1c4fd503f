#pragma once

#include "toolkit/db/DatabaseThread.h"
#include "toolkit/db/IniFile.h"
#include "toolkit/db/ServerWatchdog.h"

#include <QObject>
#include <QSqlDatabase>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QSqlDriver;

namespace toolkit {

class ClientLibrary;
class NewSockets;

// The named database connection. Its parameters are ordered name=value lines; with
// loadParamsOnConnect they are replaced, once, by the connection-definitions file's section named
// by connectionName, and the driver comes from the driver-definitions file's section named by
// DriverName. The files are found when the component is created (see UserSettings), else
// dbxconnections.ini and dbxdrivers.ini beside the host's executable. A relative LibraryName or
// VendorLib with a folder in it is taken from the driver-definitions file's folder.
//
// Every wait on a server is bounded: the attach and the detach by ConnectTimeout (seconds, 15 by
// default), each statement by QueryTimeout (60); when a bound passes, the wait is ended and the
// error says that the server did not answer. (An embedded database has no server to wait for.) The password is handed to the driver at attach (and to the
// client library for the attachment that cancels a statement, see cancelWait) and never leaves
// this object otherwise; it is wiped when the object goes.
//
// Every wait on the database (the attach, statements and their rows, letting go of statements, the
// detach) runs on the connection's own thread (DatabaseThread), where its Qt SQL connection and
// queries are made and used; the calling thread waits for it. A wait that lasts more than
// GraceMs lets the caller's events through meanwhile (a local event loop: windows repaint and
// move, a host's messages are served), announced by waitingChanged, and can be cancelled.
class SqlConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultConnectTimeout = 15;
    static constexpr int DefaultQueryTimeout = 60;
    // A wait shorter than this shows nothing and lets no event through: a quick action paints
    // once, when it is over.
    static constexpr int GraceMs = 30;

    explicit SqlConnection(QObject* parent = nullptr);
    ~SqlConnection() override;

    void setConnectionName(const QString& v) { m_connectionName = v; }
    QString connectionName() const { return m_connectionName; }
    void setDriverName(const QString& v) { m_driverName = v; }
    QString driverName() const { return m_driverName; }
    void setGetDriverFunc(const QString& v) { m_getDriverFunc = v; }
    QString getDriverFunc() const { return m_getDriverFunc; }
    void setLibraryName(const QString& v) { m_libraryName = v; }
    QString libraryName() const { return m_libraryName; }
    void setVendorLib(const QString& v) { m_vendorLib = v; }
    QString vendorLib() const { return m_vendorLib; }
    void setLoadParamsOnConnect(bool v) { m_loadParamsOnConnect = v; }
    bool loadParamsOnConnect() const { return m_loadParamsOnConnect; }
    void setLoginPrompt(bool v) { m_loginPrompt = v; }
    bool loginPrompt() const { return m_loginPrompt; }

    // The stored parameters, in order. Password is among them; nothing else reads it out.
    void setParams(const NameValueList& params);
    QString param(const QString& name) const;
    QStringList paramNames() const;

    QString connectionsFile() const { return m_connectionsFile; }
    QString driversFile() const { return m_driversFile; }

    void open();  // throws Error
    void close();
    bool connected() const { return m_open && !m_broken; }
    // Closes and opens again: after the server went away.
    void reconnect();

    // The open database (opens it first). Only on the connection's thread: inside callServer.
    QSqlDatabase database();
    // The driver gives NUMERIC and DECIMAL as their exact digits.
    bool exactDecimals() const { return m_exactDecimals; }
    // The error code says the connection itself is gone (server stopped, network lost).
    static bool isConnectionLostCode(qint64 code);

    // Runs call, which waits on the server, within QueryTimeout. When the bound passes first, the
    // wait is ended, the connection closed, and Error with the "did not answer" message thrown.
    void callServer(const std::function<void()>& call);
    // The same for letting go of statements, which must not throw: a connection whose wait was
    // ended is closed on its next use.
    void callServerQuietly(const std::function<void()>& call) noexcept;
    // The message of an ended wait.
    static QString noAnswerMessage(int seconds);

    // A call is running on the connection's thread (the caller waits for it).
    bool isBusy() const { return m_busy > 0; }
    // Statements follow soon (an action begins): the connection's thread, asleep since the last
    // one, wakes meanwhile instead of on the first call.
    void expectCalls() { m_thread.wake(); }
    // The wait in progress has outlasted GraceMs: events are let through.
    bool isWaiting() const { return m_waiting; }
    // Cancels the wait in progress (the user asked to stop): a statement is cancelled on the server
    // (on the attachment itself; when a server has not stopped it 10 ms later, from a short
    // attachment of its own), an attach has its connections shut down. The call then throws Cancelled; one that was
    // answered meanwhile returns as usual. Nothing when nothing waits.
    void cancelWait();

Q_SIGNALS:
    // Statements must let go of the database: it is about to close.
    void aboutToClose();
    void connectedChanged(bool connected);
    // While an attach runs (it can wait for seconds), however it ends: for the wait cursor.
    void attachingChanged(bool attaching);
    // A wait outlasted GraceMs (true), and it ended (false): the caller's events are let through
    // meanwhile, and cancelWait() can end it.
    void waitingChanged(bool waiting);

private:
    // The driver's plugin, its key and the client library: from the definitions files, or as set.
    struct Driver {
        QString libraryName;
        QString vendorLib;
        QString getDriverFunc;
    };
    Driver driverToOpen();
    QString databaseToOpen() const;
    // Attaches within ConnectTimeout; throws Error.
    void attach(QSqlDriver* driver, const QString& database, const QString& options, bool remote, bool ownDriver);
    void locateDefinitions();
    void loadParams();
    QString connectOptions(const QString& driverKey) const;
    int secondsParam(const QString& name, int fallback) const;
    void wipePassword();
    // Arms the watchdog for one wait on the open connection; false when nothing was armed.
    bool armQuery(int seconds);
    // Runs call on the connection's thread and waits for it (letting events through once it
    // lasts); rethrows what it threw, or Cancelled when cancelWait() ended it.
    void onThread(const std::function<void()>& call);
    void waitLong(DatabaseThread::Call& call);
    bool onOwnThread() const { return m_thread.isCurrent(); }
    // A server sorting for a statement does not take the cancel sent on the attachment: the
    // statement is cancelled from a short attachment of its own (its monitoring record deleted).
    void cancelFromOutside();
    void joinOutsideCancel();

    QString m_connectionName;
    QString m_driverName;
    QString m_getDriverFunc;
    QString m_libraryName;
    QString m_vendorLib;
    bool m_loadParamsOnConnect = false;
    bool m_loginPrompt = true;
    NameValueList m_params;
    bool m_paramsLoaded = false;
    QString m_connectionsFile;
    QString m_driversFile;
    QString m_settingsError; // the per-user settings file cannot be used: said at the first open
    QString m_dbName;
    bool m_open = false;
    bool m_remote = false;
    bool m_broken = false; // a wait on it was ended: closed before it is used again
    bool m_exactDecimals = false;
    int m_connectTimeout = DefaultConnectTimeout;
    int m_queryTimeout = DefaultQueryTimeout;
    int m_callDepth = 0;
    std::unique_ptr<ClientLibrary> m_client;
    quintptr m_cancelHandle = 0;
    ServerWatchdog m_watchdog;
    // What cancelWait() ends: set on the connection's thread, read on the caller's.
    std::mutex m_cancelMutex;
    const NewSockets* m_attachSockets = nullptr;
    int m_busy = 0;
    int m_callSerial = 0;
    qint64 m_attachmentId = 0; // on the server
    QByteArray m_databaseUtf8;
    std::thread m_outsideCancel;
    bool m_waiting = false;
    bool m_cancelRequested = false;
    bool m_cancelSent = false;
    DatabaseThread m_thread;
};

} // namespace toolkit
