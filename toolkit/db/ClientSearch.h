#pragma once

#include <QString>
#include <QStringList>

namespace toolkit {

// Where Firebird's client library (VendorLib) is found, and how it is loaded.
//
// Windows: a name with a folder in it is that file, loaded with its own folder searched first for
// the DLLs it needs (client kits keep their runtime DLLs beside it), then the host program's folder
// and the system folder. A bare name is looked for, in this order, in: the host program's folder,
// the system folder, the Windows folder, the folders on PATH (absolute ones only: an empty or
// relative entry would stand for the current folder), and last ownDir, where the site folder's own
// client sits beside Vantrel.dll. When ownDir is the host program's folder it keeps its last place,
// so that a client the site installed for the whole system comes before the folder's own. The first
// file of that name that loads is taken. Never the current folder: it is wherever the program was
// started, or a file dialog last went.
//
// Elsewhere the name goes to the system's loader as it is (dlopen looks in no current folder).
class ClientSearch {
public:
    // The files tried for name, in order.
    static QStringList candidates(const QString& name, const QString& ownDir);
    // Loads the client library for the life of the process (GetModuleHandleEx without the
    // unchanged-count flag keeps a module the host had loaded for it too): the file loaded (a full
    // path on Windows; name as given elsewhere), or empty when none loads.
    static QString load(const QString& name, const QString& ownDir);
};

} // namespace toolkit
