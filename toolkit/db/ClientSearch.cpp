#include "toolkit/db/ClientSearch.h"

#include "toolkit/db/ModuleDir.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace toolkit {

namespace {

#if defined(Q_OS_WIN)

bool hasFolder(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
}

// "C:\x" or "\\server\share": not taken from the current drive or folder.
bool fullyQualified(const QString& dir)
{
    return (dir.size() > 2 && dir.at(0).isLetter() && dir.at(1) == QLatin1Char(':')
            && (dir.at(2) == QLatin1Char('\\') || dir.at(2) == QLatin1Char('/')))
           || dir.startsWith(QStringLiteral("\\\\")) || dir.startsWith(QStringLiteral("//"));
}

QString folderOf(UINT (WINAPI *get)(LPWSTR, UINT))
{
    wchar_t path[MAX_PATH + 1];
    const UINT n = get(path, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? QString() : QDir::fromNativeSeparators(QString::fromWCharArray(path, int(n)));
}

QString same(const QString& dir)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(dir)).toLower();
}

#endif

} // namespace

QStringList ClientSearch::candidates(const QString& name, const QString& ownDir)
{
#if defined(Q_OS_WIN)
    if (hasFolder(name))
        return {name};
    const QString exe = executableDir();
    QStringList dirs;
    if (!exe.isEmpty() && same(exe) != same(ownDir))
        dirs << exe;
    dirs << folderOf(GetSystemDirectoryW) << folderOf(GetWindowsDirectoryW);
    const QStringList path = qEnvironmentVariable("PATH").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString entry : path) {
        entry = entry.trimmed();
        if (entry.size() >= 2 && entry.startsWith(QLatin1Char('"')) && entry.endsWith(QLatin1Char('"')))
            entry = entry.mid(1, entry.size() - 2);
        if (fullyQualified(entry))
            dirs << QDir::fromNativeSeparators(entry);
    }
    if (!ownDir.isEmpty())
        dirs << ownDir;
    QStringList out;
    QStringList seen;
    for (const QString& d : dirs) {
        if (d.isEmpty() || seen.contains(same(d)))
            continue;
        seen << same(d);
        out << QDir::cleanPath(d + QLatin1Char('/') + name);
    }
    return out;
#else
    Q_UNUSED(ownDir);
    return {name};
#endif
}

QString ClientSearch::load(const QString& name, const QString& ownDir)
{
#if defined(Q_OS_WIN)
    // A client the process has already loaded under that name is the one Windows itself would hand
    // out for it (the host's own, or ours from an earlier call).
    if (!hasFolder(name)) {
        HMODULE module = nullptr;
        if (GetModuleHandleExW(0, reinterpret_cast<const wchar_t*>(name.utf16()), &module)) {
            wchar_t path[32768];
            const DWORD n = GetModuleFileNameW(module, path, DWORD(sizeof path / sizeof path[0]));
            if (n > 0 && n < sizeof path / sizeof path[0])
                return QDir::fromNativeSeparators(QString::fromWCharArray(path, int(n)));
        }
    }
    // A file that does not load (a DLL of the other bitness, say) is passed over, as Windows' own
    // search passes over one.
    DWORD oldMode = 0;
    const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    QString loaded;
    for (const QString& file : candidates(name, ownDir)) {
        if (!QFileInfo(file).isFile())
            continue;
        const QString native = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        // Kept loaded for the life of the process: the client runs threads of its own.
        if (LoadLibraryExW(reinterpret_cast<const wchar_t*>(native.utf16()), nullptr,
                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) {
            loaded = QDir::fromNativeSeparators(native);
            break;
        }
    }
    if (modeSet)
        SetThreadErrorMode(oldMode, nullptr);
    return loaded;
#else
    Q_UNUSED(ownDir);
    // Kept loaded for the life of the process: the client library runs threads of its own.
    QLibrary library(name);
    return library.load() ? name : QString();
#endif
}

} // namespace toolkit
