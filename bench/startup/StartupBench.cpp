// bench_startup: a Qt host that loads libVantrel.so as an accounting program would (QLibrary,
// ShowDlg by name) and times each call from ShowDlg being called to the dialog's first paint,
// beside a bare QDialog shown by the same kind of host. Each series runs in a fresh process of its
// own, so the first call is a cold one; it is reported apart from the median of the others.
//
//   bench_startup [--runs N] [--library PATH]        every series, one child process each
//   bench_startup --child vantrel|bare|warm [--runs N] [--library PATH]
//                                                     one series in this process (warm: ShowDlg
//                                                     after the host showed a bare dialog once)
//   bench_startup --interactive vantrel|bare         shows one dialog and waits for the user
//                                                     (memory.sh reads the peak memory meanwhile)
//
// The platform is Qt's usual choice: QT_QPA_PLATFORM=offscreen, or xcb with DISPLAY set.
// Prints the figures; no pass or fail.

#include "bench/common/BenchSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::median;

using Clock = std::chrono::steady_clock;
using ShowDlgFn = std::int32_t (*)();

constexpr int DefaultRuns = 15;
constexpr char BareTitle[] = "bench: bare dialog";

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(what));
    std::exit(1);
}

QString defaultLibrary()
{
    return QStringLiteral(VANTREL_LIBRARY);
}

// Catches the first paint of a widget in the window with the given title, notes the time and
// closes that window as its exit button would.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QObject* parent) : QObject(parent) {}

    void arm(const QString& title)
    {
        m_title = title;
        m_seen = false;
    }
    bool seen() const { return m_seen; }
    Clock::time_point when() const { return m_when; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            QWidget* window = static_cast<QWidget*>(watched)->window();
            if (window->windowTitle() == m_title) {
                m_when = Clock::now();
                m_seen = true;
                QMetaObject::invokeMethod(window, "reject", Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QString m_title;
    bool m_seen = true;
    Clock::time_point m_when;
};

// What a host's own plain dialog costs: a caption, a line of text and a button.
int showBareDialog()
{
    QDialog dialog;
    dialog.setWindowTitle(QString::fromLatin1(BareTitle));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("收入費用分析"), &dialog));
    auto* close = new QPushButton(QStringLiteral("離開"), &dialog);
    layout->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.resize(770, 446);
    return dialog.exec();
}

bool clientLibraryLoaded()
{
#if defined(Q_OS_WIN)
    return GetModuleHandleW(L"fbclient.dll") != nullptr;
#else
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libfbclient");
#endif
}

ShowDlgFn loadShowDlg(QLibrary& library, double* loadMs)
{
    const Clock::time_point t0 = Clock::now();
    if (!library.load())
        die(library.errorString());
    auto fn = reinterpret_cast<ShowDlgFn>(library.resolve("ShowDlg"));
    *loadMs = msBetween(t0, Clock::now());
    if (!fn)
        die(library.fileName() + QStringLiteral(" has no ShowDlg"));
    return fn;
}

// One series in this process. Prints "RESULT kind first median return-median load fbclient".
int runChild(const QString& kind, int runs, const QString& libraryPath)
{
    int argc = 1;
    char arg0[] = "bench_startup";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    auto* probe = new FirstPaint(&app);
    app.installEventFilter(probe);

    // "warm": the host has shown a window of its own before, so Qt's one-off costs are paid.
    const bool warm = kind == QLatin1String("warm");
    const bool vantrel = warm || kind == QLatin1String("vantrel");
    if (warm) {
        probe->arm(QString::fromLatin1(BareTitle));
        showBareDialog();
    }
    QLibrary library(libraryPath);
    double loadMs = 0;
    ShowDlgFn showDlg = vantrel ? loadShowDlg(library, &loadMs) : nullptr;
    const QString title = vantrel ? QStringLiteral("收入費用分析") : QString::fromLatin1(BareTitle);

    std::vector<double> paint;
    std::vector<double> total;
    for (int i = 0; i < runs; ++i) {
        probe->arm(title);
        const Clock::time_point t0 = Clock::now();
        const int result = vantrel ? showDlg() : showBareDialog();
        const Clock::time_point t1 = Clock::now();
        if (!probe->seen())
            die(QStringLiteral("the dialog was never painted"));
        if (result != 0)
            die(QStringLiteral("the dialog returned %1, not 0").arg(result));
        paint.push_back(msBetween(t0, probe->when()));
        total.push_back(msBetween(t0, t1));
    }
    const double first = paint.front();
    const std::vector<double> rest(paint.begin() + (runs > 1 ? 1 : 0), paint.end());
    const std::vector<double> restTotal(total.begin() + (runs > 1 ? 1 : 0), total.end());
    std::printf("RESULT %s %.3f %.3f %.3f %.3f %d\n", qPrintable(kind), first, median(rest), median(restTotal), loadMs,
                clientLibraryLoaded() ? 1 : 0);
    return 0;
}

// Shows one dialog and waits for the user to close it.
int runInteractive(const QString& kind, const QString& libraryPath)
{
    int argc = 1;
    char arg0[] = "bench_startup";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    if (kind == QLatin1String("vantrel")) {
        QLibrary library(libraryPath);
        double loadMs = 0;
        ShowDlgFn showDlg = loadShowDlg(library, &loadMs);
        std::printf("ShowDlg returned %d\n", showDlg());
    } else {
        std::printf("dialog returned %d\n", showBareDialog());
    }
    std::fflush(stdout);
    return 0;
}

struct Series {
    QString kind;
    QString definitions; // "sample" or "missing"
    QString label;
    double first = 0, median = 0, returned = 0, load = 0;
    bool fbclient = false;
};

// Definitions files for a small sample database, and a second settings folder whose override
// names files that do not exist: the dialog must not care until the user acts.
struct Settings {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vantrel-startup-XXXXXX")};
    QString sampleConfig;
    QString missingConfig;
};

void writeOverride(const QString& configDir, const QString& connections, const QString& drivers)
{
    QDir().mkpath(configDir + QStringLiteral("/Vantrel"));
    QFile f(configDir + QStringLiteral("/Vantrel/Connections.conf"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        die(QStringLiteral("cannot write ") + f.fileName());
    f.write("[General]\nConnection Registry File=" + connections.toUtf8() + "\nDriver Registry File=" + drivers.toUtf8()
            + "\n");
}

void prepare(Settings& s)
{
    if (!s.dir.isValid())
        die(QStringLiteral("no temporary folder"));
#if defined(Q_OS_WIN)
    // No Firebird tools to make the sample with: every series runs without definitions files
    // (the dialog reads them only when the user acts).
    return;
#endif
    const QString root = s.dir.path();
    QDir(root).mkpath(QStringLiteral("lock"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(root + QStringLiteral("/lock")));
    const QString source = QStringLiteral(VANTREL_SOURCE_DIR);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"), {source + QStringLiteral("/sampledb/make-sample.sh"), root + QStringLiteral("/sample.fdb")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        die(QStringLiteral("make-sample.sh failed"));
    p.start(QStringLiteral("bash"), {source + QStringLiteral("/sampledb/write-definitions.sh"), root, root + QStringLiteral("/sample.fdb"),
                                     QStringLiteral(VANTREL_BINARY_DIR "/sqldrivers")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        die(QStringLiteral("write-definitions.sh failed"));
    s.sampleConfig = root + QStringLiteral("/config-sample");
    writeOverride(s.sampleConfig, root + QStringLiteral("/dbxconnections.ini"), root + QStringLiteral("/dbxdrivers.ini"));
    s.missingConfig = root + QStringLiteral("/config-missing");
    writeOverride(s.missingConfig, root + QStringLiteral("/none/dbxconnections.ini"), root + QStringLiteral("/none/dbxdrivers.ini"));
}

bool runSeries(Series& s, const Settings& settings, int runs, const QString& library, const QString& self)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!settings.sampleConfig.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   s.definitions == QLatin1String("sample") ? settings.sampleConfig : settings.missingConfig);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, {QStringLiteral("--child"), s.kind, QStringLiteral("--runs"), QString::number(runs), QStringLiteral("--library"), library});
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_startup: series %s failed\n", qPrintable(s.label));
        return false;
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() == 7 && f[0] == "RESULT") {
            s.first = f[2].toDouble();
            s.median = f[3].toDouble();
            s.returned = f[4].toDouble();
            s.load = f[5].toDouble();
            s.fbclient = f[6] == "1";
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = DefaultRuns;
    QString child;
    QString interactive;
    QString library = defaultLibrary();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--runs" && hasValue)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--child" && hasValue)
            child = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--interactive" && hasValue)
            interactive = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--library" && hasValue)
            library = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: bench_startup [--runs N] [--library PATH] | --child vantrel|bare|warm | --interactive vantrel|bare\n");
            return 2;
        }
    }
    bench::quietQtNoise();
    if (!child.isEmpty())
        return runChild(child, runs, library);
    if (!interactive.isEmpty())
        return runInteractive(interactive, library);

    QCoreApplication app(argc, argv);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string where = platform && *platform ? platform : (std::getenv("DISPLAY") ? "xcb" : "(default)");
    Settings settings;
    prepare(settings);

    std::vector<Series> series = {
        {QStringLiteral("bare"), QStringLiteral("sample"), QStringLiteral("bare QDialog"), 0, 0, 0, 0, false},
        {QStringLiteral("vantrel"), QStringLiteral("sample"), QStringLiteral("ShowDlg, sample database"), 0, 0, 0, 0, false},
        {QStringLiteral("vantrel"), QStringLiteral("missing"), QStringLiteral("ShowDlg, no definitions files"), 0, 0, 0, 0, false},
        {QStringLiteral("warm"), QStringLiteral("sample"), QStringLiteral("ShowDlg after a bare QDialog"), 0, 0, 0, 0, false},
    };
    const QString self = QCoreApplication::applicationFilePath();
    bool ok = true;
    for (Series& s : series)
        ok = runSeries(s, settings, runs, library, self) && ok;

    std::printf("\nstartup: call to first paint, platform %s, %d calls per process (first call apart, median of the rest)\n",
                where.c_str(), runs);
    std::printf("%-32s %10s %10s %14s %10s %10s\n", "", "first ms", "median ms", "call..return", "dlopen ms", "fbclient");
    for (const Series& s : series)
        std::printf("%-32s %10.2f %10.2f %14.2f %10s %10s\n", qPrintable(s.label), s.first, s.median, s.returned,
                    s.kind != QLatin1String("bare") ? qPrintable(QString::number(s.load, 'f', 2)) : "-",
                    s.fbclient ? "loaded" : "no");
    const Series& bare = series[0];
    const Series& ours = series[1];
    if (bare.median > 0)
        std::printf("ShowDlg / bare QDialog: first %.2fx, median %.2fx (+%.2f ms)\n", ours.first / bare.first,
                    ours.median / bare.median, ours.median - bare.median);
    std::printf("call..return: from the call to ShowDlg (or exec) returning, window closed at its first paint\n");
    std::printf("fbclient: whether the Firebird client library was in the process afterwards (no = no attach)\n");
    return ok ? 0 : 1;
}
