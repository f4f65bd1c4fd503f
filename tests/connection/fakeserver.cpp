// fakeserver: a database server that misbehaves, on 127.0.0.1, for the connection's time-out suites.
//   fakeserver silent           accepts connections and never answers
//   fakeserver close            accepts connections and closes them at once
//   fakeserver full             never answers a connection attempt (its queue of pending ones is full)
//   fakeserver proxy PORT N     passes everything on to the server on PORT, but only the first N
//                               answers of each connection back (-1: all of them)
// It prints "port P" once it listens, and "accepted" for each connection. Lines on its standard
// input steer a proxy: "stall" stops every answer from now on, on every connection, new ones too
// (the server stops answering); "release" lets them all through again. It ends when its standard
// input closes. The same program on Linux and on Windows.
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
using Socket = SOCKET;
constexpr Socket kNone = INVALID_SOCKET;
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using Socket = int;
constexpr Socket kNone = -1;
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_stall{false};
std::atomic<bool> g_release{false};
std::atomic<bool> g_quit{false};

struct Pair {
    Socket client = kNone;
    Socket upstream = kNone;
    long answersLeft = -1; // -1: no limit
};

void closeSocket(Socket s)
{
#if defined(_WIN32)
    ::closesocket(s);
#else
    ::close(s);
#endif
}

void setBlocking(Socket s, bool blocking)
{
#if defined(_WIN32)
    u_long on = blocking ? 0 : 1;
    ::ioctlsocket(s, FIONBIO, &on);
#else
    const int flags = ::fcntl(s, F_GETFL);
    ::fcntl(s, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
#endif
}

bool connectPending()
{
#if defined(_WIN32)
    return ::WSAGetLastError() == WSAEWOULDBLOCK;
#else
    return errno == EINPROGRESS;
#endif
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    return address;
}

Socket listenOn(int backlog, int* port)
{
    const Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == kNone)
        return kNone;
    sockaddr_in address = loopback(0);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, backlog) != 0)
        return kNone;
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return s;
}

Socket connectTo(int port, bool wait)
{
    const Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (!wait)
        setBlocking(s, false);
    sockaddr_in address = loopback(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && (wait || !connectPending())) {
        closeSocket(s);
        return kNone;
    }
    return s;
}

bool writeAll(Socket s, const char* data, long size)
{
#if defined(_WIN32)
    constexpr int flags = 0;
#else
    constexpr int flags = MSG_NOSIGNAL;
#endif
    while (size > 0) {
        const auto n = ::send(s, data, int(size), flags);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= long(n);
    }
    return true;
}

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The standard input's commands, read on a thread of their own (Windows cannot wait on a pipe
// and sockets together).
void readCommands()
{
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "stall", 5) == 0)
            g_stall = true;
        else if (std::strncmp(line, "release", 7) == 0)
            g_release = true;
    }
    g_quit = true;
}

// Waits up to timeoutMs for the sockets; the ready ones in *ready.
void waitFor(const std::vector<Socket>& sockets, int timeoutMs, std::vector<bool>* ready)
{
    ready->assign(sockets.size(), false);
    if (sockets.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return;
    }
#if defined(_WIN32)
    std::vector<WSAPOLLFD> fds;
    for (Socket s : sockets)
        fds.push_back({s, POLLRDNORM, 0});
    if (::WSAPoll(fds.data(), ULONG(fds.size()), timeoutMs) <= 0)
        return;
#else
    std::vector<pollfd> fds;
    for (Socket s : sockets)
        fds.push_back({s, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return;
#endif
    for (size_t i = 0; i < fds.size(); ++i)
        (*ready)[i] = fds[i].revents != 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
#if defined(_WIN32)
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
#endif
    const std::string mode = argv[1];
    const int upstreamPort = argc > 2 ? std::atoi(argv[2]) : 0;
    long answers = argc > 3 ? std::atol(argv[3]) : -1;

    int port = 0;
    const Socket listener = listenOn(mode == "full" ? 0 : 16, &port);
    if (listener == kNone)
        return 1;
    std::vector<Socket> kept;
    if (mode == "full") {
        // One attempt of its own fills the queue; the listener never accepts, so later attempts
        // get no answer at all.
        kept.push_back(connectTo(port, false));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    say(("port " + std::to_string(port)).c_str());
    std::thread commands(readCommands);
    commands.detach();

    std::vector<Pair> pairs;
    static char buffer[65536];
    while (!g_quit) {
        if (g_stall.exchange(false)) {
            answers = 0;
            for (Pair& p : pairs)
                p.answersLeft = 0;
        }
        if (g_release.exchange(false)) {
            answers = -1;
            for (Pair& p : pairs)
                p.answersLeft = -1;
        }
        std::vector<Socket> sockets;
        if (mode != "full")
            sockets.push_back(listener);
        for (const Pair& p : pairs) {
            sockets.push_back(p.client);
            if (p.upstream != kNone)
                sockets.push_back(p.upstream);
        }
        std::vector<bool> ready;
        waitFor(sockets, 200, &ready);
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (!ready[i])
                continue;
            const Socket s = sockets[i];
            if (s == listener) {
                const Socket client = ::accept(listener, nullptr, nullptr);
                if (client == kNone)
                    continue;
                say("accepted");
                if (mode == "close") {
                    closeSocket(client);
                } else {
                    Pair p;
                    p.client = client;
                    if (mode == "proxy") {
                        p.upstream = connectTo(upstreamPort, true);
                        p.answersLeft = answers;
                    }
                    pairs.push_back(p);
                }
                continue;
            }
            for (Pair& p : pairs) {
                if (s != p.client && s != p.upstream)
                    continue;
                const auto n = ::recv(s, buffer, int(sizeof buffer), 0);
                bool gone = n <= 0;
                if (!gone && s == p.client && p.upstream != kNone)
                    gone = !writeAll(p.upstream, buffer, long(n));
                if (!gone && s == p.upstream && p.answersLeft != 0) {
                    gone = !writeAll(p.client, buffer, long(n));
                    if (p.answersLeft > 0)
                        --p.answersLeft;
                }
                if (gone) {
                    closeSocket(p.client);
                    if (p.upstream != kNone)
                        closeSocket(p.upstream);
                    p.client = p.upstream = kNone;
                }
            }
        }
        std::erase_if(pairs, [](const Pair& p) { return p.client == kNone; });
    }
    // The command thread may still wait on its input: leave without waiting for it.
    std::fflush(stdout);
    std::_Exit(0);
}
