#pragma once

// Stands in for the driver loader in the fuzzer: SqlConnection::open() gets as far as asking for
// a driver, the request is kept, and an error ends the attempt there (nothing is loaded).

#include <QString>

namespace fuzz {

struct DriverRequest {
    bool made = false;
    QString libraryName;
    QString getDriverFunc;
    QString vendorLib;
};

// The last request, cleared by the caller before each attempt.
DriverRequest& driverRequest();

// The message of the error the stand-in throws.
QString driverStubMessage();

} // namespace fuzz
