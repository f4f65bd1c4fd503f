/*
 * Picks the driver plugin file, loads it, checks that it offers the requested key, loads the
 * client library and only then creates the driver. Each step needs the one before it, and a step
 * that fails throws Error naming the setting at fault. driverSearchPath() supplies the candidates,
 * and ClientSearch does the same job for the client library.
 */
#include "toolkit/db/DriverLoader.h"

#include "toolkit/db/ClientSearch.h"
#include "toolkit/db/Error.h"
#include "toolkit/db/ModuleDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSqlDriver>
#include <QSqlDriverPlugin>

namespace toolkit {

namespace {

QString tr(const char* s)
{
    return QCoreApplication::translate("toolkit::SqlConnection", s);
}

// Reads the key list from the plugin's embedded metadata, ignoring case. When an entry is missing,
// the JSON lookups give an empty array, so the answer is false.
bool offersKey(const QPluginLoader& loader, const QString& key)
{
    const QJsonArray keys = loader.metaData().value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    for (const auto& k : keys)
        if (k.toString().compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QStringList driverSearchPath(const QString& libraryName)
{
    QStringList paths;
    const QFileInfo given(libraryName);
    if (given.isAbsolute() || libraryName.contains(QLatin1Char('/')) || libraryName.contains(QLatin1Char('\\'))) {
        paths << libraryName;
        return paths;
    }
    const QString own = moduleDir();
    // With an empty folder the first path would become "/sqldrivers/…", at the root of the file
    // system.
    if (!own.isEmpty()) {
        paths << own + QStringLiteral("/sqldrivers/") + libraryName;
        paths << own + QLatin1Char('/') + libraryName;
    }
    const QStringList qtPaths = QCoreApplication::libraryPaths();
    for (const QString& p : qtPaths)
        paths << p + QStringLiteral("/sqldrivers/") + libraryName;
    // Keeps the first of equal paths, so the order of preference stands when this library's folder
    // is also one of Qt's.
    paths.removeDuplicates();
    return paths;
}

QSqlDriver* createDriver(const QString& libraryName, const QString& getDriverFunc, const QString& vendorLib,
                         QString* pluginFile, QString* clientFile)
{
    // In the order of the connection's steps: the driver library and the driver it offers, then
    // the client library, so that each wrong name is the one reported.
    QString found;
    // The first file that exists is final: if it then fails to load, later candidates are not
    // tried.
    for (const QString& candidate : driverSearchPath(libraryName))
        if (QFileInfo(candidate).isFile()) {
            found = candidate;
            break;
        }
    if (found.isEmpty())
        throw Error(tr("Unable to Load %1").arg(libraryName));
    // Filled in before the plugin is loaded, so it can be set even when this function throws
    // afterwards.
    if (pluginFile)
        *pluginFile = found;

    QPluginLoader loader(found);
    auto* plugin = qobject_cast<QSqlDriverPlugin*>(loader.instance());
    if (!plugin)
        throw Error(tr("Unable to Load %1").arg(libraryName));
    if (getDriverFunc.isEmpty() || !offersKey(loader, getDriverFunc))
        throw Error(tr("Unable to Find Procedure %1").arg(getDriverFunc));

    const QString client = ClientSearch::load(vendorLib, moduleDir());
    if (client.isEmpty())
        throw Error(tr("Unable to Load %1").arg(vendorLib));
    if (clientFile)
        *clientFile = client;

    QSqlDriver* driver = plugin->create(getDriverFunc);
    if (!driver)
        throw Error(tr("Unable to Find Procedure %1").arg(getDriverFunc));
    return driver; // the loader is not unloaded: the plugin stays for the process
}

} // namespace toolkit
