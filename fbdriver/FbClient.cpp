#include "fbdriver/FbClient.h"

#include <QLibrary>

#if defined(Q_OS_WIN)
#include "toolkit/db/ClientSearch.h"
#include "toolkit/db/ModuleDir.h"

#include <QFileInfo>
#endif

#include <firebird/Interface.h>

namespace {

constexpr char kEntry[] = "fb_get_master_interface";

using MasterFunction = Firebird::IMaster* (*)();

} // namespace

Firebird::IMaster* FbClient::master(const QString& libraryName, QString* error)
{
#if defined(Q_OS_WIN)
    // Never from the current folder (where QLibrary would look for "fbclient.dll.dll" first): the
    // connection's own search, from the folder that holds this driver's sqldrivers folder.
    QString own = toolkit::moduleDir();
    if (QFileInfo(own).fileName().compare(QLatin1String("sqldrivers"), Qt::CaseInsensitive) == 0)
        own = QFileInfo(own).path();
    const QString file = toolkit::ClientSearch::load(libraryName, own);
    if (file.isEmpty()) {
        *error = QStringLiteral("Unable to Load ") + libraryName;
        return nullptr;
    }
#else
    const QString& file = libraryName;
#endif
    // QLibrary shares one handle per file across instances and does not unload it when the
    // instance goes; PreventUnloadHint keeps it mapped even if someone else calls unload().
    QLibrary library(file);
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
