// fakeserver: a database server that misbehaves, on 127.0.0.1, for the connection's time-out suites.
//   fakeserver silent           accepts connections and never answers
//   fakeserver close            accepts connections and closes them at once
//   fakeserver full             never answers a connection attempt (its queue of pending ones is full)
//   fakeserver proxy PORT N     passes everything on to the server on PORT, but only the first N
//                               answers of each connection back (-1: all of them)
// It prints "port P" once it listens, and "accepted" for each connection. In proxy mode SIGUSR1
// stops every answer from now on, on every connection, new ones too (the server stops answering);
// SIGUSR2 lets them all through again. It ends when its standard input closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t g_stall = 0;
volatile sig_atomic_t g_release = 0;

struct Pair {
    int client = -1;
    int upstream = -1;
    long answersLeft = -1; // -1: no limit
};

int listenOn(int backlog, int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0)
        return -1;
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

int connectTo(int port, bool wait)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && (wait || errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    const int upstreamPort = argc > 2 ? std::atoi(argv[2]) : 0;
    long answers = argc > 3 ? std::atol(argv[3]) : -1;
    struct sigaction stall {}, release {};
    stall.sa_handler = [](int) { g_stall = 1; };
    release.sa_handler = [](int) { g_release = 1; };
    ::sigaction(SIGUSR1, &stall, nullptr);
    ::sigaction(SIGUSR2, &release, nullptr);

    int port = 0;
    const int listener = listenOn(mode == "full" ? 0 : 16, &port);
    if (listener < 0)
        return 1;
    std::vector<int> kept;
    if (mode == "full") {
        // One attempt of its own fills the queue; the listener never accepts, so later attempts
        // get no answer at all.
        kept.push_back(connectTo(port, false));
        ::usleep(200 * 1000);
    }
    say(("port " + std::to_string(port)).c_str());

    std::vector<Pair> pairs;
    char buffer[65536];
    for (;;) {
        if (g_stall) {
            g_stall = 0;
            answers = 0;
            for (Pair& p : pairs)
                p.answersLeft = 0;
        }
        if (g_release) {
            g_release = 0;
            answers = -1;
            for (Pair& p : pairs)
                p.answersLeft = -1;
        }
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        if (mode != "full")
            fds.push_back({listener, POLLIN, 0});
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            if (p.upstream >= 0)
                fds.push_back({p.upstream, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 200) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[0].revents) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
        }
        if (mode != "full" && (fds[1].revents & POLLIN)) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                say("accepted");
                if (mode == "close") {
                    ::close(client);
                } else {
                    Pair p;
                    p.client = client;
                    if (mode == "proxy") {
                        p.upstream = connectTo(upstreamPort, true);
                        p.answersLeft = answers;
                    }
                    pairs.push_back(p);
                }
            }
        }
        for (const pollfd& f : fds) {
            if (!(f.revents & (POLLIN | POLLHUP | POLLERR)) || f.fd == STDIN_FILENO || f.fd == listener)
                continue;
            for (Pair& p : pairs) {
                if (f.fd != p.client && f.fd != p.upstream)
                    continue;
                const ssize_t n = ::recv(f.fd, buffer, sizeof buffer, 0);
                bool gone = n <= 0;
                if (!gone && f.fd == p.client && p.upstream >= 0)
                    gone = !writeAll(p.upstream, buffer, n);
                if (!gone && f.fd == p.upstream && p.answersLeft != 0) {
                    gone = !writeAll(p.client, buffer, n);
                    if (p.answersLeft > 0)
                        --p.answersLeft;
                }
                if (gone) {
                    ::close(p.client);
                    if (p.upstream >= 0)
                        ::close(p.upstream);
                    p.client = p.upstream = -1;
                }
            }
        }
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
    }
    return 0;
}
