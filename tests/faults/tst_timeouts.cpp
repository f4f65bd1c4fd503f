// A server that does not answer, met through the dialog: every wait ends within its bound with an
// error box that says so, the dialog stays usable, the next press tries again, and no thread or
// descriptor is left behind. The servers are a small program of the test's own on 127.0.0.1
// (tests/connection/fakeserver.cpp), alone or in front of the real throwaway server.
#include <QApplication>
#include <QTest>

#include "data/DataModPub.h"
#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Fixture.h"

#include "toolkit/chart/BarSeries.h"
#include "toolkit/db/SqlConnection.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinStdLabel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <thread>


#if defined(Q_OS_WIN)
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using fixture::Lines;
using fixture::TestDatabase;

namespace {

// The process's threads and open descriptors, with what they are.
QString resources()
{
#if defined(Q_OS_WIN)
    // Windows names neither: their numbers.
    int threads = 0;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId())
            ++threads;
    ::CloseHandle(snapshot);
    // Of the handles, the sockets: Windows and Wine keep other handles of their own for a while.
    int sockets = 0;
    for (const quintptr h : fixture::ownHandles(1 << 13)) {
        const SOCKET s = h;
        int type = 0;
        int length = int(sizeof type);
        if (::getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0)
            ++sockets;
    }
    return QStringLiteral("threads %1, sockets %2").arg(threads).arg(sockets);
#else
    QStringList threads;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& t : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(t));
        const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : t;
        // Qt's own pools (image conversions for painting) come and go by themselves.
        if (name != QLatin1String("Thread (pooled)"))
            threads << name;
    }
    threads.sort();
    QStringList files;
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& fd : fds) {
        const QString target = QFile::symLinkTarget(fd.filePath()).section(QLatin1Char('/'), -1);
        // (Each thread of those pools has an event queue with a descriptor of its own.)
        if (target != QLatin1String("anon_inode:[eventfd]"))
            files << target;
    }
    files.sort();
    return QStringLiteral("threads %1 (%2), descriptors %3 (%4)")
        .arg(threads.size())
        .arg(threads.join(QLatin1Char(' ')))
        .arg(files.size())
        .arg(files.join(QLatin1Char(' ')));
#endif
}

// A misbehaving server (see fakeserver.cpp), ended with the test case.
class FakeServer {
public:
    explicit FakeServer(const QStringList& args)
    {
        m_process.setProgram(qEnvironmentVariable("VANTREL_FAKESERVER"));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(10000))
            return;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("port "))
            m_port = line.mid(5).toInt();
    }
    ~FakeServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    int port() const { return m_port; }
    // How many connections it took.
    int accepted()
    {
        m_process.waitForReadyRead(50);
        m_seen += m_process.readAll().count("accepted");
        return m_seen;
    }
    // "stall": no answer passes any more; "release": they all pass again.
    void command(const char* line)
    {
        m_process.write(QByteArray(line) + '\n');
        m_process.waitForBytesWritten(5000);
    }

private:
    QProcess m_process;
    int m_port = 0;
    int m_seen = 0;
};

// A TCP connection of the test's own to 127.0.0.1:port, which nothing of the dialog's may touch.
class Bystander {
public:
    explicit Bystander(int port)
    {
#if defined(Q_OS_WIN)
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
#endif
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Bystander()
    {
#if defined(Q_OS_WIN)
        ::closesocket(m_socket);
        ::WSACleanup();
#else
        ::close(m_socket);
#endif
    }
    Bystander(const Bystander&) = delete;
    Bystander& operator=(const Bystander&) = delete;
    // Connected, and neither shut down nor closed since: a read would wait.
    bool alive() const
    {
        if (!m_connected)
            return false;
        char c = 0;
#if defined(Q_OS_WIN)
        u_long on = 1;
        ::ioctlsocket(m_socket, FIONBIO, &on);
        const int n = ::recv(m_socket, &c, 1, MSG_PEEK);
        const bool wouldWait = n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK;
#else
        const ssize_t n = ::recv(m_socket, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        const bool wouldWait = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
#endif
        return wouldWait;
    }

private:
#if defined(Q_OS_WIN)
    SOCKET m_socket;
#else
    int m_socket = -1;
#endif
    bool m_connected = false;
};

// What the process holds now is what it held before. On Windows: no more sockets than before; its
// threads are only counted, not named, and the system's pools (Wine's among them) start and end
// threads of their own meanwhile.
bool asBefore(const QString& now, const QString& baseline)
{
#if defined(Q_OS_WIN)
    static const QRegularExpression sockets(QStringLiteral("sockets (\\d+)"));
    return sockets.match(now).captured(1).toInt() <= sockets.match(baseline).captured(1).toInt();
#else
    return now == baseline;
#endif
}

// Nothing the client or the connection started is left once the threads that are ending have
// ended (the client's own threads end a moment after the detach).
bool nothingLeft(const QString& baseline)
{
    QString now;
    for (int waited = 0; waited <= 5000; waited += 250) {
        now = resources();
        if (asBefore(now, baseline))
            return true;
        QTest::qWait(250);
    }
    qWarning("left behind: %s\n  was %s", qPrintable(now), qPrintable(baseline));
    return false;
}

// A press, timed.
qint64 timedPress(TFormVantrel* form)
{
    QElapsedTimer clock;
    clock.start();
    harness::pressYearOfTotals(form);
    return clock.elapsed();
}

// Samples the override cursor afterMs into a call that the user-interface thread waits in, unless
// the call ended first: the wait lets events through, this timer's among them.
class CursorSample {
public:
    explicit CursorSample(int afterMs)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const QCursor* c = QGuiApplication::overrideCursor();
            m_shape = c ? int(c->shape()) : -1;
        });
        m_timer.start(afterMs);
    }
    // The cursor's shape, -1 for none, -2 when the call ended before the sample.
    int finish()
    {
        m_timer.stop();
        return m_shape;
    }

private:
    QTimer m_timer;
    int m_shape = -2;
};

} // namespace

class TestTimeouts : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    fixture::Server m_server;

    // Definitions that reach the database through 127.0.0.1:port, with extra connection lines.
    void useServerAt(int port, const Lines& extra)
    {
        const QString dir = fixture::useDatabase(*m_db);
        Lines lines = m_db->connectionLines();
        for (auto& l : lines)
            if (l.first == QLatin1String("Database"))
                l.second = QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(m_db->filePath());
        lines += extra;
        fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"), lines);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = fixture::server();
        QVERIFY(m_server.available);
        m_db = TestDatabase::create(QStringLiteral("timeouts"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(m_db);
        m_db->executeFile(fixture::sourceDir() + QStringLiteral("/sampledb/schema.sql"));
        harness::addYearOfTotals(*m_db);

        // What the process keeps once it has used the client library (its own threads, the
        // message file it reads errors from) is there before the cases count: one good and one
        // refused press.
        harness::ErrorBoxes errors;
        {
            fixture::useDatabase(*m_db);
            harness::Form form;
            timedPress(form.get());
            QCOMPARE(harness::gridAmounts(form.get()), harness::yearOfTotals());
        }
        {
            FakeServer closing({QStringLiteral("close")});
            useServerAt(closing.port(), {});
            harness::Form form;
            timedPress(form.get());
            QCOMPARE(errors.messages().size(), 1);
        }
    }

    void cleanup() { fixture::setDefinitionsOverride(QString(), QString()); }

    void aServerThatDoesNotAnswer_data()
    {
        QTest::addColumn<QStringList>("server");   // fakeserver's arguments; PORT: the real server's port
        QTest::addColumn<bool>("goodPressFirst");  // the server stops answering after a good press
        QTest::addColumn<bool>("answersAgain");    // it can be told to answer again
        QTest::newRow("accepts and never answers") << QStringList{"silent"} << false << false;
        QTest::newRow("connection attempt never answered") << QStringList{"full"} << false << false;
        QTest::newRow("a real server's first answer only") << QStringList{"proxy", "PORT", "1"} << false << true;
        QTest::newRow("a real server that stops answering after a good press")
            << QStringList{"proxy", "PORT", "-1"} << true << true;
    }

    void aServerThatDoesNotAnswer()
    {
        QFETCH(QStringList, server);
        QFETCH(bool, goodPressFirst);
        QFETCH(bool, answersAgain);
        constexpr int bound = 2;
        server.replaceInStrings(QStringLiteral("PORT"), QString::number(m_server.port));
        FakeServer fake(server);
        QVERIFY(fake.port() > 0);
        const QString baseline = resources();
        useServerAt(fake.port(), {{QStringLiteral("ConnectTimeout"), QString::number(bound)},
                                  {QStringLiteral("QueryTimeout"), QString::number(bound)}});
        // In the dialog's language, as its own texts.
        const QString expected = QStringLiteral("資料庫伺服器在 %1 秒內沒有回應").arg(bound);
        QCOMPARE(toolkit::SqlConnection::noAnswerMessage(bound), expected);

        harness::ErrorBoxes errors;
        {
            harness::Form form;
            if (goodPressFirst) {
                timedPress(form.get());
                QCOMPARE(errors.messages(), QStringList());
                QCOMPARE(harness::gridAmounts(form.get()), harness::yearOfTotals());
                fake.command("stall");
                QTest::qWait(100);
            }
            const QStringList before = harness::gridAmounts(form.get());
            // Twice: each press tries again and waits no longer than the bound.
            for (int attempt = 1; attempt <= 2; ++attempt) {
                errors.clear();
                const qint64 ms = timedPress(form.get());
                QVERIFY2(ms >= bound * 1000 - 100 && ms <= bound * 1000 + 2500, qPrintable(QString::number(ms)));
                QCOMPARE(errors.messages(), QStringList{expected});
                QVERIFY(form->isVisible());
                QCOMPARE(QApplication::overrideCursor(), nullptr);
                QCOMPARE(form->Series1->count(), 0);
                QCOMPARE(harness::gridAmounts(form.get()), before);
                QVERIFY(!form.module()->SQLConnection1->connected());
                QCoreApplication::processEvents();
                QVERIFY(nothingLeft(baseline));
            }
            QVERIFY(fake.accepted() >= (server[0] == QLatin1String("full") ? 0 : 2));
            if (answersAgain) {
                fake.command("release");
                QTest::qWait(100);
                errors.clear();
                timedPress(form.get());
                QCOMPARE(errors.messages(), QStringList());
                QCOMPARE(harness::gridAmounts(form.get()), harness::yearOfTotals());
                QCOMPARE(form->Series1->count(), 12);
            }
        }
        QCoreApplication::processEvents();
        QVERIFY(nothingLeft(baseline));
    }

    // The bound with nothing said about it: 15 s. Once, for the project's driver.
    void theDefaultBound()
    {
        if (qEnvironmentVariable("VANTREL_TEST_DRIVER") == QLatin1String("QIBASE"))
            QSKIP("the bound is the connection's, whichever the driver: measured once");
        FakeServer fake({QStringLiteral("silent")});
        QVERIFY(fake.port() > 0);
        const QString baseline = resources();
        useServerAt(fake.port(), {});
        harness::ErrorBoxes errors;
        {
            harness::Form form;
            const qint64 ms = timedPress(form.get());
            const int bound = toolkit::SqlConnection::DefaultConnectTimeout;
            QVERIFY2(ms >= bound * 1000 - 100 && ms <= bound * 1000 + 2500, qPrintable(QString::number(ms)));
            QCOMPARE(errors.messages(), QStringList{toolkit::SqlConnection::noAnswerMessage(bound)});
            QVERIFY(form->isVisible());
        }
        QCoreApplication::processEvents();
        QVERIFY(nothingLeft(baseline));
    }

    // When the bound ends an attach, it shuts down the connections that attach opened and no
    // other: not one to the same server opened before, not one to elsewhere opened meanwhile (by a
    // thread of the host's, say), not one to another port of the same machine.
    void anEndedAttachTouchesOnlyItsOwnConnection()
    {
        constexpr int bound = 2;
        FakeServer proxy({QStringLiteral("proxy"), QString::number(m_server.port), QStringLiteral("1")});
        FakeServer elsewhere({QStringLiteral("silent")});
        QVERIFY(proxy.port() > 0 && elsewhere.port() > 0);
        useServerAt(proxy.port(), {{QStringLiteral("ConnectTimeout"), QString::number(bound)}});
        const Bystander sameServerBefore(proxy.port());
        const Bystander otherPortBefore(m_server.port);
        std::unique_ptr<Bystander> meanwhile;
        std::thread host([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            meanwhile = std::make_unique<Bystander>(elsewhere.port());
        });
        harness::ErrorBoxes errors;
        {
            harness::Form form;
            const qint64 ms = timedPress(form.get());
            host.join();
            QVERIFY2(ms >= bound * 1000 - 100 && ms <= bound * 1000 + 2500, qPrintable(QString::number(ms)));
            QCOMPARE(errors.messages(), QStringList{toolkit::SqlConnection::noAnswerMessage(bound)});
        }
        QVERIFY(sameServerBefore.alive());
        QVERIFY(otherPortBefore.alive());
        QVERIFY(meanwhile && meanwhile->alive());
    }

    void aServerThatClosesAtOnce()
    {
        FakeServer fake({QStringLiteral("close")});
        QVERIFY(fake.port() > 0);
        const QString baseline = resources();
        useServerAt(fake.port(), {{QStringLiteral("ConnectTimeout"), QStringLiteral("2")}});
        harness::ErrorBoxes errors;
        {
            harness::Form form;
            for (int attempt = 1; attempt <= 2; ++attempt) {
                errors.clear();
                const qint64 ms = timedPress(form.get());
                QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
                QCOMPARE(errors.messages().size(), 1);
                // The server did answer, by closing: the client's words, not a time-out.
                QVERIFY2(!errors.messages()[0].isEmpty() && errors.messages()[0] != toolkit::SqlConnection::noAnswerMessage(2),
                         qPrintable(errors.messages()[0]));
                QVERIFY(form->isVisible());
                QCOMPARE(QApplication::overrideCursor(), nullptr);
                QCOMPARE(harness::gridAmounts(form.get()), harness::zeroMonths());
            }
            QCOMPARE(fake.accepted(), 2);
        }
        QCoreApplication::processEvents();
        QVERIFY(nothingLeft(baseline));
    }

    // An attach has no attachment to cancel: Esc ends it by shutting down the connection it
    // opened to its server, and closing the dialog does the same and ends the dialog, both at once.
    void escOrClosingEndsAnAttachThatWaits_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Esc") << false;
        QTest::newRow("exit button") << true;
    }

    void escOrClosingEndsAnAttachThatWaits()
    {
        QFETCH(bool, close);
        FakeServer fake({QStringLiteral("silent")});
        QVERIFY(fake.port() > 0);
        const QString baseline = resources();
        useServerAt(fake.port(), {{QStringLiteral("ConnectTimeout"), QStringLiteral("10")}});
        harness::ErrorBoxes errors;
        {
            harness::Form form;
            QSignalSpy finished(form.get(), &QDialog::finished);
            QElapsedTimer sinceKey;
            bool waited = false;
            QTimer::singleShot(1000, form.get(), [&] {
                waited = DataModPub->SQLConnection1->isWaiting();
                sinceKey.start();
                if (close) {
                    QTest::mouseClick(form->bsSkinButton2, Qt::LeftButton);
                } else {
                    QWidget* focus = QApplication::focusWidget();
                    QTest::keyClick(focus ? focus : form.get(), Qt::Key_Escape);
                }
            });
            harness::pressYearOfTotals(form.get());
            if (close)
                QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 1000);
            QVERIFY(waited);
            QVERIFY(sinceKey.isValid());
            const qint64 answered = sinceKey.elapsed();
            QVERIFY2(answered <= 100, qPrintable(QStringLiteral("answered after %1 ms").arg(answered)));
            QCOMPARE(errors.messages(), QStringList());
            QCOMPARE(QApplication::overrideCursor(), nullptr);
            QVERIFY(!form.module()->SQLConnection1->connected());
            QCOMPARE(form->isVisible(), !close);
            QCOMPARE(form->Series1->count(), 0);
            QCOMPARE(harness::gridAmounts(form.get()), harness::zeroMonths());
            if (!close)
                QCOMPARE(form->Lb_Progress->text(), QStringLiteral("查詢已停止：未讀取任何月份"));
        }
        QCoreApplication::processEvents();
        {
            const QString now = resources();
            QVERIFY2(asBefore(now, baseline), qPrintable(now + QStringLiteral("\n  was ") + baseline));
        }
    }

    // Any attach shows the wait cursor, also one the query button did not start: here the account
    // box's check, which looks the account's name up, on a server that does not answer.
    void theWaitCursorIsOnWhileAnAttachWaits()
    {
        FakeServer fake({QStringLiteral("silent")});
        QVERIFY(fake.port() > 0);
        useServerAt(fake.port(), {{QStringLiteral("ConnectTimeout"), QStringLiteral("2")}});
        harness::ErrorBoxes errors;
        harness::Form form;
        form->Ed_AccNo->setFocus();
        form->Ed_AccNo->setText(QStringLiteral("T301"));
        CursorSample sample(1000);
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Return);
        QCOMPARE(sample.finish(), int(Qt::WaitCursor));
        QCOMPARE(errors.messages(), QStringList{toolkit::SqlConnection::noAnswerMessage(2)});
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The server's delay after wrong passwords (8 s on every fourth attempt from one address) is
    // the server's; the wait cursor is on while it lasts. A server of the test's own: the delay
    // counts every suite's wrong passwords.
    void theWrongPasswordDelayShowsTheWaitCursor()
    {
        const QString dir = fixture::tempRoot() + QStringLiteral("/password-server");
        QVERIFY(fixture::serverCommand(QStringLiteral("start"), dir));
        const fixture::Server own = fixture::serverIn(dir);
        QVERIFY(own.available);
        {
            auto db = TestDatabase::createOn(own, QStringLiteral("password"));
            QVERIFY(db);
            const QString defs = fixture::useDatabase(*db);
            Lines lines = db->connectionLines();
            for (auto& l : lines)
                if (l.first == QLatin1String("Password"))
                    l.second = QStringLiteral("not-the-password");
            fixture::writeIni(defs + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"), lines);
            harness::ErrorBoxes errors;
            harness::Form form;
            qint64 longest = 0;
            int shapeDuringLongest = -2;
            for (int attempt = 1; attempt <= 4; ++attempt) {
                form->Ed_AccNo->setFocus();
                form->Ed_AccNo->setText(QStringLiteral("T301"));
                CursorSample sample(3000);
                QElapsedTimer clock;
                clock.start();
                QTest::keyClick(form->Ed_AccNo, Qt::Key_Return);
                const qint64 ms = clock.elapsed();
                const int shape = sample.finish();
                if (ms > longest) {
                    longest = ms;
                    shapeDuringLongest = shape;
                }
                QCOMPARE(QApplication::overrideCursor(), nullptr);
            }
            QCOMPARE(errors.messages().size(), 4);
            QVERIFY2(longest >= 7000, qPrintable(QString::number(longest)));
            QCOMPARE(shapeDuringLongest, int(Qt::WaitCursor));
        }
        fixture::serverCommand(QStringLiteral("stop"), dir);
    }
};

FIXTURE_TEST_MAIN(TestTimeouts)
#include "tst_timeouts.moc"
