#include "toolkit/db/UserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#if defined(Q_OS_WIN)
#include <QSettings>
#endif

namespace toolkit {

namespace {

QString connectionsKey()
{
    return QStringLiteral("Connection Registry File");
}

QString driversKey()
{
    return QStringLiteral("Driver Registry File");
}

QString resolved(const QString& value, const QString& baseDir)
{
    if (value.isEmpty() || QDir::isAbsolutePath(value) || baseDir.isEmpty())
        return value;
    return QDir::cleanPath(QDir(baseDir).absoluteFilePath(value));
}

#if !defined(Q_OS_WIN)
// The key as written, or as Qt's own settings writer spells it (spaces as %20).
QString lookUp(const IniFile& ini, const QString& key)
{
    const QString general = QStringLiteral("General");
    QString v = ini.value(general, key);
    if (v.isNull())
        v = ini.value(general, QString(key).replace(QLatin1Char(' '), QStringLiteral("%20")));
    return v;
}
#endif

} // namespace

QString UserSettings::filePath()
{
#if defined(Q_OS_WIN)
    return QString();
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Vantrel/Connections.conf");
#endif
}

UserSettings UserSettings::read(const QString& baseDir)
{
    UserSettings s;
#if defined(Q_OS_WIN)
    // The registry keeps strings as they were stored: nothing to unescape.
    const QSettings registry(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                             QStringLiteral("Connections"));
    s.m_status = IniFile::Status::Ok;
    s.m_connectionsFile = resolved(registry.value(connectionsKey()).toString(), baseDir);
    s.m_driversFile = resolved(registry.value(driversKey()).toString(), baseDir);
#else
    Q_UNUSED(baseDir);
    s.m_file = filePath();
    IniFile ini;
    // Lines before any section count as [General], as in Qt's own settings files.
    s.m_status = IniFile::load(s.m_file, ini, QStringLiteral("General"));
    // A link to nothing was put there by someone: it is not the same as no settings.
    if (s.m_status == IniFile::Status::NotFound && QFileInfo(s.m_file).isSymLink())
        s.m_status = IniFile::Status::Unreadable;
    if (s.m_status != IniFile::Status::Ok)
        return s;
    const QString folder = QFileInfo(s.m_file).absolutePath();
    s.m_connectionsFile = resolved(lookUp(ini, connectionsKey()), folder);
    s.m_driversFile = resolved(lookUp(ini, driversKey()), folder);
#endif
    return s;
}

} // namespace toolkit
