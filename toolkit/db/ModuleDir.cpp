/*
 * Finds folders by asking the system which file holds a given piece of loaded code. moduleDir()
 * passes its own address, so the answer depends on the binary it is linked into; executableDir()
 * asks for the process's main program.
 */
#include "toolkit/db/ModuleDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include <windows.h>

#include <iterator>
#else
#include <dlfcn.h>
#endif

namespace toolkit {

QString moduleDir()
{
#if defined(Q_OS_WIN)
    HMODULE module = nullptr;
    // With the reference count unchanged, the handle needs no FreeLibrary.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&moduleDir), &module))
        return QString();
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(module, path, DWORD(std::size(path)));
    // A path that does not fit is cut and n equals the buffer size, so it counts as a failure.
    if (n == 0 || n >= DWORD(std::size(path)))
        return QString();
    return QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDir), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
}

QString executableDir()
{
    // applicationDirPath() needs an application object; before there is one, the system is asked
    // directly.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#if defined(Q_OS_WIN)
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    if (n == 0 || n >= DWORD(std::size(path)))
        return QString();
    return QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
#elif defined(Q_OS_LINUX)
    // This path is a link to the program: canonicalPath() follows it, while absolutePath() would
    // give "/proc/self".
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#else
    return QString();
#endif
}

} // namespace toolkit
