#pragma once

#include <QString>

namespace Firebird {
class IMaster;
}

// Firebird's client library, loaded at run time by the name the connection asks for. A loaded library
// stays loaded for the life of the process: it keeps threads of its own running after the last
// detach, so unloading it is not safe.
class FbClient
{
public:
    // The library's master interface, or nullptr with *error set to the text the connection layer
    // reports ("Unable to Load <name>", "Unable to Find Procedure fb_get_master_interface").
    static Firebird::IMaster* master(const QString& libraryName, QString* error);

    static QString defaultLibraryName();
};
