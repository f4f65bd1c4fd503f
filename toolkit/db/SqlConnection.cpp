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
#include <QFileInfo>
#include <QSqlDriver>
#include <QScopeGuard>
#include <QSqlError>

#include <iterator>

namespace toolkit {

namespace {

QString tr(const char* s)
{
    return QCoreApplication::translate("toolkit::SqlConnection", s);
}

QString fileError(const QString& path, IniFile::Status status)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (status == IniFile::Status::NotFound)
        return tr("Driver/Connection Registry File '%1' not found").arg(shown);
    if (status == IniFile::Status::TooLarge)
        return tr("Driver/Connection Registry File '%1' is too large").arg(shown);
    if (status == IniFile::Status::NotText)
        return tr("Driver/Connection Registry File '%1' is not a text file (UTF-8, UTF-16 with a byte-order mark, "
                  "or the system code page)").arg(shown);
    return tr("Driver/Connection Registry File '%1' cannot be read").arg(shown);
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
    close();
    m_watchdog.stop();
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
            m_settingsError = tr("Settings file '%1' is too large").arg(shown);
        else if (settings.status() == IniFile::Status::NotText)
            m_settingsError = tr("Settings file '%1' is not a text file (UTF-8, UTF-16 with a byte-order mark, "
                                 "or the system code page)").arg(shown);
        else
            m_settingsError = tr("Settings file '%1' cannot be read").arg(shown);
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
        throw Error(tr("Invalid %1 value").arg(name));
    return seconds;
}

QString SqlConnection::connectOptions(const QString& driverKey) const
{
    QStringList options;
    auto add = [&options](const QString& key, const QString& value) {
        if (value.isEmpty())
            return;
        if (value.contains(QLatin1Char(';')))
            throw Error(tr("Invalid %1 value").arg(key));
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
    return tr("The database server did not answer within %1 seconds").arg(seconds);
}

void SqlConnection::open()
{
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
    // Loading the client library and attaching must not change the host's signal handling, not
    // even while the attach waits.
    SignalGuard signalGuard;
    QString pluginFile;
    QString clientFile;
    QSqlDriver* driver = createDriver(d.libraryName, d.getDriverFunc, d.vendorLib, &pluginFile, &clientFile);
    // Qt's driver is linked against the client library: its entry points are found through it.
    m_client = std::make_unique<ClientLibrary>(ownDriver ? clientFile : pluginFile);
    m_client->takeSignalsNow();
    signalGuard.restore();

    attach(driver, database, options, remote, ownDriver);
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
        throw Error(tr("Database contains a NUL character"));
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
        // down the connections the attach opened.
        const NewSockets sockets(database);
        if (remote)
            m_watchdog.arm(std::chrono::seconds(connectTimeout), [&sockets] { sockets.shutDown(); });
        QElapsedTimer clock;
        clock.start();
        // This overload hands the password to the driver without Qt keeping a copy.
        const bool opened = db.open(param(QStringLiteral("User_Name")), param(QStringLiteral("Password")));
        const bool ended = remote && (m_watchdog.disarm() || clock.elapsed() >= qint64(connectTimeout) * 1000);
        if (!opened) {
            const QSqlError e = db.lastError();
            failure = e.databaseText().trimmed();
            if (failure.isEmpty())
                failure = e.driverText().trimmed();
            if (failure.isEmpty())
                failure = tr("Unable to connect to the database");
            code = e.nativeErrorCode().toLongLong();
            if (ended) {
                // The client's own words for it ("connection rejected by remote interface") mislead.
                failure = noAnswerMessage(connectTimeout);
                code = 0;
            }
        } else {
            m_exactDecimals = driver->property("exactNumerics").toBool();
            if (remote)
                m_cancelHandle = m_client->databaseHandle(driver->handle(), ownDriver);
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
        {
            QSqlDatabase db = QSqlDatabase::database(m_dbName, false);
            db.close();
        }
        --m_callDepth;
        if (armed)
            m_watchdog.disarm();
    }
    QSqlDatabase::removeDatabase(m_dbName);
    m_cancelHandle = 0;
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
    return QSqlDatabase::database(m_dbName, false);
}

bool SqlConnection::armQuery(int seconds)
{
    if (m_callDepth > 0 || !m_open || m_broken || !m_cancelHandle || !m_client)
        return false;
    const ClientLibrary* client = m_client.get();
    const quintptr handle = m_cancelHandle;
    m_watchdog.arm(std::chrono::seconds(seconds), [client, handle] { client->abort(handle); });
    return true;
}

void SqlConnection::callServer(const std::function<void()>& call)
{
    const bool armed = armQuery(m_queryTimeout);
    ++m_callDepth;
    bool ended = false;
    try {
        call();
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
    const bool armed = armQuery(m_queryTimeout);
    ++m_callDepth;
    try {
        call();
    } catch (...) {
    }
    --m_callDepth;
    if (armed && m_watchdog.disarm())
        m_broken = true;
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
