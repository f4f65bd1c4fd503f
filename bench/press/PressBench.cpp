// bench_press: one press of the analysis form's query button over 1,000,000 ACC_MAST rows (2,000
// accounts x 10 years), with and without the index on (ACC_NO, YY, MM) (and 100,000 rows without it,
// to show the growth), embedded and through a private server on 127.0.0.1, through each driver
// (QIBASE, VANTRELFB). Beside it, in the same run and interleaved round by round:
//   data:   the same twelve statements through the form's own ClientDataSet1 (the press without
//           its grid and chart work)
//   ui:     the press's grid and chart work on its own: the twelve edit/post of CDS_TMP and
//           Series1 adds under the wait cursor, then the repaint that follows
//   qt:     a plain Qt SQL loop: one QSqlQuery prepared once, executed twelve times with bound
//           YY/MM/ACC_NO, first column read (same driver as the press)
//   floor:  the client library's OO API directly: one transaction, the statement prepared once per
//           press, executed twelve times with a message buffer, the sum read (what no press can beat)
// and, with the index, two ways that show where the time goes: the Qt loop reading record() after
// each execution as the data layer does, and the OO loop with the markers left at the columns' types.
// Every way runs the same statement text unless said. A press and the data loop end with
// processEvents(): the prepared statement is released when control returns to the event loop, and
// that belongs to their cost (as the repaint does to the press's).
//
// Then, per case: the chart's paint alone (rendered into an image, unchanged and after twelve new
// bars), which widgets one press repaints, and, without the index (a month takes seconds), when the
// first month shows and how soon Esc ends the press.
//
// Usage: bench_press [--rounds N] [--noindex-rounds N] [--no-server] [--no-noindex]
//                    [--year YYYY] [--account CODE] [--server-dir DIR]
// The data is generated afresh in a temporary folder. Prints medians and ratios; no pass or fail.
// --server-dir: the server running in DIR (tests/server/fbserver.sh start DIR) instead of one of its
// own. The Windows build runs under Wine through bench/press/run-windows.sh, which starts that
// server: the server place and the project's driver only (no engine in Windows' client, no Qt
// driver for Firebird in the Windows build).

#include "analysis/FrmVantrel.h"
#include "bench/common/BenchSupport.h"
#include "controls/zebdbgrid.h"
#include "data/DataModPub.h"
#include "data/Statements.h"
#include "fbdriver/FbRef.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/app/ErrorBox.h"
#include "toolkit/app/WaitCursor.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/Format.h"
#include "toolkit/db/SqlConnection.h"
#include "toolkit/db/SqlDataSet.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLibrary>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <firebird/Interface.h>

#if defined(Q_OS_WIN)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::median;

using Clock = std::chrono::steady_clock;

const char* const Months[12] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "bench_press: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::_Exit(1);
}

void note(const QString& what)
{
    std::fprintf(stderr, "bench_press: %s\n", qPrintable(what));
}

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void errorBoxHook(QWidget*, const QString& message)
{
    die(QStringLiteral("the press failed: ") + message);
}

// The month statement as the client library takes it: positional markers.
QByteArray positionalMonthSql()
{
    QString sql = statements::monthTotal();
    for (const char* name : {":YY", ":MM", ":ACC_NO"})
        sql.replace(QLatin1String(name), QStringLiteral("?"));
    return sql.toUtf8();
}

// The same with the markers compared as they are (they take the columns' types): what the casts to
// varchar cost.
QByteArray bareMonthSql()
{
    return QByteArrayLiteral("select sum(R_AMOUNT) from ACC_MAST where YY = ? and MM = ? and ACC_NO = ? group by MM");
}

// The twelve statements on the client library's OO API, as directly as it goes.
class PlainClient {
public:
    explicit PlainClient(Firebird::IMaster* master) : m_master(master), m_status(master->getStatus()), m_st(m_status) {}

    ~PlainClient()
    {
        if (m_attachment) {
            m_attachment->detach(&m_st);
            if (!(m_st.getState() & Firebird::IStatus::STATE_ERRORS))
                m_attachment.closed();
        }
        m_status->dispose();
    }

    void attach(const QString& database, const QString& user, const QString& password)
    {
        std::string dpb(1, char(isc_dpb_version1));
        const auto add = [&](int tag, const QByteArray& v) {
            dpb += char(tag);
            dpb += char(v.size());
            dpb.append(v.constData(), std::size_t(v.size()));
        };
        add(isc_dpb_user_name, user.toUtf8());
        add(isc_dpb_password, password.toUtf8());
        add(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
        const FbRef<Firebird::IProvider> provider(m_master->getDispatcher());
        m_attachment.reset(provider->attachDatabase(&m_st, database.toUtf8().constData(), unsigned(dpb.size()),
                                                    reinterpret_cast<const unsigned char*>(dpb.data())));
        check("attach");
    }

    // One press's worth: the twelve totals.
    std::vector<double> months(const QByteArray& sql, const QByteArray& year, const QByteArray& account)
    {
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                            isc_tpb_wait};
        Firebird::ITransaction* t = m_attachment->startTransaction(&m_st, sizeof tpb, tpb);
        check("start");
        Firebird::IStatement* s =
            m_attachment->prepare(&m_st, t, 0, sql.constData(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        check("prepare");
        const FbRef<Firebird::IMessageMetadata> in(s->getInputMetadata(&m_st));
        const FbRef<Firebird::IMessageMetadata> out(s->getOutputMetadata(&m_st));
        check("metadata");
        std::vector<unsigned char> inBuffer(in->getMessageLength(&m_st));
        std::vector<unsigned char> outBuffer(out->getMessageLength(&m_st));
        const unsigned type = out->getType(&m_st, 0) & ~1u;
        const int scale = out->getScale(&m_st, 0);
        const unsigned offset = out->getOffset(&m_st, 0);
        const unsigned nullOffset = out->getNullOffset(&m_st, 0);
        std::vector<double> totals;
        for (const char* month : Months) {
            setText(in.get(), inBuffer.data(), 0, year);
            setText(in.get(), inBuffer.data(), 1, QByteArray(month));
            setText(in.get(), inBuffer.data(), 2, account);
            Firebird::IResultSet* rs = s->openCursor(&m_st, t, in.get(), inBuffer.data(), out.get(), 0);
            check("open");
            double total = 0;
            if (rs->fetchNext(&m_st, outBuffer.data()) == Firebird::IStatus::RESULT_OK) {
                short null = 0;
                std::memcpy(&null, outBuffer.data() + nullOffset, sizeof null);
                if (!null)
                    total = read(outBuffer.data() + offset, type, scale);
            }
            check("fetch");
            rs->close(&m_st);
            check("close");
            totals.push_back(total);
        }
        s->free(&m_st);
        check("free");
        t->commit(&m_st);
        check("commit");
        return totals;
    }

private:
    static double read(const unsigned char* p, unsigned type, int scale)
    {
        double v = 0;
        if (type == SQL_INT64) {
            ISC_INT64 i = 0;
            std::memcpy(&i, p, sizeof i);
            v = double(i);
        } else if (type == SQL_LONG) {
            ISC_LONG i = 0;
            std::memcpy(&i, p, sizeof i);
            v = double(i);
        } else if (type == SQL_DOUBLE) {
            std::memcpy(&v, p, sizeof v);
            return v;
        } else {
            die(QStringLiteral("unexpected sum type %1").arg(type));
        }
        return v * std::pow(10.0, scale);
    }

    void setText(Firebird::IMessageMetadata* in, unsigned char* buffer, unsigned index, const QByteArray& text)
    {
        unsigned char* p = buffer + in->getOffset(&m_st, index);
        const unsigned length = in->getLength(&m_st, index);
        const unsigned type = in->getType(&m_st, index) & ~1u;
        if (unsigned(text.size()) > length)
            die(QStringLiteral("a value longer than its parameter"));
        if (type == SQL_VARYING) {
            const auto n = static_cast<unsigned short>(text.size());
            std::memcpy(p, &n, sizeof n);
            std::memcpy(p + sizeof n, text.constData(), n);
        } else if (type == SQL_TEXT) {
            std::memset(p, ' ', length);
            std::memcpy(p, text.constData(), std::size_t(text.size()));
        } else {
            die(QStringLiteral("unexpected parameter type %1").arg(type));
        }
        const short notNull = 0;
        std::memcpy(buffer + in->getNullOffset(&m_st, index), &notNull, sizeof notNull);
    }

    void check(const char* what)
    {
        if (m_st.getState() & Firebird::IStatus::STATE_ERRORS) {
            char text[1024];
            m_master->getUtilInterface()->formatStatus(text, sizeof text, &m_st);
            die(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(text)));
        }
    }

    Firebird::IMaster* m_master;
    Firebird::IStatus* m_status;
    Firebird::CheckStatusWrapper m_st;
    FbRef<Firebird::IAttachment> m_attachment;
};

// The same statements on a connection of Qt SQL's own.
// withRecord: the result's record is read after every execution, as the data layer reads it.
std::vector<double> plainQt(const QSqlDatabase& db, const QString& year, const QString& account, bool withRecord = false)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(statements::monthTotal()))
        die(q.lastError().text());
    std::vector<double> totals;
    for (const char* month : Months) {
        q.bindValue(QStringLiteral(":YY"), year);
        q.bindValue(QStringLiteral(":MM"), QString::fromLatin1(month));
        q.bindValue(QStringLiteral(":ACC_NO"), account);
        if (!q.exec())
            die(q.lastError().text());
        if (withRecord && q.record().count() != 1)
            die(QStringLiteral("unexpected columns"));
        totals.push_back(q.next() ? q.value(0).toDouble() : 0.0);
        if (q.lastError().isValid())
            die(q.lastError().text());
    }
    return totals;
}

// The few socket calls the proxy makes, on either system's sockets.
#if defined(Q_OS_WIN)
using Socket = SOCKET;
constexpr Socket NoSocket = INVALID_SOCKET;
constexpr int ShutWrite = SD_SEND;
int closeSocket(Socket s)
{
    return ::closesocket(s);
}
int pollSockets(pollfd* fds, std::size_t n, int ms)
{
    return ::WSAPoll(fds, ULONG(n), ms);
}
// Winsock is started before the first socket call, and ended as often.
struct SocketLibrary {
    SocketLibrary()
    {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
            die(QStringLiteral("Winsock did not start"));
    }
    ~SocketLibrary() { ::WSACleanup(); }
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;
};
#else
using Socket = int;
constexpr Socket NoSocket = -1;
constexpr int ShutWrite = SHUT_WR;
int closeSocket(Socket s)
{
    return ::close(s);
}
int pollSockets(pollfd* fds, std::size_t n, int ms)
{
    return ::poll(fds, n, ms);
}
struct SocketLibrary {};
#endif

// A TCP proxy on 127.0.0.1 in front of the server that counts round trips: the times an answer
// came back after the client had sent something since the last answer, which is what a client
// waits for once each (on a network with 20 ms of latency, 20 ms each).
class CountingProxy {
public:
    explicit CountingProxy(int targetPort) : m_target(targetPort)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (m_listen == NoSocket || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::listen(m_listen, 8) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            die(QStringLiteral("the counting proxy cannot listen"));
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~CountingProxy()
    {
        m_quit = true;
        m_thread.join();
        for (const Pair& p : m_pairs) {
            closeSocket(p.client);
            closeSocket(p.server);
        }
        closeSocket(m_listen);
    }
    int port() const { return m_port; }
    // Round trips since the last reset, once the traffic has settled.
    int roundTrips()
    {
        QThread::msleep(100);
        return m_trips.load();
    }
    void reset()
    {
        QThread::msleep(100);
        m_trips = 0;
    }

private:
    struct Pair {
        Socket client;
        Socket server;
        bool sentSinceAnswer;
    };

    void run()
    {
        char buffer[65536];
        while (!m_quit) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const Pair& p : m_pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (pollSockets(fds.data(), fds.size(), 50) <= 0)
                continue;
            // The pairs polled: one accepted now waits for the next poll.
            const std::size_t polled = m_pairs.size();
            if (fds[0].revents & POLLIN)
                accept();
            for (std::size_t i = 0; i < polled; ++i) {
                Pair& p = m_pairs[i];
                for (const bool fromClient : {true, false}) {
                    const pollfd& f = fds[1 + 2 * i + (fromClient ? 0 : 1)];
                    if (!(f.revents & (POLLIN | POLLHUP)))
                        continue;
                    auto got = ::recv(fromClient ? p.client : p.server, buffer, sizeof buffer, 0);
                    if (got <= 0) {
                        ::shutdown(fromClient ? p.server : p.client, ShutWrite);
                        continue;
                    }
                    if (fromClient) {
                        p.sentSinceAnswer = true;
                    } else if (p.sentSinceAnswer) {
                        p.sentSinceAnswer = false;
                        ++m_trips;
                    }
                    const Socket to = fromClient ? p.server : p.client;
                    for (decltype(got) done = 0; done < got;) {
                        const auto w = ::send(to, buffer + done, std::size_t(got - done), 0);
                        if (w <= 0)
                            break;
                        done += w;
                    }
                }
            }
        }
    }

    void accept()
    {
        const Socket client = ::accept(m_listen, nullptr, nullptr);
        if (client == NoSocket)
            return;
        const Socket server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(m_target));
        if (server == NoSocket || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            closeSocket(client);
            if (server != NoSocket)
                closeSocket(server);
            return;
        }
        m_pairs.push_back({client, server, false});
    }

    SocketLibrary m_sockets;
    int m_target;
    Socket m_listen = NoSocket;
    int m_port = 0;
    std::vector<Pair> m_pairs;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_trips{0};
    std::thread m_thread;
};

struct Place {
    QString label; // "embedded" or "server"
    QString database;
    QString user;
    QString password;
    int port = 0; // the server's
    QString path; // the database file, on the server
};

struct Case {
    Place place;
    bool indexed = true;
    QString driver; // "QIBASE" or "VANTRELFB"
    int rounds = 0;
    int warmup = 0;
    // results, ms
    QString dataLabel; // "index", "no index"
    std::vector<double> press, data, ui, uiModel, uiPaint, qt, plain;
    std::vector<double> qtRecord, plainBare; // where the time goes
    QString driverClass;
    int preparesPerPress = 0;
    int paintsPerPress = 0;
    std::vector<double> chartPaint, chartNew; // the chart's paint alone: unchanged, after twelve new bars
    QString paintedWidgets;                   // what one press repainted
    std::vector<double> firstShown;           // click to the first chart paint showing the press's data
    double stopMs = 0;                        // Esc at the first month shown: click to the press's end
    int stopMonths = 0;                       // bars left by that press
    int pressTrips = -1;                      // round trips to the server: one press, the floor's
    int floorTrips = -1;
};

// Counts paints of the grid and the chart (to show the press's repaint happens inside it), and
// notes when the chart first painted since the clock was armed.
class PaintCounter : public QObject {
public:
    PaintCounter(QObject* parent, QWidget* grid, QWidget* chart) : QObject(parent), m_grid(grid), m_chart(chart) {}
    int count = 0;
    bool armed = false;
    Clock::time_point firstChartPaint;
    std::function<void()> onFirstChartPaint;
    // Whether the chart has the press's data: its paints before that (the press clears it first)
    // show nothing of the press.
    std::function<bool()> chartHasData;

    void arm()
    {
        armed = true;
        firstChartPaint = Clock::time_point();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && (watched == m_grid || watched == m_chart)) {
            ++count;
            if (watched == m_chart && armed && (!chartHasData || chartHasData())) {
                armed = false;
                firstChartPaint = Clock::now();
                if (onFirstChartPaint)
                    onFirstChartPaint();
            }
        }
        return false;
    }

private:
    QObject* m_grid;
    QObject* m_chart;
};

// Which widgets paint, how often and how long (the paint event's handling, children excluded),
// while it lives (the whole application; BenchApplication reports to it).
class PaintCensus {
public:
    PaintCensus() { s_active = this; }
    ~PaintCensus() { s_active = nullptr; }
    PaintCensus(const PaintCensus&) = delete;
    PaintCensus& operator=(const PaintCensus&) = delete;
    static PaintCensus* active() { return s_active; }
    QString text() const
    {
        QStringList parts;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            parts << (it.value() > 1 ? QStringLiteral("%1x%2").arg(it.key()).arg(it.value()) : it.key())
                         + QStringLiteral(" %1").arg(m_ms.value(it.key()), 0, 'f', 3);
        return QStringLiteral("%1 (ms): ").arg(m_counts.size()) + parts.join(QLatin1Char(' '));
    }
    void painted(QObject* watched, double ms)
    {
        QObject* named = watched;
        // A viewport is named after its view.
        while (named && named->objectName().isEmpty())
            named = named->parent();
        QString name = named ? named->objectName() : QString();
        if (named != watched)
            name += QLatin1Char('/') + QLatin1String(watched->metaObject()->className());
        ++m_counts[name];
        m_ms[name] += ms;
    }

private:
    static inline PaintCensus* s_active = nullptr;
    QMap<QString, int> m_counts;
    QMap<QString, double> m_ms;
};

// Times each widget's paint event for the census.
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        PaintCensus* census = PaintCensus::active();
        if (!census || event->type() != QEvent::Paint || !receiver->isWidgetType())
            return QApplication::notify(receiver, event);
        const Clock::time_point t0 = Clock::now();
        const bool r = QApplication::notify(receiver, event);
        census->painted(receiver, msSince(t0));
        return r;
    }
};

// The options SqlConnection hands each driver for these definitions.
QString connectOptions(const QString& driver)
{
    if (driver == QLatin1String("QIBASE"))
        return QStringLiteral("ISC_DPB_SQL_ROLE_NAME=RoleName");
    return QStringLiteral("VENDORLIB=%1;ROLE=RoleName;DIALECT=3;WAIT_ON_LOCKS=True;ISOLATION=ReadCommited")
        .arg(fixture::clientLibrary());
}

bool sameTotals(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 0.001)
            return false;
    return true;
}

QString totalsText(const std::vector<double>& v)
{
    QStringList parts;
    for (double d : v)
        parts << QString::number(d, 'f', 2);
    return parts.join(QLatin1Char(' '));
}

// The press's statements through the same data layer, nothing shown; *totals gets what they gave.
double timeData(TFormVantrel* form, std::vector<double>* totals)
{
    const Clock::time_point t0 = Clock::now();
    std::vector<double> read;
    for (const char* month : Months) {
        toolkit::ClientDataSet* cds = form->ClientDataSet1;
        cds->close();
        cds->setCommandText(statements::monthTotal());
        cds->params().setString(QStringLiteral("YY"), form->bsSkinEdit1->text());
        cds->params().setString(QStringLiteral("MM"), QString::fromLatin1(month));
        cds->params().setString(QStringLiteral("ACC_NO"), form->Ed_AccNo->text());
        cds->open();
        const QString text = cds->isEmpty() ? QString() : cds->field(0)->asString();
        read.push_back(toolkit::strToFloatDef(text, 0.0));
    }
    QCoreApplication::processEvents();
    const double ms = msSince(t0);
    *totals = read;
    return ms;
}

// The press's grid and chart work, on the totals the statements gave: the model's part and the
// paint's.
double timeUi(TFormVantrel* form, const std::vector<double>& lastTotals, double* modelMs, double* paintMs)
{
    const std::vector<double> totals = lastTotals;
    const Clock::time_point t0 = Clock::now();
    {
        const toolkit::WaitCursor wait;
        form->Series1->clear();
        form->CDS_TMP->first();
        for (std::size_t i = 0; !form->CDS_TMP->eof(); ++i) {
            const double total = totals.at(i);
            form->CDS_TMP->edit();
            form->CDS_TMP->fieldByName(QStringLiteral("RAMT"))->setAsFloat(total);
            form->CDS_TMP->post();
            form->Series1->add(total, form->CDS_TMP->fieldByName(QStringLiteral("MM"))->asString() + QStringLiteral("月"),
                               total > 0 ? toolkit::colors::Blue : toolkit::colors::Red);
            form->CDS_TMP->next();
        }
    }
    const Clock::time_point t1 = Clock::now();
    QCoreApplication::processEvents();
    const Clock::time_point t2 = Clock::now();
    *modelMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    *paintMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
    return *modelMs + *paintMs;
}

// A way that reads the totals by itself: timed, and checked against the press's (expected).
std::function<double()> checkedWay(std::function<std::vector<double>()> read, const std::vector<double>& expected,
                                   const QString& who)
{
    return [read = std::move(read), &expected, who] {
        const Clock::time_point t0 = Clock::now();
        const std::vector<double> totals = read();
        const double ms = msSince(t0);
        if (!sameTotals(totals, expected))
            die(who + QStringLiteral("'s totals differ: ") + totalsText(totals) + QStringLiteral(" / ") + totalsText(expected));
        return ms;
    };
}

// The definitions files for the case's database and driver, in a folder of their own.
void useDefinitions(const Case& c, int serial)
{
    const QString defs = fixture::tempRoot() + QStringLiteral("/defs-%1").arg(serial);
    QDir().mkpath(defs);
    fixture::setDefinitionsOverride(
        fixture::writeIni(defs + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"),
                          fixture::connectionLines(c.place.database, c.place.user, c.place.password)),
        fixture::writeIni(defs + QStringLiteral("/dbxdrivers.ini"), QStringLiteral("Interbase"), fixture::driverLines(c.driver)));
}

// One way of getting the totals, timed, and where its times go.
struct Way {
    const std::function<double()>* run;
    std::vector<double>* out;
};

// The ways in turn, a different one first each round, so that a slow spell does not fall on one
// way only. The grid and chart work's own two parts are kept beside its times.
void runRounds(Case& c, std::vector<Way>& ways, const double& uiModelMs, const double& uiPaintMs)
{
    const int n = int(ways.size());
    for (int round = 0; round < c.warmup + c.rounds; ++round) {
        for (int k = 0; k < n; ++k) {
            Way& w = ways[(round + k) % n];
            const double ms = (*w.run)();
            if (round >= c.warmup) {
                w.out->push_back(ms);
                if (w.out == &c.ui) {
                    c.uiModel.push_back(uiModelMs);
                    c.uiPaint.push_back(uiPaintMs);
                }
            }
        }
    }
}

// The chart's paint alone, into an image of its size: as it stands, and after the twelve bars of
// a press (clear, twelve adds, paint).
void timeChartPaint(Case& c, TFormVantrel* form, const std::vector<double>& totals)
{
    toolkit::Chart* chart = form->Chart1;
    const qreal dpr = chart->devicePixelRatioF();
    QImage image(chart->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    for (int i = 0; i < 205; ++i) {
        const Clock::time_point t0 = Clock::now();
        chart->render(&image);
        if (i >= 5)
            c.chartPaint.push_back(msSince(t0));
    }
    for (int i = 0; i < 205; ++i) {
        const Clock::time_point t0 = Clock::now();
        form->Series1->clear();
        for (std::size_t m = 0; m < 12; ++m) {
            const double total = totals.at(m);
            form->Series1->add(total, QString::fromLatin1(Months[m]) + QStringLiteral("月"),
                               total > 0 ? toolkit::colors::Blue : toolkit::colors::Red);
        }
        chart->render(&image);
        if (i >= 5)
            c.chartNew.push_back(msSince(t0));
    }
    QCoreApplication::processEvents();
}

// Without the index a month takes seconds: Esc as soon as the first month shows.
void timeStop(Case& c, TFormVantrel* form, PaintCounter* counter)
{
    form->bsSkinButton1->setFocus(Qt::MouseFocusReason);
    bool inside = false;
    counter->onFirstChartPaint = [&] {
        if (!inside)
            return; // the press is over already: nothing to stop
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form;
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    };
    const Clock::time_point t0 = Clock::now();
    counter->arm();
    inside = true;
    form->bsSkinButton1->click();
    inside = false;
    c.stopMs = msSince(t0);
    QCoreApplication::processEvents();
    c.stopMonths = form->Series1->count();
    counter->onFirstChartPaint = nullptr;
    counter->armed = false;
}

// One press and one floor through a proxy that counts the round trips they make to the server.
void countRoundTrips(Case& c, const std::function<double()>& press, Firebird::IMaster* master, const QString& year,
                     const QString& account, int serial)
{
    CountingProxy proxy(c.place.port);
    Case via = c;
    via.place.database = QStringLiteral("127.0.0.1/%1:%2").arg(proxy.port()).arg(c.place.path);
    useDefinitions(via, serial + 1000);
    TDataModPub counted;
    TDataModPub* const was = DataModPub;
    DataModPub = &counted;
    press(); // attaches
    proxy.reset();
    press();
    c.pressTrips = proxy.roundTrips();
    {
        PlainClient plain(master);
        plain.attach(via.place.database, c.place.user, c.place.password);
        const QByteArray sql = positionalMonthSql();
        plain.months(sql, year.toUtf8(), account.toUtf8());
        proxy.reset();
        plain.months(sql, year.toUtf8(), account.toUtf8());
        c.floorTrips = proxy.roundTrips();
    }
    DataModPub = was;
    useDefinitions(c, serial);
}

// Inside the dialog's exec(), as ShowDlg runs it.
void measureCase(Case& c, TFormVantrel* formPtr, Firebird::IMaster* master, const QString& year, const QString& account,
                 int serial)
{
    struct Borrowed {
        TFormVantrel* p;
        TFormVantrel* get() const { return p; }
        TFormVantrel* operator->() const { return p; }
    } form{formPtr};
    if (!QTest::qWaitForWindowActive(form.get()))
        die(QStringLiteral("the form did not become active"));
    form->bsSkinEdit1->setText(year);
    // The large data's codes are seven characters; the box would cut them to four.
    form->Ed_AccNo->setMaxLength(32767);
    form->Ed_AccNo->setText(account);
    auto* counter = new PaintCounter(form.get(), form->zebdbgrid1->viewport(), form->Chart1);
    counter->chartHasData = [f = form.get()] { return f->Series1->count() > 0; };
    const auto counterGone = qScopeGuard([counter] { delete counter; });
    form->zebdbgrid1->viewport()->installEventFilter(counter);
    form->Chart1->installEventFilter(counter);

    const QByteArray yearUtf8 = year.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();

    QSqlDatabase db = QSqlDatabase::addDatabase(c.driver, QStringLiteral("plain-%1").arg(serial));
    db.setDatabaseName(c.place.database);
    db.setConnectOptions(connectOptions(c.driver));
    if (!db.open(c.place.user, c.place.password))
        die(c.driver + QStringLiteral(": ") + db.lastError().text());
    PlainClient plain(master);
    plain.attach(c.place.database, c.place.user, c.place.password);

    const auto gridTotals = [&] {
        std::vector<double> v;
        for (int r = 0; r < 12; ++r)
            v.push_back(form->CDS_TMP->valueAt(r, 1).toDouble());
        return v;
    };

    std::vector<double> lastTotals;
    double uiModelMs = 0;
    double uiPaintMs = 0;
    Clock::time_point pressStart;
    // As a user's click reaches the button inside ShowDlg's exec(): the press and release through
    // the window, then the events that follow (the repaints).
    const std::function<double()> press = [&] {
        const Clock::time_point t0 = Clock::now();
        pressStart = t0;
        counter->arm();
        QTest::mouseClick(form->bsSkinButton1, Qt::LeftButton);
        QCoreApplication::processEvents();
        const double ms = msSince(t0);
        if (counter->firstChartPaint != Clock::time_point())
            c.firstShown.push_back(std::chrono::duration<double, std::milli>(counter->firstChartPaint - t0).count());
        counter->armed = false;
        return ms;
    };
    const std::function<double()> data = [&] { return timeData(form.get(), &lastTotals); };
    const std::function<double()> ui = [&] { return timeUi(form.get(), lastTotals, &uiModelMs, &uiPaintMs); };
    const std::function<double()> qt =
        checkedWay([&] { return plainQt(db, year, account); }, lastTotals, QStringLiteral("Qt SQL"));
    const std::function<double()> qtRecord =
        checkedWay([&] { return plainQt(db, year, account, true); }, lastTotals, QStringLiteral("Qt SQL (record)"));
    const std::function<double()> directBare = checkedWay([&] { return plain.months(bareMonthSql(), yearUtf8, accountUtf8); },
                                                          lastTotals, QStringLiteral("the client library (column types)"));
    const QByteArray monthSql = positionalMonthSql();
    const std::function<double()> direct = checkedWay([&] { return plain.months(monthSql, yearUtf8, accountUtf8); },
                                                      lastTotals, QStringLiteral("the client library"));

    // First a press and the data loop, checked against each other.
    press();
    data();
    if (!sameTotals(gridTotals(), lastTotals))
        die(QStringLiteral("the grid's totals differ from the data loop's"));
    c.driverClass = QString::fromLatin1(DataModPub->SQLConnection1->database().driver()->metaObject()->className());
    {
        const int prepares = form->SQLDataSet1->prepareCount();
        const int paints = counter->count;
        press();
        c.preparesPerPress = form->SQLDataSet1->prepareCount() - prepares;
        c.paintsPerPress = counter->count - paints;
        const PaintCensus census;
        press();
        c.paintedWidgets = census.text();
    }
    c.firstShown.clear();
    if (form->Series1->count() != 12)
        die(QStringLiteral("%1 bars after a press").arg(form->Series1->count()));

    std::vector<Way> ways{{&press, &c.press}, {&data, &c.data}, {&ui, &c.ui}, {&qt, &c.qt}, {&direct, &c.plain}};
    // Where the time goes: cheap to run with the index only.
    if (c.indexed) {
        ways.push_back({&qtRecord, &c.qtRecord});
        ways.push_back({&directBare, &c.plainBare});
    }
    runRounds(c, ways, uiModelMs, uiPaintMs);
    timeChartPaint(c, form.get(), lastTotals);
    if (!c.indexed)
        timeStop(c, form.get(), counter);
    if (c.place.port > 0 && c.indexed)
        countRoundTrips(c, press, master, year, account, serial);

    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("plain-%1").arg(serial));
}

void runCase(Case& c, Firebird::IMaster* master, const QString& year, const QString& account)
{
    static int serial = 0;
    ++serial;
    useDefinitions(c, serial);

    // As ShowDlg makes them: the form, then the module; then the form runs modally.
    auto form = std::make_unique<TFormVantrel>(nullptr);
    auto module = std::make_unique<TDataModPub>(nullptr);
    DataModPub = module.get();
    QTimer::singleShot(0, form.get(), [&] {
        measureCase(c, form.get(), master, year, account, serial);
        form->reject();
    });
    form->exec();
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    module.reset();
    DataModPub = nullptr;
}

// One of the project's bash scripts, paths as Linux names them (fixture::unixPath).
void runScript(const QStringList& args, int timeoutMs)
{
#if defined(Q_OS_WIN)
    // A Linux program under Wine: through the fixture (which waits 90 s at most), with the lock
    // folder as Linux names it (the process's own variable holds a Windows path).
    Q_UNUSED(timeoutMs)
    const QString lock = fixture::unixPath(fixture::tempRoot() + QStringLiteral("/lock"));
    const QStringList argv =
        QStringList{QStringLiteral("env"), QStringLiteral("FIREBIRD_LOCK=") + lock, QStringLiteral("bash")} + args;
    if (!fixture::unixCommand(argv))
        die(QStringLiteral("failed: ") + args.join(QLatin1Char(' ')));
#else
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"), args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die(QStringLiteral("failed: ") + args.join(QLatin1Char(' ')));
#endif
}

QString caseLabel(const Case& c)
{
    return c.place.label + QStringLiteral(", ") + c.dataLabel;
}

void report(const std::vector<Case>& cases)
{
    std::printf("\nquery button press inside the dialog's exec(), as ShowDlg shows it, medians in ms (press = mouse click + "
                "processEvents: statements, grid, chart, every repaint, statement release)\n");
    std::printf("%-24s %-9s %6s %9s %9s %8s %9s %9s %8s %10s %11s\n", "", "driver", "rounds", "press", "data", "ui",
                "qt loop", "floor", "press/qt", "press/floor", "press-data");
    for (const Case& c : cases) {
        const double press = median(c.press);
        const double data = median(c.data);
        const double qt = median(c.qt);
        const double plain = median(c.plain);
        std::printf("%-24s %-9s %6d %9.3f %9.3f %8.3f %9.3f %9.3f %8.2f %10.2f %11.3f\n", qPrintable(caseLabel(c)),
                    qPrintable(c.driver), c.rounds, press, data, median(c.ui), qt, plain, qt > 0 ? press / qt : 0.0,
                    plain > 0 ? press / plain : 0.0, press - data);
    }
    std::printf("\nspread (index): min / median / max of press and floor, ms\n");
    for (const Case& c : cases) {
        if (!c.indexed || c.press.empty() || c.plain.empty())
            continue;
        const auto [pmin, pmax] = std::minmax_element(c.press.begin(), c.press.end());
        const auto [fmin, fmax] = std::minmax_element(c.plain.begin(), c.plain.end());
        std::printf("%-24s %-9s press %7.3f %7.3f %7.3f   floor %7.3f %7.3f %7.3f\n", qPrintable(caseLabel(c)),
                    qPrintable(c.driver), *pmin, median(c.press), *pmax, *fmin, median(c.plain), *fmax);
    }
    std::printf("\nwhere the time goes (with the index), medians in ms\n");
    std::printf("%-24s %-9s %8s %8s %9s %9s %8s %9s %12s %11s %10s\n", "", "driver", "ui:model", "ui:paint", "qt+record",
                "floor,bare", "data/qt", "prepares", "paints/press", "chart:paint", "chart:new");
    for (const Case& c : cases) {
        const double qt = median(c.qt);
        if (!c.indexed)
            continue;
        std::printf("%-24s %-9s %8.3f %8.3f %9.3f %9.3f %8.2f %9d %12d %11.3f %10.3f   %s\n", qPrintable(caseLabel(c)),
                    qPrintable(c.driver), median(c.uiModel), median(c.uiPaint), median(c.qtRecord), median(c.plainBare),
                    qt > 0 ? median(c.data) / qt : 0.0, c.preparesPerPress, c.paintsPerPress, median(c.chartPaint),
                    median(c.chartNew), qPrintable(c.driverClass));
    }
    std::printf("\nround trips to the server (index), counted by a proxy on 127.0.0.1: one press, the floor's\n");
    for (const Case& c : cases)
        if (c.indexed && c.pressTrips >= 0)
            std::printf("%-24s %-9s press %3d   floor %3d   (at 20 ms a round trip: %d ms vs %d ms)\n",
                        qPrintable(caseLabel(c)), qPrintable(c.driver), c.pressTrips, c.floorTrips, c.pressTrips * 20,
                        c.floorTrips * 20);
    std::printf("\nwidgets one press repaints (index)\n");
    for (const Case& c : cases)
        if (c.indexed)
            std::printf("%-24s %-9s %s\n", qPrintable(caseLabel(c)), qPrintable(c.driver), qPrintable(c.paintedWidgets));
    std::printf("\nwithout the index: when the first month shows, and Esc as soon as it does\n");
    std::printf("%-24s %-9s %9s %12s %9s %7s\n", "", "driver", "press", "first shown", "stopped", "months");
    for (const Case& c : cases) {
        if (c.indexed)
            continue;
        std::printf("%-24s %-9s %9.0f %12.0f %9.0f %7d\n", qPrintable(caseLabel(c)), qPrintable(c.driver), median(c.press),
                    median(c.firstShown), c.stopMs, c.stopMonths);
    }
    std::printf(
        "\npress: what the user waits for; data: the press's twelve statements through ClientDataSet1 + processEvents;\n"
        "ui: wait cursor, CDS_TMP edit/post and Series1 adds (ui:model), then the repaint of grid and chart (ui:paint);\n"
        "qt loop: the same statement text through a plain QSqlQuery; floor: the client library's OO API, one\n"
        "transaction, the statement prepared once per press, executed twelve times, the sum read;\n"
        "press-data: the press beyond its statements, measured with the same statements through the same data layer;\n"
        "qt+record: the qt loop also reading QSqlQuery::record() after each execution, as the data layer does;\n"
        "floor,bare: the floor with the markers compared as they are (\"YY = ?\") instead of cast to varchar;\n"
        "prepares: statements prepared per press; paints/press: grid and chart paint events in one press;\n"
        "chart:paint: the chart rendered into an image, nothing changed; chart:new: Series1 cleared, twelve bars\n"
        "added and the chart rendered; first shown: click to the chart's first paint with a bar of the press;\n"
        "stopped: Esc sent at that paint, click to the end of the press, and the bars it left; last column: the\n"
        "driver class the press ran on.\n");
#if defined(Q_OS_WIN)
    std::printf("goals: none yet for the Windows library\n");
#else
    std::printf("goals (index): press/floor <= 2.5 embedded, <= 1.3 on the server\n");
#endif
}

} // namespace

struct Options {
    int rounds = 41;
    int noindexRounds = 3;
    bool server = true;
    bool noindex = true;
    QString year = QStringLiteral("2020");
    QString account = QStringLiteral("A000017");
    QString serverDir; // a server running there (fbserver.sh start DIR) instead of one of our own
};

// False after the usage line for arguments it does not know.
bool parseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--rounds" && more)
            o->rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--noindex-rounds" && more)
            o->noindexRounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-server")
            o->server = false;
        else if (a == "--no-noindex")
            o->noindex = false;
        else if (a == "--year" && more)
            o->year = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--account" && more)
            o->account = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--server-dir" && more)
            o->serverDir = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: bench_press [--rounds N] [--noindex-rounds N] [--no-server] [--no-noindex] "
                                 "[--year YYYY] [--account CODE] [--server-dir DIR]\n");
            return false;
        }
    }
#if defined(Q_OS_WIN)
    // Under Wine the server is bench/press/run-windows.sh's, which stops it however the program ends.
    if (o->serverDir.isEmpty() || !o->server) {
        std::fprintf(stderr, "bench_press: under Wine, name the running server's folder with --server-dir DIR "
                             "(bench/press/run-windows.sh does)\n");
        return false;
    }
#endif
    return true;
}

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, &options))
        return 2;
    const int rounds = options.rounds;
    const int noindexRounds = options.noindexRounds;
    const bool server = options.server;
    const bool noindex = options.noindex;
    const QString year = options.year;
    const QString account = options.account;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::quietQtNoise();
    fixture::initProcess();
    int qtArgc = 1;
    char arg0[] = "bench_press";
    char* qtArgv[] = {arg0, nullptr};
    BenchApplication app(qtArgc, qtArgv);
    fixture::initFonts();
    QCoreApplication::addLibraryPath(fixture::binaryDir());
    toolkit::setErrorBoxHook(&errorBoxHook);
#if defined(Q_OS_WIN)
    // Windows' client has no engine of its own, and the Windows build has no Qt driver for
    // Firebird: the project's driver on the server only.
    const std::vector<bool> remotes{true};
    const std::vector<const char*> drivers{"VANTRELFB"};
#else
    const std::vector<bool> remotes{false, true};
    const std::vector<const char*> drivers{"QIBASE", "VANTRELFB"};
#endif
    for (const char* d : drivers)
        if (!QSqlDatabase::isDriverAvailable(QLatin1String(d)))
            die(QStringLiteral("driver %1 not available").arg(QLatin1String(d)));

    const QString root = fixture::tempRoot();
    const QString source = fixture::sourceDir();
    const QString makeLarge = source + QStringLiteral("/sampledb/make-large.sh");
    struct Data {
        QString label;
        QString file;
        int rows;
        bool indexed;
    };
    std::vector<Data> data{{QStringLiteral("index"), root + QStringLiteral("/large-index.fdb"), 1000000, true}};
    if (noindex) {
        // Two sizes: the cost without the index grows with the table.
        data.push_back({QStringLiteral("no index"), root + QStringLiteral("/large-noindex.fdb"), 1000000, false});
        data.push_back({QStringLiteral("no index, 100k"), root + QStringLiteral("/small-noindex.fdb"), 100000, false});
    }
    for (const Data& d : data) {
        note(QStringLiteral("generating %1 (%2 rows)").arg(d.file).arg(d.rows));
        runScript({fixture::unixPath(makeLarge), fixture::unixPath(d.file), QString::number(d.rows), QStringLiteral("2000"),
                   QStringLiteral("10"), QStringLiteral("2000"), d.indexed ? QStringLiteral("index") : QStringLiteral("noindex")},
                  600000);
    }

    const bool ownServer = server && options.serverDir.isEmpty();
    const QString serverDir = ownServer ? root + QStringLiteral("/server") : options.serverDir;
    const QString serverScript = source + QStringLiteral("/tests/server/fbserver.sh");
    const auto onServer = [&](const Data& d) -> QString {
        return serverDir + QStringLiteral("/db/") + QFileInfo(d.file).fileName();
    };
    fixture::Server srv;
    if (server) {
        if (ownServer) {
            note(QStringLiteral("starting a private server"));
            runScript({serverScript, QStringLiteral("start"), serverDir}, 60000);
        }
        srv = fixture::serverIn(serverDir);
        if (!srv.available)
            die(QStringLiteral("the server in %1 gave no port or user").arg(serverDir));
        for (const Data& d : data)
            if (!QFile::copy(d.file, onServer(d)))
                die(QStringLiteral("cannot copy the data for the server"));
    }

    QLibrary client(fixture::clientLibrary());
    using MasterFunction = Firebird::IMaster* (*)();
    const auto entry = reinterpret_cast<MasterFunction>(client.resolve("fb_get_master_interface"));
    if (!entry)
        die(fixture::clientLibrary() + QStringLiteral(" not usable: ") + client.errorString());
    Firebird::IMaster* master = entry();

    std::vector<Case> cases;
    for (const bool remote : remotes) {
        if (remote && !server)
            continue;
        for (const Data& d : data) {
            for (const char* driver : drivers) {
                Case c;
                c.indexed = d.indexed;
                c.dataLabel = d.label;
                c.driver = QLatin1String(driver);
                c.rounds = d.indexed ? rounds : noindexRounds;
                c.warmup = d.indexed ? 5 : 1;
                // The server is a Linux program: it opens the file by its Linux path.
                if (remote)
                    c.place = {QStringLiteral("server"), srv.databaseName(fixture::unixPath(onServer(d))), srv.user,
                               srv.password, srv.port, fixture::unixPath(onServer(d))};
                else
                    c.place = {QStringLiteral("embedded"), d.file, QStringLiteral("SYSDBA"), QStringLiteral("embedded"), 0, d.file};
                note(caseLabel(c) + QStringLiteral(", ") + c.driver);
                runCase(c, master, year, account);
                cases.push_back(std::move(c));
            }
        }
    }

    std::printf("machine: %d cores; year %s, account %s; ACC_MAST over 2,000 accounts x 10 years, 1,000,000 rows "
                "unless said\n",
                QThread::idealThreadCount(), qPrintable(year), qPrintable(account));
#if defined(Q_OS_WIN)
    std::printf("the Windows library (%s) under Wine, client %s, against the Linux server on 127.0.0.1\n",
                qPrintable(QSysInfo::buildCpuArchitecture()),
                qPrintable(QFileInfo(fixture::clientLibrary()).fileName()));
#endif
    report(cases);
    std::fflush(stdout);

    if (ownServer) {
        runScript({serverScript, QStringLiteral("stop"), serverDir}, 60000);
    } else if (server) {
        // Someone else's server: our copies go, the server stays.
        for (const Data& d : data)
            QFile::remove(onServer(d));
    }
    return 0;
}
