#pragma once

#include <QString>

namespace toolkit {

// The folder of the binary this code is linked into: inside a host, the shared library's own folder,
// not the host's. Empty when the system cannot tell.
QString moduleDir();
// The host's executable's folder, also before an application object exists; never the current one.
QString executableDir();

} // namespace toolkit
