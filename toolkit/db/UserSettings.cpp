#include "toolkit/db/UserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#if defined(Q_OS_WIN)
#include <QCoreApplication>

#include <windows.h>

#include <vector>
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

#if defined(Q_OS_WIN)

constexpr wchar_t kKey[] = L"Software\\Vantrel\\Connections";

QString shownValue(const QString& name)
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Vantrel\\Connections\\") + name;
}

QString typeName(DWORD type)
{
    switch (type) {
    case REG_NONE: return QStringLiteral("REG_NONE");
    case REG_BINARY: return QStringLiteral("REG_BINARY");
    case REG_DWORD: return QStringLiteral("REG_DWORD");
    case REG_DWORD_BIG_ENDIAN: return QStringLiteral("REG_DWORD_BIG_ENDIAN");
    case REG_LINK: return QStringLiteral("REG_LINK");
    case REG_MULTI_SZ: return QStringLiteral("REG_MULTI_SZ");
    case REG_QWORD: return QStringLiteral("REG_QWORD");
    default: return QStringLiteral("type %1").arg(type);
    }
}

// A path as sites write it: spaces around it, and Explorer's "Copy as path" double quotes, are not
// part of it.
QString asWritten(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2).trimmed();
    return value;
}

// The value name under the key, read without creating or changing anything; *problem says why it
// cannot be used. A missing key or value is no value.
QString readValue(HKEY key, const QString& name, QString* problem)
{
    const auto* wname = reinterpret_cast<const wchar_t*>(name.utf16());
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExW(key, wname, nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND)
        return QString();
    std::vector<wchar_t> data;
    for (int tries = 0; rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA; ++tries) {
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            *problem = QStringLiteral("登錄值「%1」不是路徑（%2）").arg(shownValue(name), typeName(type));
            return QString();
        }
        data.assign(size / sizeof(wchar_t) + 2, L'\0');
        DWORD got = DWORD(data.size() * sizeof(wchar_t));
        rc = RegQueryValueExW(key, wname, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
        if (rc == ERROR_SUCCESS) {
            // Not always ended by a NUL as stored; whatever follows a NUL is not part of it.
            QString value = QString::fromWCharArray(data.data(), int(got / sizeof(wchar_t)));
            const qsizetype nul = value.indexOf(QChar(0));
            if (nul >= 0)
                value.truncate(nul);
            if (type == REG_EXPAND_SZ) {
                const auto* in = reinterpret_cast<const wchar_t*>(value.utf16());
                const DWORD n = ExpandEnvironmentStringsW(in, nullptr, 0);
                std::vector<wchar_t> expanded(n + 1, L'\0');
                if (n == 0 || ExpandEnvironmentStringsW(in, expanded.data(), n + 1) == 0) {
                    *problem = QStringLiteral("登錄值「%1」無法讀取").arg(shownValue(name));
                    return QString();
                }
                value = QString::fromWCharArray(expanded.data());
            }
            return asWritten(value);
        }
        if (rc != ERROR_MORE_DATA || tries > 4)
            break;
        size = got; // it grew meanwhile
    }
    *problem = QStringLiteral("登錄值「%1」無法讀取").arg(shownValue(name));
    return QString();
}

#else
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
    // Opened for reading only: the key is not made when it is not there (the library writes nothing).
    s.m_status = IniFile::Status::Ok;
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key);
    if (rc == ERROR_FILE_NOT_FOUND)
        return s;
    if (rc != ERROR_SUCCESS) {
        s.m_problem = QStringLiteral("登錄機碼「%1」無法讀取").arg(QStringLiteral("HKEY_CURRENT_USER\\Software\\Vantrel\\Connections"));
        return s;
    }
    s.m_connectionsFile = resolved(readValue(key, connectionsKey(), &s.m_problem), baseDir);
    if (s.m_problem.isEmpty())
        s.m_driversFile = resolved(readValue(key, driversKey(), &s.m_problem), baseDir);
    RegCloseKey(key);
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
