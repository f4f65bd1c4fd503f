/*
 * Shuts down the TCP connections that the process has opened since a NewSockets object was made.
 * The constructor notes the sockets open at that time, and shutDown() walks the descriptors again
 * and picks those not noted, so the object must exist before the connection is opened. Connections
 * opened meanwhile by other parts of the process are hit as well. Outside Unix nothing is noted
 * and the count is 0.
 */
#include "toolkit/db/NewSockets.h"

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace toolkit {

namespace {

#if defined(Q_OS_UNIX)

using Identity = std::pair<quint64, quint64>;

bool socketIdentity(int fd, Identity* id)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    *id = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

// Calls f(fd) for each open descriptor.
template <typename F>
void forEachDescriptor(F&& f)
{
#if defined(Q_OS_LINUX)
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        // The listing needs a descriptor of its own, which is left out.
        const int own = ::dirfd(dir);
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9')
                continue;
            const int fd = std::atoi(e->d_name);
            if (fd != own)
                f(fd);
        }
        ::closedir(dir);
        return;
    }
#endif
    struct rlimit limit {};
    int count = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        count = int(std::min<rlim_t>(limit.rlim_cur, 65536));
    // Without a listing each number is tried, up to 65536 at most; f has to cope with numbers that
    // are not open.
    for (int fd = 0; fd < count; ++fd)
        f(fd);
}

bool isTcpClient(int fd)
{
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return false;
    int listening = 0;
    length = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening)
        return false;
    sockaddr_storage address {};
    length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    // Leaves out Unix domain sockets, which can be streams too.
    return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

#endif

} // namespace

NewSockets::NewSockets()
{
#if defined(Q_OS_UNIX)
    forEachDescriptor([this](int fd) {
        Identity id;
        if (socketIdentity(fd, &id))
            m_before.push_back(id);
    });
    // binary_search in shutDown() needs this order.
    std::sort(m_before.begin(), m_before.end());
#endif
}

int NewSockets::shutDown() const
{
    int count = 0;
#if defined(Q_OS_UNIX)
    forEachDescriptor([&](int fd) {
        Identity id;
        if (!socketIdentity(fd, &id) || std::binary_search(m_before.begin(), m_before.end(), id) || !isTcpClient(fd))
            return;
        // The descriptor stays open, so its owner still has to close it.
        if (::shutdown(fd, SHUT_RDWR) == 0)
            ++count;
    });
#endif
    return count;
}

} // namespace toolkit
