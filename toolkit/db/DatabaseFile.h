#pragma once

#include <QString>

namespace toolkit {

// A database named by a plain path is opened by Firebird's engine inside this process, which
// trusts the file: a header that lies about the page size makes the attach wait for good, and a
// device such as /dev/zero is reported as a missing file. Such files are refused first.
class DatabaseFile {
public:
    // True when the connection string names a file that the embedded engine opens: no server
    // ("host:", "host/port:", "[address]", "inet://" …) is named.
    static bool isEmbedded(const QString& database);
    // What is wrong with the file at path as a Firebird database, in words for the user; empty
    // when it looks right, or when the engine's own error says it better (a missing or
    // unreadable file).
    static QString problem(const QString& path);
};

} // namespace toolkit
