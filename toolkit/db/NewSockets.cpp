#include "toolkit/db/NewSockets.h"

#include "toolkit/db/DatabaseFile.h"

#include <algorithm>
#include <cstring>

#if defined(Q_OS_WIN)
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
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

// The values of this process's handles, from the system's list of every process's handles
// (NtQuerySystemInformation's extended handle list, which Windows and Wine both keep); empty when
// the list cannot be had.
std::vector<SOCKET> ownHandles()
{
    struct Entry {
        void* object;
        ULONG_PTR process;
        ULONG_PTR value;
        ULONG access;
        USHORT backTrace;
        USHORT type;
        ULONG attributes;
        ULONG reserved;
    };
    struct List {
        ULONG_PTR count;
        ULONG_PTR reserved;
        Entry entries[1];
    };
    using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    constexpr ULONG kExtendedHandleInformation = 64;
    constexpr LONG kLengthMismatch = LONG(0xC0000004);
    std::vector<SOCKET> out;
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return out;
    std::vector<char> buffer(1 << 18);
    LONG status = 0;
    for (int tries = 0; tries < 8; ++tries) {
        ULONG needed = 0;
        status = query(kExtendedHandleInformation, buffer.data(), ULONG(buffer.size()), &needed);
        if (status != kLengthMismatch)
            break;
        buffer.resize(std::max<size_t>(buffer.size() * 2, size_t(needed) + 65536));
    }
    if (status != 0)
        return out;
    const auto* list = reinterpret_cast<const List*>(buffer.data());
    const ULONG_PTR pid = ::GetCurrentProcessId();
    for (ULONG_PTR i = 0; i < list->count; ++i)
        if (list->entries[i].process == pid)
            out.push_back(SOCKET(list->entries[i].value));
    return out;
}

// A socket of this process that is TCP and not listening, with its local end as its identity (a
// handle value alone comes back for the next handle made).
bool tcpClient(SOCKET s, Identity* id)
{
    int type = 0;
    int length = int(sizeof type);
    if (::getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) != 0 || type != SOCK_STREAM)
        return false;
    BOOL listening = FALSE;
    length = int(sizeof listening);
    if (::getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&listening), &length) == 0 && listening)
        return false;
    sockaddr_storage name{};
    length = int(sizeof name);
    Address local;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&name), &length) != 0
        || !addressOf(reinterpret_cast<const sockaddr*>(&name), &local))
        local = Address(); // bound nowhere yet
    quint64 folded = 0;
    for (int i = 0; i < (local.family == AF_INET ? 4 : 16); ++i)
        folded = folded * 131 + local.bytes[i];
    const quint64 value = s; // as wide as a handle on every target
    *id = {value, folded ^ (quint64(local.port) << 48)};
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
    const Winsock winsock;
    for (const SOCKET h : ownHandles()) {
        Identity id;
        if (tcpClient(h, &id))
            m_before.push_back(id);
    }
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
    for (const SOCKET h : ownHandles()) {
        Identity id;
        if (!tcpClient(h, &id) || std::binary_search(m_before.begin(), m_before.end(), id))
            continue;
        sockaddr_storage name{};
        int length = int(sizeof name);
        Address peer;
        // A socket still connecting has no peer yet: it is new and reaches for a server while this
        // attach waits for one.
        if (::getpeername(h, reinterpret_cast<sockaddr*>(&name), &length) == 0
            && (!addressOf(reinterpret_cast<const sockaddr*>(&name), &peer) || !isServer(peer, m_server, addresses)))
            continue;
        // A connecting socket cannot be shut down: its waiting call is cancelled instead.
        const bool down = ::shutdown(h, SD_BOTH) == 0;
        const bool cancelled = ::CancelIoEx(reinterpret_cast<HANDLE>(h), nullptr) != 0;
        if (down || cancelled)
            ++count;
    }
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
