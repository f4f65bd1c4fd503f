// The driver through a Firebird server: host and port, a wrong password, what another desk commits,
// that it cannot write, when its transactions end, and a server that goes away and comes back.

#include "tests/fbdriver/DriverTest.h"
#include "tests/fixture/Fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>


using drivertest::TestConnection;
using fixture::TestDatabase;

namespace {

// Codes lostConnection() accepts as a lost server. Any one of them passes, so the test does not
// depend on which one the break happens to produce.
const QStringList kLostCodes = {
    QStringLiteral("335544721"), QStringLiteral("335544726"), QStringLiteral("335544727"), QStringLiteral("335544741"),
    QStringLiteral("335544648"), QStringLiteral("335544856"), QStringLiteral("335544528"),
};

// The number a one-value SELECT printed through isql-fb.
qlonglong isqlNumber(const TestDatabase& db, const QString& sql)
{
    QString error;
    const QString out = db.run(sql, &error);
    // Anchored to the end of the trimmed output, so a heading or ruler above the number is
    // ignored: output ending in "=====", a line break and "2" gives 2.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(-?\\d+)\\s*$")).match(out.trimmed());
    // -1 means no number was found. The error text is dropped, so a failed query shows up as a
    // count of -1, which no real count can equal.
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot it is named after. Each test creates its own database, so none relies on what
// another left behind.
class TestFbDriverServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void hostAndPortSettings();
    void wrongPassword();
    void executedAgainSeesNewRows_data();
    void executedAgainSeesNewRows();
    void writesFail_data();
    void writesFail();
    void transactionsEndWithTheirRows();
    void lostConnection();
};

void TestFbDriverServer::initTestCase()
{
    // Must come before the availability check, which looks the driver up by its registered name.
    // If this slot fails, Qt Test runs none of the others.
    drivertest::registerDriver();
    QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("VANTRELFB")));
    QVERIFY2(fixture::server().available, "the throwaway Firebird server is not running");
}

void TestFbDriverServer::hostAndPortSettings()
{
    auto db = TestDatabase::create(QStringLiteral("hostport"), QStringLiteral("BIG_5"), TestDatabase::Where::Server);
    QVERIFY(db);
    db->execute(QStringLiteral("create table ACC_KIND (ACC_NO varchar(20), ACC_NAME varchar(25));\n"
                               "insert into ACC_KIND values ('4101', '銷貨收入');\n"
                               "insert into ACC_KIND values ('1101', '現金');\n"));
    const fixture::Server server = fixture::server();
    // As the connection settings have it: the role is the placeholder "RoleName".
    TestConnection connection(db->filePath(), QStringLiteral("CHARSET=BIG_5;ROLE=RoleName"));
    // The other tests put databaseName() into the connection; here it holds the bare file path,
    // and host and port come separately. Both must be set before open() to have any effect.
    connection.db().setHostName(server.host);
    connection.db().setPort(server.port);
    QVERIFY2(connection.open(db->user(), db->password()), qPrintable(connection.db().lastError().text()));
    QSqlQuery q(connection.db());
    q.setForwardOnly(true);
    QVERIFY(q.prepare(QStringLiteral("select ACC_NO, ACC_NAME from ACC_KIND where ACC_NAME like ?")));
    // Non-ASCII text goes in as a parameter here and comes back as a column below, so both
    // directions of the BIG_5 conversion are exercised. The pattern matches 銷貨收入 but not 現金, hence
    // exactly one row.
    q.addBindValue(QStringLiteral("銷貨%"));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("4101"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("銷貨收入"));
    QVERIFY(!q.next());
}

void TestFbDriverServer::wrongPassword()
{
    auto db = TestDatabase::create(QStringLiteral("password"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
    QVERIFY(db);
    const QString wrong = QStringLiteral("Wrong-Secret-8126");
    TestConnection connection(db->databaseName());
    QVERIFY(!connection.open(db->user(), wrong));
    const QSqlError error = connection.db().lastError();
    QCOMPARE(error.type(), QSqlError::ConnectionError);
    QCOMPARE(error.nativeErrorCode(), QStringLiteral("335544472"));
    QVERIFY(!error.databaseText().isEmpty());
    // The server's text has to come through, but neither the password tried nor the real one may
    // appear in it.
    QVERIFY(!error.text().contains(wrong));
    QVERIFY(!error.text().contains(db->password()));
    // The right one still works on the same connection.
    QVERIFY2(connection.open(db->user(), db->password()), qPrintable(connection.db().lastError().text()));
}

void TestFbDriverServer::executedAgainSeesNewRows_data()
{
    QTest::addColumn<QString>("isolation");
    // This text is appended unchanged to "ISOLATION=", so its spelling is part of the input.
    QTest::newRow("read committed") << "ReadCommited";
    QTest::newRow("repeatable read") << "RepeatableRead";
}

void TestFbDriverServer::executedAgainSeesNewRows()
{
    QFETCH(QString, isolation);

    // Lives across the data rows, so each gets a database name of its own: again-1, then again-2.
    static int n = 0;
    auto db = TestDatabase::create(QStringLiteral("again-%1").arg(++n), QStringLiteral("UTF8"), TestDatabase::Where::Server);
    QVERIFY(db);
    db->execute(QStringLiteral("create table T (K integer)"));
    TestConnection connection(db->databaseName(), QStringLiteral("ISOLATION=") + isolation);
    QVERIFY2(connection.open(db->user(), db->password()), qPrintable(connection.db().lastError().text()));

    QSqlQuery q(connection.db());
    q.setForwardOnly(true);
    QVERIFY(q.prepare(QStringLiteral("select count(*) from T where K = ?")));
    // One prepared query runs four times and a row is committed after each run, so run 0 counts 0
    // and run 3 counts 3. Under repeatable read that holds only if each exec starts a new
    // transaction; a kept snapshot would go on answering 0.
    for (int run = 0; run < 4; ++run) {
        q.addBindValue(1);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), run);
        if (run == 2) {
            // Left unread this time: the next exec still sees the commit.
            db->execute(QStringLiteral("insert into T values (1)"));
            continue;
        }
        // Reads to the end, unlike run 2, so both ways of leaving a result are followed by another
        // exec.
        QVERIFY(!q.next());
        db->execute(QStringLiteral("insert into T values (1)"));
    }
}

void TestFbDriverServer::writesFail_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("nativeCode");
    const QString readOnly = QStringLiteral("335544361");
    QTest::newRow("insert") << "insert into T values (5)" << readOnly;
    QTest::newRow("update") << "update T set K = 6" << readOnly;
    QTest::newRow("delete") << "delete from T" << readOnly;
    // The insert sits inside a block, so the statement does not itself begin with a writing verb.
    QTest::newRow("execute block") << "execute block as begin insert into T values (7); end" << readOnly;
    // "unsuccessful metadata update", then the read-only transaction
    QTest::newRow("create table") << "create table T2 (X integer)" << "335544351";
}

void TestFbDriverServer::writesFail()
{
    QFETCH(QString, sql);
    QFETCH(QString, nativeCode);

    static int n = 0;
    auto db = TestDatabase::create(QStringLiteral("write-%1").arg(++n), QStringLiteral("UTF8"), TestDatabase::Where::Server);
    QVERIFY(db);
    db->execute(QStringLiteral("create table T (K integer); insert into T values (1);"));
    TestConnection connection(db->databaseName());
    QVERIFY2(connection.open(db->user(), db->password()), qPrintable(connection.db().lastError().text()));
    {
        // Scoped so that the query is gone before the connection is closed below.
        QSqlQuery q(connection.db());
        QVERIFY(!q.exec(sql));
        const QSqlError error = q.lastError();
        QCOMPARE(error.type(), QSqlError::StatementError);
        QCOMPARE(error.nativeErrorCode(), nativeCode);
        // Checked besides the code because "create table" leads with a different one; the text
        // shows it was refused for the same reason.
        QVERIFY2(error.databaseText().contains(QStringLiteral("read-only")), qPrintable(error.databaseText()));
    }
    connection.db().close();
    // Two counts are needed: an update that got through would leave the total at 1 but make this
    // one 0, while an insert would change only the total.
    QCOMPARE(isqlNumber(*db, QStringLiteral("select count(*) from T where K = 1")), 1LL);
    QCOMPARE(isqlNumber(*db, QStringLiteral("select count(*) from T")), 1LL);
    // Firebird stores unquoted names in upper case, hence 'T2'.
    QCOMPARE(isqlNumber(*db, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'T2'")), 0LL);
}

void TestFbDriverServer::transactionsEndWithTheirRows()
{
    auto db = TestDatabase::create(QStringLiteral("ends"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
    QVERIFY(db);
    db->execute(QStringLiteral("create table T (K integer); insert into T values (1); insert into T values (2);"));
    TestConnection connection(db->databaseName());
    QVERIFY2(connection.open(db->user(), db->password()), qPrintable(connection.db().lastError().text()));

    qlonglong attachment = -1;
    {
        QSqlQuery q(connection.db());
        q.setForwardOnly(true);
        QVERIFY(q.exec(QStringLiteral("select current_connection from rdb$database")));
        QVERIFY(q.next());
        // Identifies this connection on the server. The counts below run through isql on an
        // attachment of their own, so they do not count themselves.
        attachment = q.value(0).toLongLong();
        QVERIFY(!q.next());
        // Read to the end: its transaction is over although the query object lives.
        const QString open = QStringLiteral("select count(*) from mon$transactions where mon$attachment_id = %1").arg(attachment);
        QCOMPARE(isqlNumber(*db, open), 0LL);

        // Two rows match and only one is read, so the transaction must still be open until
        // finish() ends it.
        QVERIFY(q.exec(QStringLiteral("select K from T order by K")));
        QVERIFY(q.next());
        QCOMPARE(isqlNumber(*db, open), 1LL);
        q.finish();
        QCOMPARE(isqlNumber(*db, open), 0LL);

        QSqlQuery again(connection.db());
        again.setForwardOnly(true);
        QVERIFY(again.prepare(QStringLiteral("select K from T where K = ?")));
        // Values 1 and 2 find a row each and 3 finds none, so an empty result must end its
        // transaction too.
        for (int k = 1; k <= 3; ++k) {
            again.addBindValue(k);
            QVERIFY(again.exec());
            while (again.next()) {
            }
            // next() returns false at the end and on an error alike; only lastError() tells them
            // apart.
            QVERIFY(!again.lastError().isValid());
        }
        again.clear();
        QCOMPARE(isqlNumber(*db, open), 0LL);
    }
}

void TestFbDriverServer::lostConnection()
{
    // A server of its own, because this test kills it and the shared one serves the other tests.
    const QString dir = fixture::tempRoot() + QStringLiteral("/private-server");
    QVERIFY(fixture::serverCommand(QStringLiteral("start"), dir));
    // Declared before the database, connection and queries, so it runs after they are destroyed,
    // also when a failed QVERIFY returns early.
    const auto stop = qScopeGuard([&] { fixture::serverCommand(QStringLiteral("stop"), dir); });
    const fixture::Server server = fixture::serverIn(dir);
    QVERIFY(server.available);
    auto db = TestDatabase::createOn(server, QStringLiteral("lost"));
    QVERIFY(db);
    // The rows must outnumber what the client has already received when the server dies. "set
    // term" keeps the semicolons inside the block from ending it.
    db->execute(QStringLiteral("create table BIG (ID integer, T varchar(100));\n"
                               "set term ^;\n"
                               "execute block as declare i integer = 0; begin while (i < 20000) do begin\n"
                               "  insert into BIG values (:i, lpad('', 100, 'x')); i = i + 1; end end^\n"
                               "set term ;^\n"));

    TestConnection connection(db->databaseName());
    QVERIFY2(connection.open(db->user(), db->password()), qPrintable(connection.db().lastError().text()));
    QSqlQuery q(connection.db());
    q.setForwardOnly(true);
    QVERIFY(q.exec(QStringLiteral("select ID, T from BIG")));
    for (int i = 0; i < 10; ++i)
        QVERIFY(q.next());

    // The server dies in the middle of the fetch.
    QVERIFY(fixture::serverCommand(QStringLiteral("kill"), dir));

    int more = 0;
    // Rows that had already arrived may still be handed out, so some more are allowed, but not all
    // 19990 that remain.
    while (q.next())
        ++more;
    QVERIFY(more < 20000 - 10);
    QVERIFY2(kLostCodes.contains(q.lastError().nativeErrorCode()), qPrintable(q.lastError().nativeErrorCode() + q.lastError().text()));

    // Every statement now fails the same way, without touching the dead attachment.
    QSqlQuery other(connection.db());
    QVERIFY(!other.exec(QStringLiteral("select count(*) from BIG")));
    QVERIFY2(kLostCodes.contains(other.lastError().nativeErrorCode()), qPrintable(other.lastError().text()));

    connection.db().close();
    QVERIFY(!connection.db().isOpen());

    // The same server comes back on the same port.
    QVERIFY(fixture::serverCommand(QStringLiteral("resume"), dir));
    QVERIFY2(connection.open(db->user(), db->password()), qPrintable(connection.db().lastError().text()));
    // Both queries date from before the loss and must work again on the reopened connection.
    QVERIFY2(other.exec(QStringLiteral("select count(*) from BIG")), qPrintable(other.lastError().text()));
    QVERIFY(other.next());
    QCOMPARE(other.value(0).toInt(), 20000);
    // IDs start at 0, so those below 10 are 0 to 9: ten rows.
    QVERIFY(q.exec(QStringLiteral("select count(*) from BIG where ID < 10")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 10);
    q.clear();
    other.clear();
    connection.db().close();
}

FIXTURE_TEST_MAIN(TestFbDriverServer)
#include "tst_fbdriver_server.moc"
