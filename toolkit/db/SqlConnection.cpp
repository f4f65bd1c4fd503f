#include "toolkit/db/SqlConnection.h"

#include "toolkit/db/Error.h"
#include "toolkit/db/ClientLibrary.h"
#include "toolkit/db/DatabaseFile.h"
#include "toolkit/db/DriverLoader.h"
#include "toolkit/db/NewSockets.h"
#include "toolkit/db/SignalGuard.h"
#include "toolkit/db/ModuleDir.h"
#include "toolkit/db/UserSettings.h"
#include "toolkit/db/Wipe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlDriver>
#include <QScopeGuard>
#include <QSqlError>
#include <QTimer>

#include <ibase.h>

#include <iterator>

namespace toolkit {

namespace {

QString tr(const char* s)
{
    return QCoreApplication::translate("toolkit::SqlConnection", s);
}

// How long the caller spins for a call's answer before it sleeps: about a statement's round trip to
// a server on the same network.
constexpr std::chrono::microseconds AnswerSpin{300};

// The access layer's own messages keep its words; those of ours are in the dialog's language.
QString fileError(const QString& path, IniFile::Status status)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (status == IniFile::Status::NotFound)
        return tr("Driver/Connection Registry File '%1' not found").arg(shown);
    if (status == IniFile::Status::TooLarge)
        return QStringLiteral("定義檔「%1」太大，無法讀取").arg(shown);
    if (status == IniFile::Status::NotText)
        return QStringLiteral("定義檔「%1」不是文字檔（應為 UTF-8、帶位元組順序記號的 UTF-16 或系統的字碼頁）").arg(shown);
    return QStringLiteral("定義檔「%1」無法讀取").arg(shown);
}

IniFile loadIni(const QString& path)
{
    IniFile ini;
    const IniFile::Status status = IniFile::load(path, ini);
    if (status != IniFile::Status::Ok)
        throw Error(fileError(path, status));
    return ini;
}

// A library named with a folder in it ("./libfbclient.so.2", "lib/x.so") is taken from the folder of
// the file that names it; a bare name is looked for as the system and Qt look for libraries.
QString resolvedLibrary(const QString& name, const QString& namingFileDir)
{
    const bool hasFolder = name.contains(QLatin1Char('/'))
#if defined(Q_OS_WIN)
                           || name.contains(QLatin1Char('\\'))
#endif
        ;
    if (!hasFolder || QDir::isAbsolutePath(name))
        return name;
    return QDir::cleanPath(QDir(namingFileDir).absoluteFilePath(name));
}

bool isProjectDriver(const QString& driverKey)
{
    return driverKey.compare(QLatin1String("QIBASE"), Qt::CaseInsensitive) != 0;
}

} // namespace

SqlConnection::SqlConnection(QObject* parent)
    // The object's address: no other live connection in the process has it, whichever copy of the
    // library made it (a counter would start again in every copy).
    : QObject(parent), m_dbName(QStringLiteral("vantrel-%1").arg(quintptr(this), 0, 16))
{
    locateDefinitions();
}

SqlConnection::~SqlConnection()
{
    joinOutsideCancel();
    close();
    m_watchdog.stop();
    m_thread.finish();
    wipePassword();
}

void SqlConnection::locateDefinitions()
{
    const QString exeDir = executableDir();
    const UserSettings settings = UserSettings::read(exeDir);
    if (!settings.problem().isEmpty()) {
        m_settingsError = settings.problem();
    } else if (settings.status() != IniFile::Status::Ok && settings.status() != IniFile::Status::NotFound) {
        const QString shown = QDir::toNativeSeparators(settings.file());
        if (settings.status() == IniFile::Status::TooLarge)
            m_settingsError = QStringLiteral("設定檔「%1」太大，無法讀取").arg(shown);
        else if (settings.status() == IniFile::Status::NotText)
            m_settingsError = QStringLiteral("設定檔「%1」不是文字檔（應為 UTF-8、帶位元組順序記號的 UTF-16 或系統的字碼頁）").arg(shown);
        else
            m_settingsError = QStringLiteral("設定檔「%1」無法讀取").arg(shown);
    }
    m_connectionsFile = settings.connectionsFile();
    if (m_connectionsFile.isEmpty())
        m_connectionsFile = exeDir + QStringLiteral("/dbxconnections.ini");
    m_driversFile = settings.driversFile();
    if (m_driversFile.isEmpty())
        m_driversFile = exeDir + QStringLiteral("/dbxdrivers.ini");
}

void SqlConnection::setParams(const NameValueList& params)
{
    wipePassword();
    m_params = params;
}

QString SqlConnection::param(const QString& name) const
{
    return valueOf(m_params, name);
}

QStringList SqlConnection::paramNames() const
{
    QStringList names;
    for (const auto& p : m_params)
        names << p.first;
    return names;
}

void SqlConnection::wipePassword()
{
    for (auto& p : m_params)
        if (p.first.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            wipe(p.second);
}

void SqlConnection::loadParams()
{
    const IniFile ini = loadIni(m_connectionsFile);
    setParams(ini.section(m_connectionName));
    m_paramsLoaded = true;
}

int SqlConnection::secondsParam(const QString& name, int fallback) const
{
    const QString text = param(name).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 1 || seconds > 3600)
        throw Error(QStringLiteral("%1 的值無效：應為 1 到 3600 的秒數").arg(name));
    return seconds;
}

QString SqlConnection::connectOptions(const QString& driverKey) const
{
    QStringList options;
    auto add = [&options](const QString& key, const QString& value) {
        if (value.isEmpty())
            return;
        if (value.contains(QLatin1Char(';')))
            throw Error(QStringLiteral("%1 的值無效").arg(key));
        options << key + QLatin1Char('=') + value;
    };
    const QString role = param(QStringLiteral("RoleName"));
    const QString charset = param(QStringLiteral("ServerCharSet"));
    if (!isProjectDriver(driverKey)) {
        add(QStringLiteral("ISC_DPB_SQL_ROLE_NAME"), role);
        add(QStringLiteral("ISC_DPB_LC_CTYPE"), charset);
    } else {
        add(QStringLiteral("VENDORLIB"), m_vendorLib);
        add(QStringLiteral("ROLE"), role);
        add(QStringLiteral("CHARSET"), charset);
        add(QStringLiteral("DIALECT"), param(QStringLiteral("SQLDialect")));
        add(QStringLiteral("WAIT_ON_LOCKS"), param(QStringLiteral("WaitOnLocks")));
        add(QStringLiteral("ISOLATION"), param(QStringLiteral("Interbase TransIsolation")));
    }
    return options.join(QLatin1Char(';'));
}

QString SqlConnection::noAnswerMessage(int seconds)
{
    return QStringLiteral("資料庫伺服器在 %1 秒內沒有回應").arg(seconds);
}

void SqlConnection::open()
{
    if (onOwnThread()) {
        // Inside a call: the caller opened the connection before it called.
        if (m_open && !m_broken)
            return;
        throw Error(tr("Unable to connect to the database"));
    }
    if (m_open) {
        if (!m_broken)
            return;
        close();
    }
    if (!m_settingsError.isEmpty())
        throw Error(m_settingsError);
    const Driver d = driverToOpen();
    const QString database = databaseToOpen();
    // Only a server can leave a wait unanswered: an embedded database's waits are the disk's.
    const bool remote = !DatabaseFile::isEmbedded(database);
    if (!remote) {
        const QString problem = DatabaseFile::problem(database);
        if (!problem.isEmpty())
            throw Error(problem);
    }
    const int connectTimeout = secondsParam(QStringLiteral("ConnectTimeout"), DefaultConnectTimeout);
    m_connectTimeout = connectTimeout;
    m_queryTimeout = secondsParam(QStringLiteral("QueryTimeout"), DefaultQueryTimeout);

    m_libraryName = d.libraryName;
    m_vendorLib = d.vendorLib;
    m_getDriverFunc = d.getDriverFunc;
    const bool ownDriver = isProjectDriver(d.getDriverFunc);
    QString options = connectOptions(d.getDriverFunc);
    if (ownDriver)
        options += QStringLiteral(";CONNECT_TIMEOUT=%1").arg(connectTimeout);

    // The attach can wait for seconds (a server delays a wrong password on purpose).
    Q_EMIT attachingChanged(true);
    const auto attached = qScopeGuard([this] { Q_EMIT attachingChanged(false); });
    m_remote = remote;
    m_attachmentId = 0;
    m_databaseUtf8 = database.toUtf8();
    // It uses the client library that is about to be replaced.
    joinOutsideCancel();
    // A connection that did not attach keeps no thread.
    const auto noThread = qScopeGuard([this] {
        if (!m_open)
            m_thread.finish();
    });
    // The driver is made on the connection's thread: Qt SQL's connections belong to the thread of
    // their driver.
    onThread([&] {
        // Loading the client library and attaching must not change the host's signal handling, not
        // even while the attach waits.
        SignalGuard signalGuard;
        QString pluginFile;
        QString clientFile;
        QSqlDriver* driver = createDriver(d.libraryName, d.getDriverFunc, d.vendorLib, &pluginFile, &clientFile);
        // Qt's driver is linked against the client library: its entry points are found through it.
        auto client = std::make_unique<ClientLibrary>(ownDriver ? clientFile : pluginFile);
        client->takeSignalsNow();
        signalGuard.restore();
        {
            const std::lock_guard<std::mutex> lock(m_cancelMutex);
            m_client = std::move(client);
        }
        attach(driver, database, options, remote, ownDriver);
    });
    m_open = true;
    m_broken = false;
    Q_EMIT connectedChanged(true);
}

SqlConnection::Driver SqlConnection::driverToOpen()
{
    Driver d{m_libraryName, m_vendorLib, m_getDriverFunc};
    if (m_loadParamsOnConnect) {
        if (!m_paramsLoaded)
            loadParams();
        const QString driverName = param(QStringLiteral("DriverName"));
        if (driverName.isEmpty())
            throw Error(tr("Missing DriverName property"));
        m_driverName = driverName;
        const IniFile drivers = loadIni(m_driversFile);
        const QString driversDir = QFileInfo(m_driversFile).absolutePath();
        d.libraryName = resolvedLibrary(drivers.value(driverName, QStringLiteral("LibraryName")), driversDir);
        d.vendorLib = resolvedLibrary(drivers.value(driverName, QStringLiteral("VendorLib")), driversDir);
        d.getDriverFunc = drivers.value(driverName, QStringLiteral("GetDriverFunc"));
    } else if (m_driverName.isEmpty()) {
        throw Error(tr("Missing DriverName property"));
    }
    if (d.libraryName.isEmpty() || d.vendorLib.isEmpty())
        throw Error(tr("DLL/Shared Library Name not Set"));
    return d;
}

QString SqlConnection::databaseToOpen() const
{
    QString database = param(QStringLiteral("Database"));
    if (database.isEmpty())
        throw Error(tr("Missing Database property"));
    // The client would attach the part before the NUL, another database than the one named.
    if (database.contains(QChar(0)))
        throw Error(QStringLiteral("Database 含有 NUL 字元"));
    return database;
}

void SqlConnection::attach(QSqlDriver* driver, const QString& database, const QString& options, bool remote,
                           bool ownDriver)
{
    const int connectTimeout = m_connectTimeout;
    QString failure;
    qint64 code = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_dbName);
        db.setDatabaseName(database);
        db.setConnectOptions(options);
        // Before the attach there is no attachment to cancel: a wait that lasts is ended by shutting
        // down the connections the attach opened to its server (by the bound, or by the user through
        // cancelWait).
        const NewSockets sockets(database);
        if (remote) {
            m_watchdog.arm(std::chrono::seconds(connectTimeout), [&sockets] { sockets.shutDown(); });
            const std::lock_guard<std::mutex> lock(m_cancelMutex);
            m_attachSockets = &sockets;
        }
        QElapsedTimer clock;
        clock.start();
        // This overload hands the password to the driver without Qt keeping a copy.
        const bool opened = db.open(param(QStringLiteral("User_Name")), param(QStringLiteral("Password")));
        {
            const std::lock_guard<std::mutex> lock(m_cancelMutex);
            m_attachSockets = nullptr;
        }
        const bool ended = remote && (m_watchdog.disarm() || clock.elapsed() >= qint64(connectTimeout) * 1000);
        if (!opened) {
            const QSqlError e = db.lastError();
            failure = e.databaseText().trimmed();
            if (failure.isEmpty())
                failure = e.driverText().trimmed();
            if (failure.isEmpty())
                failure = QStringLiteral("無法連線到資料庫");
            code = e.nativeErrorCode().toLongLong();
            if (ended) {
                // The client's own words for it ("connection rejected by remote interface") mislead.
                failure = noAnswerMessage(connectTimeout);
                code = 0;
            }
        } else {
            m_exactDecimals = driver->property("exactNumerics").toBool();
            // Also embedded: the user can stop a long statement there too.
            const quintptr handle = m_client->databaseHandle(driver->handle(), ownDriver);
            const qint64 id = remote ? m_client->attachmentId(handle) : 0;
            const std::lock_guard<std::mutex> lock(m_cancelMutex);
            m_cancelHandle = handle;
            m_attachmentId = id;
        }
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(m_dbName);
        m_watchdog.stop();
        throw Error(failure, code);
    }
}

void SqlConnection::close()
{
    // Not from inside a call: the statements it lets go of wait on that thread.
    if (onOwnThread())
        return;
    if (!QSqlDatabase::contains(m_dbName)) {
        m_open = false;
        m_broken = false;
        m_cancelHandle = 0;
        m_watchdog.stop();
        return;
    }
    {
        // Letting go of statements and detaching wait on the server too.
        const bool armed = armQuery(m_connectTimeout);
        ++m_callDepth;
        Q_EMIT aboutToClose();
        const auto detach = [this] {
            QSqlDatabase db = QSqlDatabase::database(m_dbName, false);
            db.close();
        };
        try {
            onThread(detach);
        } catch (...) {
        }
        --m_callDepth;
        if (armed)
            m_watchdog.disarm();
    }
    try {
        onThread([this] { QSqlDatabase::removeDatabase(m_dbName); });
    } catch (...) {
    }
    {
        const std::lock_guard<std::mutex> lock(m_cancelMutex);
        m_cancelHandle = 0;
    }
    // A closed connection keeps no thread of its own.
    m_thread.finish();
    m_watchdog.stop();
    const bool was = m_open;
    m_open = false;
    m_broken = false;
    if (was)
        Q_EMIT connectedChanged(false);
}

void SqlConnection::reconnect()
{
    close();
    open();
}

QSqlDatabase SqlConnection::database()
{
    open();
    if (onOwnThread())
        return QSqlDatabase::database(m_dbName, false);
    QSqlDatabase db;
    onThread([&] { db = QSqlDatabase::database(m_dbName, false); });
    return db;
}

bool SqlConnection::armQuery(int seconds)
{
    if (m_callDepth > 0 || !m_open || !m_remote || m_broken || !m_cancelHandle || !m_client)
        return false;
    const ClientLibrary* client = m_client.get();
    const quintptr handle = m_cancelHandle;
    m_watchdog.arm(std::chrono::seconds(seconds), [client, handle] { client->abort(handle); });
    return true;
}

void SqlConnection::callServer(const std::function<void()>& call)
{
    if (onOwnThread()) {
        call();
        return;
    }
    const bool armed = armQuery(m_queryTimeout);
    ++m_callDepth;
    bool ended = false;
    try {
        onThread(call);
    } catch (...) {
        --m_callDepth;
        ended = armed && m_watchdog.disarm();
        if (!ended)
            throw;
    }
    if (!ended) {
        --m_callDepth;
        ended = armed && m_watchdog.disarm();
        if (!ended)
            return;
        // The answer came as the bound passed: it is whole, but the connection was ended.
        m_broken = true;
        return;
    }
    m_broken = true;
    close();
    throw Error(noAnswerMessage(m_queryTimeout));
}

void SqlConnection::callServerQuietly(const std::function<void()>& call) noexcept
{
    if (onOwnThread()) {
        try {
            call();
        } catch (...) {
        }
        return;
    }
    const bool armed = armQuery(m_queryTimeout);
    ++m_callDepth;
    try {
        onThread(call);
    } catch (...) {
    }
    --m_callDepth;
    if (armed && m_watchdog.disarm())
        m_broken = true;
}

void SqlConnection::onThread(const std::function<void()>& call)
{
    if (onOwnThread()) {
        call();
        return;
    }
    if (m_busy == 0) {
        m_cancelRequested = false;
        m_cancelSent = false;
        ++m_callSerial;
    }
    DatabaseThread::Call c(call);
    ++m_busy;
    m_thread.begin(c);
    if (!m_thread.waitFor(c, AnswerSpin, std::chrono::milliseconds(GraceMs)))
        waitLong(c);
    --m_busy;
    const bool cancelled = m_cancelRequested;
    if (m_busy == 0 && m_cancelSent) {
        // A cancel that came as the call was answered would stop the next one: cleared, on the
        // connection's thread, where nothing runs now.
        m_cancelSent = false;
        std::function<void()> clear = [this] {
            const std::lock_guard<std::mutex> lock(m_cancelMutex);
            if (m_client)
                m_client->clearCancel(m_cancelHandle);
        };
        DatabaseThread::Call cleared(clear);
        m_thread.begin(cleared);
        m_thread.wait(cleared);
    }
    if (c.failure()) {
        if (cancelled)
            throw Cancelled();
        std::rethrow_exception(c.failure());
    }
}

void SqlConnection::waitLong(DatabaseThread::Call& c)
{
    if (!QCoreApplication::instance()) {
        m_thread.wait(c);
        return;
    }
    QEventLoop loop;
    if (!m_thread.setWaker(c, [&loop] { QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection); }))
        return;
    const bool outer = !m_waiting;
    if (outer) {
        m_waiting = true;
        Q_EMIT waitingChanged(true);
    }
    loop.exec();
    // Also when every loop was told to end (the application quits): the call is still ours.
    m_thread.wait(c);
    if (outer) {
        m_waiting = false;
        Q_EMIT waitingChanged(false);
    }
}

void SqlConnection::cancelWait()
{
    if (m_busy == 0)
        return;
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    bool raised = false;
    m_thread.whileRunning([this, &raised] {
        const std::lock_guard<std::mutex> lock(m_cancelMutex);
        if (m_attachSockets) {
            m_attachSockets->shutDown();
        } else if (m_client && m_cancelHandle) {
            m_client->raise(m_cancelHandle);
            m_cancelSent = true;
            raised = true;
        }
    });
    if (!raised || !m_remote || !m_attachmentId)
        return;
    const int serial = m_callSerial;
    QTimer::singleShot(10, this, [this, serial] {
        if (m_busy > 0 && m_callSerial == serial && m_cancelRequested)
            cancelFromOutside();
    });
}

void SqlConnection::cancelFromOutside()
{
    joinOutsideCancel();
    QByteArray dpb;
    const auto add = [&dpb](char tag, const QByteArray& value) {
        dpb += tag;
        dpb += char(qMin<qsizetype>(value.size(), 255));
        dpb += value.left(255);
    };
    dpb += char(isc_dpb_version1);
    dpb += char(isc_dpb_utf8_filename);
    dpb += char(0);
    QByteArray user = param(QStringLiteral("User_Name")).toUtf8();
    QByteArray password = param(QStringLiteral("Password")).toUtf8();
    if (!user.isEmpty())
        add(char(isc_dpb_user_name), user);
    if (!password.isEmpty())
        add(char(isc_dpb_password), password);
    add(char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
    const quint32 seconds = quint32(m_connectTimeout);
    const char timeout[4] = {char(seconds & 0xFF), char((seconds >> 8) & 0xFF), char((seconds >> 16) & 0xFF),
                             char(seconds >> 24)};
    add(char(isc_dpb_connect_timeout), QByteArray(timeout, sizeof timeout));
    wipe(user);
    wipe(password);
    const ClientLibrary* client = m_client.get();
    m_outsideCancel = std::thread([client, database = m_databaseUtf8, dpb = std::move(dpb), id = m_attachmentId]() mutable {
        client->cancelFromOutside(database, dpb, id);
        wipe(dpb);
    });
}

void SqlConnection::joinOutsideCancel()
{
    if (m_outsideCancel.joinable())
        m_outsideCancel.join();
}

bool SqlConnection::isConnectionLostCode(qint64 code)
{
    static constexpr qint64 lost[] = {
        -902,      // the old driver's code for every connection-level failure
        335544721, // network error
        335544722, // network connect error
        335544726, // error reading data from the connection
        335544727, // error writing data to the connection
        335544741, // connection lost to database
        335544648, // connection shutdown
        335544856, // attachment shutdown
        335544528, // database shutdown
    };
    for (qint64 c : lost)
        if (c == code)
            return true;
    return false;
}

} // namespace toolkit
