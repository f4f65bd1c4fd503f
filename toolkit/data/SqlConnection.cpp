/*
 * Opens and closes one database connection through Qt's SQL classes, with its parameters taken
 * from code or from two definition files. open gathers and checks the settings, creates the driver
 * and attaches; the connection is registered with Qt under m_dbName and looked up by that name
 * afterwards. close first lets listeners release their statements, then removes the registration.
 * Missing settings and a refused attach are thrown as Error, the latter with the driver's code.
 */
#include "toolkit/data/SqlConnection.h"

#include "toolkit/app/Error.h"
#include "toolkit/data/DriverLoader.h"
#include "toolkit/data/SignalGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>

#include <atomic>

namespace toolkit {

namespace {

// For the free functions below, which have no tr of their own. The context is the class's full
// name, so these texts are found beside those of the members.
QString tr(const char* s)
{
    return QCoreApplication::translate("toolkit::SqlConnection", s);
}

// Atomic, so that objects made in different threads still get different names.
std::atomic<int> g_connectionSerial{0}; // constant-initialised

QString fileError(const QString& path, IniFile::Status status)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (status == IniFile::Status::NotFound)
        return tr("Driver/Connection Registry File '%1' not found").arg(shown);
    if (status == IniFile::Status::TooLarge)
        return tr("Driver/Connection Registry File '%1' is too large").arg(shown);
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

} // namespace

SqlConnection::SqlConnection(QObject* parent)
    : QObject(parent), m_dbName(QStringLiteral("vantrel-%1").arg(++g_connectionSerial))
{
    locateDefinitions();
}

SqlConnection::~SqlConnection()
{
    close();
}

void SqlConnection::locateDefinitions()
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                             QStringLiteral("Connections"));
    // Without an application object the executable's folder cannot be asked for, so the current
    // directory is used.
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    m_connectionsFile = settings.value(QStringLiteral("Connection Registry File")).toString();
    if (m_connectionsFile.isEmpty())
        m_connectionsFile = exeDir + QStringLiteral("/dbxconnections.ini");
    m_driversFile = settings.value(QStringLiteral("Driver Registry File")).toString();
    if (m_driversFile.isEmpty())
        m_driversFile = exeDir + QStringLiteral("/dbxdrivers.ini");
}

NameValueList SqlConnection::paramsWithoutSecrets() const
{
    NameValueList out;
    // Case is ignored here as in param, so "PASSWORD" is left out as well.
    for (const auto& p : m_params)
        if (p.first.compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0)
            out.push_back(p);
    return out;
}

QString SqlConnection::param(const QString& name) const
{
    return valueOf(m_params, name);
}

// A known name is changed where it stands, which keeps the order; a new one goes to the end.
void SqlConnection::setParam(const QString& name, const QString& value)
{
    for (auto& p : m_params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    m_params.emplace_back(name, value);
}

QStringList SqlConnection::paramNames() const
{
    QStringList names;
    for (const auto& p : m_params)
        names << p.first;
    return names;
}

// Replaces the whole list, so parameters set before the first load are lost. Those set afterwards
// stay, because m_paramsLoaded keeps open from loading again. When the file cannot be read, the
// throw comes before anything is changed.
void SqlConnection::loadParams()
{
    const IniFile ini = loadIni(m_connectionsFile);
    m_params = ini.section(m_connectionName);
    m_paramsLoaded = true;
}

// Builds the option string for the driver that driverKey selects, as the two kinds know the role
// and character set by different names. Empty values are left out altogether.
QString SqlConnection::connectOptions(const QString& driverKey) const
{
    QStringList options;
    auto add = [&options](const QString& key, const QString& value) {
        if (value.isEmpty())
            return;
        // The options are joined with ";", so one inside a value would cut it short and turn the
        // rest into another option.
        if (value.contains(QLatin1Char(';')))
            throw Error(tr("Invalid %1 value").arg(key));
        options << key + QLatin1Char('=') + value;
    };
    const QString role = param(QStringLiteral("RoleName"));
    const QString charset = param(QStringLiteral("ServerCharSet"));
    if (driverKey.compare(QLatin1String("QIBASE"), Qt::CaseInsensitive) == 0) {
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

void SqlConnection::open()
{
    if (m_open)
        return;
    QString libraryName = m_libraryName;
    QString vendorLib = m_vendorLib;
    QString getDriverFunc = m_getDriverFunc;
    if (m_loadParamsOnConnect) {
        if (!m_paramsLoaded)
            loadParams();
        const QString driverName = param(QStringLiteral("DriverName"));
        if (driverName.isEmpty())
            throw Error(tr("Missing DriverName property"));
        m_driverName = driverName;
        const IniFile drivers = loadIni(m_driversFile);
        // With loadParamsOnConnect these three come from the drivers file alone: an entry missing
        // there is empty, even if code had set the property.
        libraryName = drivers.value(driverName, QStringLiteral("LibraryName"));
        vendorLib = drivers.value(driverName, QStringLiteral("VendorLib"));
        getDriverFunc = drivers.value(driverName, QStringLiteral("GetDriverFunc"));
    } else if (m_driverName.isEmpty()) {
        throw Error(tr("Missing DriverName property"));
    }
    if (libraryName.isEmpty() || vendorLib.isEmpty())
        throw Error(tr("DLL/Shared Library Name not Set"));
    const QString database = param(QStringLiteral("Database"));
    if (database.isEmpty())
        throw Error(tr("Missing Database property"));

    // Stored only after the checks, so a failed check leaves the three as they were, and before
    // connectOptions, which reads m_vendorLib.
    m_libraryName = libraryName;
    m_vendorLib = vendorLib;
    m_getDriverFunc = getDriverFunc;
    const QString options = connectOptions(getDriverFunc);
    // Loading the client library and attaching must not change the host's signal handling.
    const SignalGuard signalGuard;
    QSqlDriver* driver = createDriver(libraryName, getDriverFunc, vendorLib);
    QString failure;
    qint64 code = 0;
    {
        // Qt takes ownership of driver here. The block ends the life of db before removeDatabase
        // below, since Qt warns of a connection still in use while a handle to it exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_dbName);
        db.setDatabaseName(database);
        db.setConnectOptions(options);
        // This overload hands the password to the driver without Qt keeping a copy.
        if (!db.open(param(QStringLiteral("User_Name")), param(QStringLiteral("Password")))) {
            const QSqlError e = db.lastError();
            // The database's message is preferred, then the driver's, then a fixed text. failure
            // must not stay empty, because the test after the block knows a failed attach by it.
            failure = e.databaseText().trimmed();
            if (failure.isEmpty())
                failure = e.driverText().trimmed();
            if (failure.isEmpty())
                failure = tr("Unable to connect to the database");
            code = e.nativeErrorCode().toLongLong();
        } else {
            // A driver without this property gives an invalid variant, which reads as false.
            m_exactDecimals = driver->property("exactNumerics").toBool();
        }
    }
    if (!failure.isEmpty()) {
        // Frees the name, so that a later open can register it again.
        QSqlDatabase::removeDatabase(m_dbName);
        throw Error(failure, code);
    }
    // Set before the signal, so a listener that calls database() finds the connection open instead
    // of opening it a second time.
    m_open = true;
    Q_EMIT connectedChanged(true);
}

void SqlConnection::close()
{
    // Qt's registration decides, not m_open: with nothing registered there is nothing to close,
    // and no signal is sent.
    if (!QSqlDatabase::contains(m_dbName)) {
        m_open = false;
        return;
    }
    // Sent while the database still exists; a query alive beyond this point would keep the
    // connection in use as it is removed.
    Q_EMIT aboutToClose();
    {
        // false keeps Qt from opening the connection just to look it up.
        QSqlDatabase db = QSqlDatabase::database(m_dbName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_dbName);
    const bool was = m_open;
    m_open = false;
    if (was)
        Q_EMIT connectedChanged(false);
}

// Parameters already loaded are kept, but with loadParamsOnConnect the drivers file is read again.
void SqlConnection::reconnect()
{
    close();
    open();
}

// Throws as open does. The handle returned shares the connection, so it should be dropped before
// close.
QSqlDatabase SqlConnection::database()
{
    open();
    return QSqlDatabase::database(m_dbName, false);
}

// Judged by the native code alone: an error without a numeric code counts as not lost, whatever
// its text says.
bool SqlConnection::isConnectionLost(const QSqlError& e)
{
    if (e.type() == QSqlError::NoError)
        return false;
    bool ok = false;
    const qint64 code = e.nativeErrorCode().toLongLong(&ok);
    return ok && isConnectionLostCode(code);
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
