#include "fbdriver/FbClient.h"

#include <QLibrary>

#include <firebird/Interface.h>

namespace {

constexpr char kEntry[] = "fb_get_master_interface";

using MasterFunction = Firebird::IMaster* (*)();

} // namespace

Firebird::IMaster* FbClient::master(const QString& libraryName, QString* error)
{
    // QLibrary shares one handle per file across instances and does not unload it when the
    // instance goes; PreventUnloadHint keeps it mapped even if someone else calls unload().
    QLibrary library(libraryName);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        *error = QStringLiteral("Unable to Load ") + libraryName;
        return nullptr;
    }
    const auto entry = reinterpret_cast<MasterFunction>(library.resolve(kEntry));
    if (!entry) {
        *error = QStringLiteral("Unable to Find Procedure ") + QLatin1String(kEntry);
        return nullptr;
    }
    Firebird::IMaster* master = entry();
    if (!master)
        *error = QStringLiteral("Unable to Find Procedure ") + QLatin1String(kEntry);
    return master;
}

QString FbClient::defaultLibraryName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("fbclient.dll");
#else
    return QStringLiteral("libfbclient.so.2");
#endif
}
