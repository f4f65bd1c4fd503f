#include "library/Display.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

bool connectUnix(const QByteArray& path, bool abstract)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (std::size_t(path.size()) + offset >= sizeof(addr.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(addr.sun_path + offset, path.constData(), std::size_t(path.size()));
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + std::size_t(path.size()) + (abstract ? 0 : 1));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

bool connectTcp(const QByteArray& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (::getaddrinfo(host.constData(), service.constData(), &hints, &res) != 0 || !res)
        return false;
    bool ok = false;
    for (addrinfo* ai = res; ai && !ok; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0)
            continue;
        ok = ::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0;
        ::close(fd);
    }
    ::freeaddrinfo(res);
    return ok;
}

// DISPLAY is "[host]:number[.screen]"; an X server listens on a local socket or TCP 6000+number.
bool x11Reachable(const QByteArray& display)
{
    const int colon = display.lastIndexOf(':');
    if (colon < 0)
        return false;
    QByteArray host = display.left(colon);
    QByteArray number = display.mid(colon + 1);
    const int dot = number.indexOf('.');
    if (dot >= 0)
        number.truncate(dot);
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 0)
        return false;
    if (host.startsWith('/')) // launchd-style socket path
        return connectUnix(display.left(colon), false);
    if (host.isEmpty() || host == "unix") {
        const QByteArray path = QByteArray("/tmp/.X11-unix/X") + number;
        return connectUnix(path, true) || connectUnix(path, false);
    }
    return connectTcp(host, 6000 + n);
}

bool waylandReachable(const QByteArray& display)
{
    if (display.startsWith('/'))
        return connectUnix(display, false);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    return connectUnix(runtime + QByteArray("/") + display, false);
}

#endif

} // namespace

bool displayAvailable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (!platform.isEmpty()) {
        const QByteArray name = platform.split(':').first();
        if (name == "xcb")
            return !x11.isEmpty() && x11Reachable(x11);
        if (name.startsWith("wayland"))
            return !wayland.isEmpty() && waylandReachable(wayland);
        return true; // offscreen, minimal, vnc, eglfs, linuxfb: no display server to find
    }
    if (!wayland.isEmpty() && waylandReachable(wayland))
        return true;
    return !x11.isEmpty() && x11Reachable(x11);
#else
    return true;
#endif
}
