/*
 * Works out, before Qt starts, which Qt platform has both a display that answers and a plugin that
 * loads. choosePlatform takes its candidates from the environment or from defaults and puts them
 * through two checks in order: displayAnswers probes sockets, devices or the window station, then
 * pluginLoads searches the given folders. The first candidate to pass both is returned as it was
 * written; otherwise the reasons of those that failed are joined for the caller.
 * platformPluginDirs builds the folder list the caller can hand in, and its order matters because
 * the search stops at the first plugin offering the key.
 */
#include "library/Display.h"

#include "toolkit/db/ModuleDir.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QList>
#include <QPluginLoader>
#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <fcntl.h>
#include <glob.h>
#include <linux/fb.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#endif

namespace {

// Compared as a whole string with the IID in a plugin's metadata, so a plugin built for another
// version of this interface is passed over as if it were not there.
constexpr char kPlatformIid[] = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

// Only whether a server accepts the connection matters: nothing is sent, and the socket is closed
// at once. An abstract name lives outside the file system and is marked by a zero first byte in
// sun_path, which the zeroed addr supplies when the copy starts at offset 1.
bool connectUnix(const QByteArray& path, bool abstract)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    // Leaves room for one zero byte, at the end of a file path or in front of an abstract name.
    // With the 108 bytes Linux has here, the longest that fits is 107 for a path and 106 for an
    // abstract name.
    if (std::size_t(path.size()) + offset >= sizeof(addr.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(addr.sun_path + offset, path.constData(), std::size_t(path.size()));
    // Every byte counted here is part of an abstract name, so a trailing zero must not be included
    // or the name would not match. "/tmp/.X11-unix/X0" has 17 bytes and gives 18 either way: the
    // leading zero plus 17, or 17 plus the terminator.
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + std::size_t(path.size()) + (abstract ? 0 : 1));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

bool connectTcp(const QByteArray& host, int port)
{
    // The family stays unspecified, so IPv4 and IPv6 addresses both come back; the loop below
    // tries them in turn until one connects.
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
    // The last colon, so that a host containing colons stays whole. "localhost:10.0" splits into
    // "localhost" and "10.0", loses the screen to become 10, and is tried on TCP port 6010.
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
        // A server may listen on only one of the two, so the file socket is tried when the
        // abstract one does not answer.
        return connectUnix(path, true) || connectUnix(path, false);
    }
    return connectTcp(host, 6000 + n);
}

bool waylandReachable()
{
    // An absolute value is the socket's own path. Any other is a name inside XDG_RUNTIME_DIR:
    // "wayland-0" with "/run/user/1000" gives "/run/user/1000/wayland-0", and without that
    // directory there is nothing to connect to.
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = "wayland-0"; // what a Wayland client assumes
    if (display.startsWith('/'))
        return connectUnix(display, false);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    return connectUnix(runtime + QByteArray("/") + display, false);
}

// Asks for reading and writing, so a device that exists but that this user may not write to counts
// as absent. The optional check runs on the open descriptor, which is closed afterwards whatever
// it says.
bool openable(const char* path, bool (*check)(int fd) = nullptr)
{
    const int fd = ::open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = !check || check(fd);
    ::close(fd);
    return ok;
}

bool anyDrmDevice()
{
    glob_t found{};
    bool ok = false;
    if (::glob("/dev/dri/card*", 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc && !ok; ++i)
            ok = openable(found.gl_pathv[i]);
    }
    ::globfree(&found);
    return ok;
}

bool framebuffer(const QList<QByteArray>& options)
{
    // The loop does not stop at a match, so the last "fb=" option wins: "fb=/dev/fb1" replaces the
    // default with "/dev/fb1".
    QByteArray device = "/dev/fb0";
    for (const QByteArray& o : options)
        if (o.startsWith("fb="))
            device = o.mid(3);
    // Opening is not enough: the device must also answer a framebuffer query, which another kind
    // of file would refuse.
    return openable(device.constData(), [](int fd) {
        fb_var_screeninfo info{};
        return ::ioctl(fd, FBIOGET_VSCREENINFO, &info) == 0;
    });
}

#endif

// Whether a person can see what the platform shows.
bool displayAnswers(const QByteArray& name, const QList<QByteArray>& options, bool onlyOneNamed)
{
    // With "xcb;offscreen" and no X server the result is therefore no platform, not an invisible
    // dialog.
    if (name == "offscreen" || name == "minimal")
        return onlyOneNamed;
#if defined(Q_OS_WIN)
    Q_UNUSED(options);
    if (name == "windows" || name == "direct2d") {
        // A service's window station has no desktop anybody sees.
        USEROBJECTFLAGS flags{};
        // This handle belongs to the process and must not be closed here.
        HWINSTA station = GetProcessWindowStation();
        return station && GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)
               && (flags.dwFlags & WSF_VISIBLE);
    }
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (name == "xcb") {
        const QByteArray display = qgetenv("DISPLAY");
        return !display.isEmpty() && x11Reachable(display);
    }
    if (name.startsWith("wayland"))
        return waylandReachable();
    if (name == "eglfs" || name == "minimalegl" || name == "vkkhrdisplay")
        return anyDrmDevice() || framebuffer(options);
    // An unset or non-numeric variable reads as 0 and selects the framebuffer.
    if (name == "linuxfb")
        return qEnvironmentVariableIntValue("QT_QPA_FB_DRM") ? anyDrmDevice() : framebuffer(options);
#else
    Q_UNUSED(options);
#endif
    return true; // vnc and the rest: nothing more to ask before Qt starts
}

// The first plugin offering the key, in Qt's folder order, that loads; else *why says what is wrong.
bool pluginLoads(const QByteArray& key, const QStringList& dirs, QString* why)
{
    // Both sides are lowercased, so case does not matter in the match. Here why is written without
    // a test and must not be null.
    const QString wanted = QString::fromLatin1(key).toLower();
    for (const QString& dir : dirs) {
        const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            QPluginLoader loader(file.absoluteFilePath());
            const QJsonObject meta = loader.metaData();
            // The metadata is read without loading the library, so files that are not platform
            // plugins are skipped before any of their code runs.
            if (meta.value(QLatin1String("IID")).toString() != QLatin1String(kPlatformIid))
                continue;
            const QJsonArray keys = meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
            bool offers = false;
            for (const auto& k : keys)
                offers = offers || k.toString().toLower() == wanted;
            // Qt takes the first it finds; when that one does not start, Qt gives up on the key.
            // Making the plugin's object makes nothing else: Qt takes the same object later.
            if (offers) {
                // This loads the library. It stays loaded when loader goes out of scope, since
                // QPluginLoader's destructor does not unload.
                QObject* plugin = loader.instance();
                if (plugin && plugin->inherits("QPlatformIntegrationPlugin"))
                    return true;
                *why = QStringLiteral("the platform plugin %1 does not load (%2)")
                           .arg(QDir::toNativeSeparators(file.absoluteFilePath()),
                                plugin ? QStringLiteral("it is no platform plugin") : loader.errorString());
                return false;
            }
        }
    }
    QStringList shown;
    for (const QString& d : dirs)
        shown << QDir::toNativeSeparators(d);
    *why = QStringLiteral("no platform plugin for \"%1\" in %2")
               .arg(QString::fromLatin1(key), shown.isEmpty() ? QStringLiteral("(no folder)") : shown.join(QStringLiteral(", ")));
    return false;
}

QList<QByteArray> requestedPlatforms()
{
    QList<QByteArray> out;
    const QByteArray env = qgetenv(platformVariable());
    if (!env.isEmpty()) {
        for (const QByteArray& p : env.split(';'))
            if (!p.isEmpty())
                out << p;
        // A variable that is set replaces the defaults even when it names nothing: ";" gives an
        // empty list, which choosePlatform reports as no platform named.
        return out;
    }
#if defined(Q_OS_WIN)
    out << "windows";
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt's own order: Wayland first in a Wayland session, then X.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        out << "wayland";
    out << "xcb";
#endif
    return out;
}

} // namespace

const char* platformVariable()
{
#if defined(Q_OS_WIN)
    // The Qt the dialog runs on is its own: QT_QPA_PLATFORM is set for the host's Qt.
    return "VANTREL_QPA_PLATFORM";
#else
    return "QT_QPA_PLATFORM";
#endif
}

QByteArray choosePlatform(const QStringList& pluginDirs, QString* why)
{
    const QList<QByteArray> requested = requestedPlatforms();
    QStringList reasons;
    for (const QByteArray& entry : requested) {
        // "linuxfb:fb=/dev/fb1" gives the name "linuxfb" and the option "fb=/dev/fb1". The name is
        // lowercased for the checks only; the caller gets the entry with its options unchanged.
        QList<QByteArray> parts = entry.split(':');
        const QByteArray name = parts.takeFirst().toLower();
        if (name.isEmpty())
            continue;
        QString reason;
        // The display is asked first, so no plugin is loaded for a platform that could not be
        // seen.
        if (!displayAnswers(name, parts, requested.size() == 1))
            reason = QStringLiteral("\"%1\" has no display that anybody sees").arg(QString::fromLatin1(name));
        else if (pluginLoads(name, pluginDirs, &reason))
            return entry;
        reasons << reason;
    }
    // Written only on failure; after a success the caller's string is left as it was.
    if (why)
        *why = reasons.isEmpty() ? QStringLiteral("no platform is named") : reasons.join(QStringLiteral("; "));
    return QByteArray();
}

QStringList platformPluginDirs()
{
    QStringList dirs;
#if defined(Q_OS_WIN)
    // Only ours: the host's folder may hold plugins of another Qt.
    dirs << toolkit::moduleDir() + QStringLiteral("/platforms");
#else
    const QString fromEnv = qEnvironmentVariable("QT_PLUGIN_PATH");
    for (const QString& d : fromEnv.split(QDir::listSeparator(), Qt::SkipEmptyParts))
        dirs << d + QStringLiteral("/platforms");
    dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    const QString exeDir = toolkit::executableDir();
    if (!exeDir.isEmpty())
        dirs << exeDir + QStringLiteral("/platforms");
    // Taken as the plugin folder itself, whereas entries of QT_PLUGIN_PATH are roots that get
    // "/platforms" added.
    const QString extra = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!extra.isEmpty())
        dirs << extra;
#endif
    // Keeps the first occurrence of a folder, so the search order does not change.
    dirs.removeDuplicates();
    return dirs;
}
