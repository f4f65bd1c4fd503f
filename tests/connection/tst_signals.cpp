// The host's signal handling survives the first attach of the process (Firebird's client takes
// SIGINT and SIGTERM when it starts): a suite of its own, so that its attach is the first. And it
// is the host's while that attach waits, too: a host whose first attach waits on a server that
// does not answer is sent the signal (in a process of its own, attach-host).
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "data/DataModPub.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/db/SqlConnection.h"
#include "toolkit/db/SqlQuery.h"

#if defined(Q_OS_UNIX)
#include <signal.h>
#endif

using fixture::Lines;
using fixture::TestDatabase;

namespace {
QStringList column(toolkit::SqlConnection* c, const QString& sql)
{
    toolkit::SqlQuery q;
    q.setConnection(c);
    q.setSql(sql);
    q.open();
    return {q.field(0)->asString()};
}
} // namespace

class TestSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void attachingLeavesTheHostsSignalsAlone()
    {
#if defined(Q_OS_UNIX)
        // The host's choices: SIGINT ignored, SIGTERM its own handler.
        struct sigaction ignore {}, own {}, oldInt {}, oldTerm {}, nowInt {}, nowTerm {};
        ignore.sa_handler = SIG_IGN;
        own.sa_handler = [](int) {};
        sigaction(SIGINT, &ignore, &oldInt);
        sigaction(SIGTERM, &own, &oldTerm);
        {
            auto db = TestDatabase::sample(QStringLiteral("conn-signals"));
            QVERIFY(db);
            fixture::useDatabase(*db);
            TDataModPub module;
            QCOMPARE(column(module.SQLConnection1, QStringLiteral("select count(*) from ACC_KIND")), QStringList{QStringLiteral("48")});
            module.SQLConnection1->reconnect();
            sigaction(SIGINT, nullptr, &nowInt);
            sigaction(SIGTERM, nullptr, &nowTerm);
        }
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
        QVERIFY(nowInt.sa_handler == SIG_IGN);
        QVERIFY(nowTerm.sa_handler == own.sa_handler);
#else
        QSKIP("POSIX signals only");
#endif
    }

    void aSignalWhileTheFirstAttachWaits_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("host"); // attach-host's way with the signals
#if defined(Q_OS_UNIX)
        QTest::newRow("SIGTERM, left as it was: the process ends") << SIGTERM << "default";
        QTest::newRow("SIGINT, left as it was: the process ends") << SIGINT << "default";
        QTest::newRow("SIGTERM, the host's handler runs") << SIGTERM << "handler";
        QTest::newRow("SIGINT, the host's handler runs") << SIGINT << "handler";
#endif
    }

    void aSignalWhileTheFirstAttachWaits()
    {
#if defined(Q_OS_UNIX)
        QFETCH(int, signal);
        QFETCH(QString, host);
        // A server that accepts and never answers: the attach waits (up to its bound, a minute).
        QProcess server;
        server.setProgram(qEnvironmentVariable("VANTREL_FAKESERVER"));
        server.setArguments({QStringLiteral("silent")});
        server.start();
        QVERIFY(server.waitForStarted() && server.waitForReadyRead(10000));
        const int port = server.readLine().trimmed().mid(5).toInt();
        QVERIFY(port > 0);
        auto db = TestDatabase::create(QStringLiteral("signals-%1-%2").arg(signal).arg(host));
        QVERIFY(db);
        const QString dir = fixture::useDatabase(*db);
        Lines lines = db->connectionLines();
        for (auto& l : lines)
            if (l.first == QLatin1String("Database"))
                l.second = QStringLiteral("127.0.0.1/%1:/never/answered.fdb").arg(port);
        lines.append({QStringLiteral("ConnectTimeout"), QStringLiteral("60")});
        fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"), lines);

        QProcess child;
        child.setProgram(qEnvironmentVariable("VANTREL_ATTACH_HOST"));
        child.setArguments({host});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(10000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("attaching"));
        // In the attach: the server has the connection.
        QByteArray seen;
        for (int i = 0; i < 100 && !seen.contains("accepted"); ++i)
            if (server.waitForReadyRead(100))
                seen += server.readAll();
        QVERIFY(seen.contains("accepted"));
        QTest::qWait(300);
        QCOMPARE(child.state(), QProcess::Running);

        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(child.processId()), signal);
        QVERIFY2(child.waitForFinished(1000), "the host lives on after the signal");
        const qint64 ms = clock.elapsed();
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
        if (host == QLatin1String("default")) {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            QCOMPARE(child.exitCode(), signal);
        } else {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 40 + signal);
        }
        server.closeWriteChannel();
        QVERIFY(server.waitForFinished(5000));
#else
        QSKIP("POSIX signals only");
#endif
    }
};

FIXTURE_TEST_MAIN_WITH(QGuiApplication, TestSignals)
#include "tst_signals.moc"
