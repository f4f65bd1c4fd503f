#pragma once

#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace toolkit {

// The TCP connections this process makes to one database server after the object is made: while
// an attach is in progress, the ones it opened. Before the attach there is no attachment whose
// operation could be cancelled; shutting these connections down makes the client's waits on them
// end (it then reports a network error and closes them itself). Only connections that are new,
// TCP, not listening and connected to the server the database name names (its address and port,
// where the name gives them) are touched, and they are shut down, never closed.
class NewSockets {
public:
    // database: the connection string ("host/port:path", "inet://host:port/path" …).
    explicit NewSockets(const QString& database);
    // Safe from another thread. Returns how many were shut down.
    int shutDown() const;

    // The server a connection string names: host (without brackets) and port (0 when the string
    // gives none or names a service). Empty host for a local database.
    struct Server {
        QString host;
        quint16 port = 0;
    };
    static Server serverOf(const QString& database);

private:
    Server m_server;
    // POSIX: device and inode of each socket; Windows: the local end of each TCP connection (of
    // this process where Windows says which process owns it). Sorted.
    std::vector<std::pair<quint64, quint64>> m_before;
};

} // namespace toolkit
