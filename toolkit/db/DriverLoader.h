#pragma once

#include <QString>

class QSqlDriver;

namespace toolkit {

// Makes the SQL driver that the driver definitions name: the client library (VendorLib) is loaded
// first so that its absence is reported by name, then the Qt SQL driver plugin (LibraryName, a path
// or a file name looked for beside this library and in Qt's plugin folders), then the driver it
// offers under GetDriverFunc. Paths come resolved (see SqlConnection): nothing here is taken from
// the current folder. Throws Error with "Unable to Load %s" / "Unable to Find Procedure %s".
// *pluginFile: the plugin that was loaded.
QSqlDriver* createDriver(const QString& libraryName, const QString& getDriverFunc, const QString& vendorLib,
                         QString* pluginFile = nullptr);

// Where a plugin of that name is looked for, in order (for messages and tests).
QStringList driverSearchPath(const QString& libraryName);

} // namespace toolkit
