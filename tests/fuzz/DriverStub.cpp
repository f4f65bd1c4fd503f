/*
 * Gives createDriver() a body that notes the three names it was passed in one shared static
 * request and then throws an Error with a fixed message, so it never returns a driver;
 * driverSearchPath() simply hands back the library name as its only entry.
 */
#include "tests/fuzz/DriverStub.h"

#include "toolkit/db/Error.h"
#include "toolkit/db/DriverLoader.h"

#include <QStringList>

namespace fuzz {

DriverRequest& driverRequest()
{
    static DriverRequest request;
    return request;
}

QString driverStubMessage()
{
    return QStringLiteral("fuzz: the driver would be loaded here");
}

} // namespace fuzz

namespace toolkit {

QSqlDriver* createDriver(const QString& libraryName, const QString& getDriverFunc, const QString& vendorLib,
                         QString* /*pluginFile*/, QString* /*clientFile*/)
{
    fuzz::DriverRequest& r = fuzz::driverRequest();
    r.made = true;
    r.libraryName = libraryName;
    r.getDriverFunc = getDriverFunc;
    r.vendorLib = vendorLib;
    throw Error(fuzz::driverStubMessage());
}

QStringList driverSearchPath(const QString& libraryName)
{
    return QStringList{libraryName};
}

} // namespace toolkit
