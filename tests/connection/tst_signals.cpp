// The host's signal handling survives the first attach of the process (Firebird's client takes
// SIGINT and SIGTERM when it starts): a suite of its own, so that its attach is the first.
#include <QApplication>
#include <QTest>

#include "data/DataModPub.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/data/SqlConnection.h"
#include "toolkit/data/SqlQuery.h"

#if defined(Q_OS_UNIX)
#include <signal.h>
#endif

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

};

FIXTURE_TEST_MAIN(TestSignals)
#include "tst_signals.moc"
