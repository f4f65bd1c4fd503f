#pragma once

#include <QString>

class QSqlDriver;

namespace toolkit {

// Makes the SQL driver that the driver definitions name, in the order of the connection's steps:
// the Qt SQL driver plugin (LibraryName, a path or a file name looked for beside this library and
// in Qt's plugin folders) and the driver it offers under GetDriverFunc, then the client library
// (VendorLib, found as ClientSearch says), so that each wrong name is reported as itself. Paths come
// resolved (see SqlConnection): nothing here is taken from the current folder. Throws Error with
// "Unable to Load %s" / "Unable to Find Procedure %s".
// *pluginFile: the plugin that was loaded; *clientFile: the client library that was (on Windows its
// full path, for the driver to take that very file).
QSqlDriver* createDriver(const QString& libraryName, const QString& getDriverFunc, const QString& vendorLib,
                         QString* pluginFile = nullptr, QString* clientFile = nullptr);

// Where a plugin of that name is looked for, in order (for messages and tests).
QStringList driverSearchPath(const QString& libraryName);

} // namespace toolkit
