#include "toolkit/db/NewSockets.h"

#include "toolkit/db/DatabaseFile.h"

#include <algorithm>
#include <cstring>

#if defined(Q_OS_WIN)
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on
#elif defined(Q_OS_UNIX)
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#endif

namespace toolkit {

namespace {

#if defined(Q_OS_WIN) || defined(Q_OS_UNIX)

using Identity = std::pair<quint64, quint64>;

// An address of the server, or of a socket's peer, as comparable bytes.
struct Address {
    int family = 0;
    unsigned char bytes[16] = {};
    quint16 port = 0;

    bool sameHost(const Address& o) const
    {
        return family == o.family && std::memcmp(bytes, o.bytes, family == AF_INET ? 4 : 16) == 0;
    }
};

bool addressOf(const sockaddr* a, Address* out)
{
    if (a->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(a);
        out->family = AF_INET;
        std::memcpy(out->bytes, &in->sin_addr, 4);
        out->port = ntohs(in->sin_port);
        return true;
    }
    if (a->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a);
        static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        out->port = ntohs(in6->sin6_port);
        const auto* b = reinterpret_cast<const unsigned char*>(&in6->sin6_addr);
        if (std::memcmp(b, mapped, sizeof mapped) == 0) {
            // An IPv4 address reached through an IPv6 socket.
            out->family = AF_INET;
            std::memcpy(out->bytes, b + 12, 4);
        } else {
            out->family = AF_INET6;
            std::memcpy(out->bytes, b, 16);
        }
        return true;
    }
    return false;
}

// The server's addresses. The client has just resolved the same name, so this answers from what
// the system keeps; empty when the name does not resolve (then the port alone decides).
std::vector<Address> resolve(const QString& host)
{
    std::vector<Address> addresses;
    if (host.isEmpty())
        return addresses;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &list) != 0)
        return addresses;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        Address address;
        if (addressOf(a->ai_addr, &address))
            addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    return addresses;
}

// A peer that is the server: its port where the name gives one, one of its addresses where the
// name resolves.
bool isServer(const Address& peer, const NewSockets::Server& server, const std::vector<Address>& addresses)
{
    if (server.port != 0 && peer.port != server.port)
        return false;
    if (addresses.empty())
        return true;
    return std::any_of(addresses.begin(), addresses.end(), [&](const Address& a) { return a.sameHost(peer); });
}

#endif

#if defined(Q_OS_WIN)

// Winsock for the calls below; the client already started it, this only counts once more.
struct Winsock {
    bool ok = false;
    Winsock()
    {
        WSADATA data;
        ok = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock()
    {
        if (ok)
            ::WSACleanup();
    }
};

// A local end as comparable numbers: the address folded, the port and the family.
Identity localEnd(int family, const void* address, quint16 port)
{
    const auto* bytes = static_cast<const unsigned char*>(address);
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (family == AF_INET6 && std::memcmp(bytes, mapped, sizeof mapped) == 0) {
        // An IPv4 address reached through an IPv6 socket, as getsockname's side has it.
        family = AF_INET;
        bytes += 12;
    }
    quint64 folded = 0;
    for (int i = 0; i < (family == AF_INET ? 4 : 16); ++i)
        folded = folded * 131 + bytes[i];
    return {folded, quint64(port) | (quint64(family) << 16)};
}

// The local ends of the machine's TCP connections that are not listening, both families (where
// Windows says which process owns one, this process's only). Cheap enough for every attach.
std::vector<Identity> tcpLocalEnds()
{
    std::vector<Identity> out;
    const DWORD pid = ::GetCurrentProcessId();
    for (const ULONG family : {ULONG(AF_INET), ULONG(AF_INET6)}) {
        std::vector<char> buffer(16384);
        DWORD size = DWORD(buffer.size());
        DWORD rc = 0;
        while ((rc = ::GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_CONNECTIONS, 0))
               == ERROR_INSUFFICIENT_BUFFER)
            buffer.resize(size);
        if (rc != NO_ERROR)
            continue;
        const auto ours = [pid](DWORD owner) { return owner == 0 || owner == pid; };
        if (family == AF_INET) {
            const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
            for (DWORD i = 0; i < table->dwNumEntries; ++i)
                if (ours(table->table[i].dwOwningPid))
                    out.push_back(localEnd(AF_INET, &table->table[i].dwLocalAddr, ntohs(u_short(table->table[i].dwLocalPort))));
        } else {
            const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(buffer.data());
            for (DWORD i = 0; i < table->dwNumEntries; ++i)
                if (ours(table->table[i].dwOwningPid))
                    out.push_back(localEnd(AF_INET6, table->table[i].ucLocalAddr, ntohs(u_short(table->table[i].dwLocalPort))));
        }
    }
    return out;
}

// This process's socket handles, tried value by value (a handle value is a multiple of four, given
// out lowest first): up to as many valid handles as Windows counts for the process, and at least
// the first 16384 values (Wine counts none).
template <typename F>
void forEachSocket(F&& f)
{
    DWORD handles = 0;
    if (!::GetProcessHandleCount(::GetCurrentProcess(), &handles))
        handles = 0;
    DWORD seen = 0;
    for (SOCKET s = 4; s < (SOCKET(1) << 22) && (s < (SOCKET(1) << 16) || seen < handles); s += 4) {
        int type = 0;
        int length = int(sizeof type);
        if (::getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0) {
            ++seen;
            f(s, type);
        } else if (handles != 0 && s >= (SOCKET(1) << 16)) {
            DWORD flags = 0;
            seen += ::GetHandleInformation(reinterpret_cast<HANDLE>(s), &flags) ? 1 : 0;
        }
    }
}

// The local end of a TCP socket that is not listening; false for any other.
bool tcpClientEnd(SOCKET s, int type, Identity* id)
{
    if (type != SOCK_STREAM)
        return false;
    BOOL listening = FALSE;
    int length = int(sizeof listening);
    if (::getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&listening), &length) == 0 && listening)
        return false;
    sockaddr_storage name{};
    length = int(sizeof name);
    Address local;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&name), &length) != 0
        || !addressOf(reinterpret_cast<const sockaddr*>(&name), &local))
        return false;
    *id = localEnd(local.family, local.bytes, local.port);
    return true;
}

#elif defined(Q_OS_UNIX)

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
    for (int fd = 0; fd < count; ++fd)
        f(fd);
}

#if defined(Q_OS_LINUX)
// The address each TCP socket of this process's network namespace reaches for, by inode, from the
// kernel's tables: also for a connection attempt that was never answered, which has no peer yet.
std::vector<std::pair<quint64, Address>> kernelRemotes()
{
    std::vector<std::pair<quint64, Address>> out;
    for (const int family : {AF_INET, AF_INET6}) {
        FILE* f = std::fopen(family == AF_INET ? "/proc/self/net/tcp" : "/proc/self/net/tcp6", "re");
        if (!f)
            continue;
        char line[512];
        if (!std::fgets(line, sizeof line, f)) { // the heading
            std::fclose(f);
            continue;
        }
        while (std::fgets(line, sizeof line, f)) {
            char local[64] = {};
            char remote[64] = {};
            quint64 inode = 0; // unsigned long long in Qt
            // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
            if (std::sscanf(line, "%*s %63s %63s %*s %*s %*s %*s %*s %*s %llu", local, remote, &inode) != 3)
                continue;
            const char* colon = std::strchr(remote, ':');
            const size_t words = family == AF_INET ? 1 : 4;
            if (!colon || size_t(colon - remote) != words * 8)
                continue;
            Address a;
            a.family = family;
            for (size_t w = 0; w < words; ++w) {
                char hex[9] = {};
                std::memcpy(hex, remote + w * 8, 8);
                // Each word as the kernel holds it: network byte order in memory.
                const auto word = std::uint32_t(std::strtoul(hex, nullptr, 16));
                std::memcpy(a.bytes + w * 4, &word, 4);
            }
            a.port = quint16(std::strtoul(colon + 1, nullptr, 16));
            if (family == AF_INET6) {
                static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
                if (std::memcmp(a.bytes, mapped, sizeof mapped) == 0) {
                    a.family = AF_INET;
                    std::memmove(a.bytes, a.bytes + 12, 4);
                }
            }
            out.emplace_back(inode, a);
        }
        std::fclose(f);
    }
    return out;
}
#endif

// A TCP socket that is not listening.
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
    return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

// The address a TCP client socket reaches for.
bool peerOf(int fd, const Identity& id, Address* peer)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        return addressOf(reinterpret_cast<const sockaddr*>(&address), peer);
#if defined(Q_OS_LINUX)
    // Not connected yet: the kernel knows where it is connecting to.
    for (const auto& [inode, remote] : kernelRemotes())
        if (inode == id.second) {
            *peer = remote;
            return true;
        }
#else
    Q_UNUSED(id)
#endif
    return false;
}

#endif

} // namespace

NewSockets::Server NewSockets::serverOf(const QString& database)
{
    Server server;
    if (DatabaseFile::isEmbedded(database))
        return server;
    QString host;
    QString port;
    const qsizetype scheme = database.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        // inet://host[:port]/path; xnet:// and wnet:// are no TCP.
        if (!database.left(scheme).startsWith(QLatin1String("inet"), Qt::CaseInsensitive))
            return server;
        const QString rest = database.mid(scheme + 3);
        qsizetype end = 0;
        if (rest.startsWith(QLatin1Char('['))) {
            end = rest.indexOf(QLatin1Char(']'));
            if (end < 0)
                return server;
            host = rest.mid(1, end - 1);
            ++end;
        } else {
            while (end < rest.size() && rest.at(end) != QLatin1Char(':') && rest.at(end) != QLatin1Char('/'))
                ++end;
            host = rest.left(end);
        }
        if (end < rest.size() && rest.at(end) == QLatin1Char(':')) {
            const qsizetype slash = rest.indexOf(QLatin1Char('/'), end);
            port = rest.mid(end + 1, slash < 0 ? -1 : slash - end - 1);
        }
    } else {
        if (database.startsWith(QLatin1String("\\\\")))
            return server; // a named pipe
        // host[/port]:path, the host perhaps an [IPv6 address].
        qsizetype end = 0;
        if (database.startsWith(QLatin1Char('['))) {
            end = database.indexOf(QLatin1Char(']'));
            if (end < 0)
                return server;
            host = database.mid(1, end - 1);
            ++end;
        } else {
            while (end < database.size() && database.at(end) != QLatin1Char(':') && database.at(end) != QLatin1Char('/'))
                ++end;
            host = database.left(end);
        }
        if (end < database.size() && database.at(end) == QLatin1Char('/')) {
            const qsizetype colon = database.indexOf(QLatin1Char(':'), end);
            port = database.mid(end + 1, colon < 0 ? -1 : colon - end - 1);
        }
    }
    server.host = host;
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (ok && number > 0 && number <= 65535)
        server.port = quint16(number);
    return server;
}

NewSockets::NewSockets(const QString& database) : m_server(serverOf(database))
{
#if defined(Q_OS_WIN)
    m_before = tcpLocalEnds();
#elif defined(Q_OS_UNIX)
    forEachDescriptor([this](int fd) {
        Identity id;
        if (socketIdentity(fd, &id))
            m_before.push_back(id);
    });
#endif
    std::sort(m_before.begin(), m_before.end());
}

int NewSockets::shutDown() const
{
    int count = 0;
#if defined(Q_OS_WIN) || defined(Q_OS_UNIX)
    if (m_server.host.isEmpty())
        return 0;
#endif
#if defined(Q_OS_WIN)
    const Winsock winsock;
    if (!winsock.ok)
        return 0;
    const std::vector<Address> addresses = resolve(m_server.host);
    forEachSocket([&](SOCKET h, int type) {
        Identity id;
        if (!tcpClientEnd(h, type, &id) || std::binary_search(m_before.begin(), m_before.end(), id))
            return;
        sockaddr_storage name{};
        int length = int(sizeof name);
        Address peer;
        // A socket still connecting has no peer yet: it is new and reaches for a server while this
        // attach waits for one.
        if (::getpeername(h, reinterpret_cast<sockaddr*>(&name), &length) == 0
            && (!addressOf(reinterpret_cast<const sockaddr*>(&name), &peer) || !isServer(peer, m_server, addresses)))
            return;
        // A connecting socket cannot be shut down: its waiting call is cancelled instead.
        const bool down = ::shutdown(h, SD_BOTH) == 0;
        const bool cancelled = ::CancelIoEx(reinterpret_cast<HANDLE>(h), nullptr) != 0;
        if (down || cancelled)
            ++count;
    });
#elif defined(Q_OS_UNIX)
    const std::vector<Address> addresses = resolve(m_server.host);
    forEachDescriptor([&](int fd) {
        Identity id;
        Address peer;
        if (!socketIdentity(fd, &id) || std::binary_search(m_before.begin(), m_before.end(), id) || !isTcpClient(fd)
            || !peerOf(fd, id, &peer) || !isServer(peer, m_server, addresses))
            return;
        if (::shutdown(fd, SHUT_RDWR) == 0)
            ++count;
    });
#endif
    return count;
}

} // namespace toolkit
