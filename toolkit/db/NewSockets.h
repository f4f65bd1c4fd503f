#pragma once

#include <QtGlobal>

#include <utility>
#include <vector>

namespace toolkit {

// The TCP connections this process makes after the object is made: while an attach is in progress,
// the ones that reach for its server. Before the attach there is no attachment whose operation
// could be cancelled; shutting these connections down makes the client's waits on them end (it
// then reports a network error and closes them itself). Only connections that are new, TCP and
// not listening are touched, and they are shut down, never closed. POSIX only; nothing elsewhere.
class NewSockets {
public:
    NewSockets();
    // Safe from another thread. Returns how many were shut down.
    int shutDown() const;

private:
    std::vector<std::pair<quint64, quint64>> m_before; // device and inode of each socket, sorted
};

} // namespace toolkit
