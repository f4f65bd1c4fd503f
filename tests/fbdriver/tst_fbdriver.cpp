// The driver on embedded databases: text in UTF8, BIG_5 and NONE databases, exact numbers, the types
// and parameters, reading forward and back, metadata, identifiers, and the errors of open and of
// statements.

#include "tests/fbdriver/DriverTest.h"
#include "tests/fixture/Fixture.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTime>

#include <memory>

using drivertest::TestConnection;
using fixture::TestDatabase;

namespace {

struct Account {
    QString no;
    QString name;
    QString kindName;
    QString tag;
    QString memo;
};

const QList<Account>& accounts()
{
    static const QList<Account> list = {
        {QStringLiteral("1101"), QStringLiteral("現金"), QStringLiteral("資產"), QStringLiteral("現金"), QStringLiteral("現金的說明")},
        {QStringLiteral("4101"), QStringLiteral("銷貨收入"), QStringLiteral("營業收入"), QStringLiteral("銷貨"), QStringLiteral("銷貨收入的說明")},
        {QStringLiteral("4102"), QStringLiteral("銷貨退回"), QStringLiteral("營業收入"), QStringLiteral("銷貨"), QStringLiteral("銷貨退回的說明")},
    };
    return list;
}

// The same texts as Big5 bytes, for a NONE database that a Big5 program filled.
QString big5Hex(const QString& text)
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("現金"), QStringLiteral("b27baaf7")},
        {QStringLiteral("資產"), QStringLiteral("b8eab2a3")},
        {QStringLiteral("銷貨"), QStringLiteral("be50b366")},
        {QStringLiteral("銷貨收入"), QStringLiteral("be50b366a6aca44a")},
        {QStringLiteral("銷貨退回"), QStringLiteral("be50b366b068a65e")},
        {QStringLiteral("營業收入"), QStringLiteral("c0e7b77ea6aca44a")},
        {QStringLiteral("現金的說明"), QStringLiteral("b27baaf7aababba1a9fa")},
        {QStringLiteral("銷貨收入的說明"), QStringLiteral("be50b366a6aca44aaababba1a9fa")},
        {QStringLiteral("銷貨退回的說明"), QStringLiteral("be50b366b068a65eaababba1a9fa")},
    };
    for (const auto& e : table) {
        if (e.first == text)
            return e.second;
    }
    return QString();
}

QString accountScript(bool big5Bytes)
{
    QString sql = QStringLiteral(
        "create table ACC_KIND (ACC_NO varchar(20) not null primary key, ACC_NAME varchar(25), KIND_CODE char(1),\n"
        "  KIND_CODE_NAME varchar(10), TAG char(4), MEMO blob sub_type text);\n");
    for (const Account& a : accounts()) {
        const auto lit = [&](const QString& s) {
            return big5Bytes ? QStringLiteral("x'%1'").arg(big5Hex(s)) : QStringLiteral("'%1'").arg(s);
        };
        sql += QStringLiteral("insert into ACC_KIND values ('%1', %2, '%3', %4, %5, %6);\n")
                   .arg(a.no, lit(a.name), a.no.left(1), lit(a.kindName), lit(a.tag), lit(a.memo));
    }
    return sql;
}

} // namespace

class TestFbDriver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void charsets_data();
    void charsets();

    void numbers_data();
    void numbers();
    void sumOfAMillionCents();

    void types_data();
    void types();
    void nulls();
    void parameters_data();
    void parameters();
    void parameterTypesChangeBetweenRuns();
    void namedPlaceholders();
    void blobParameters();

    void readingForwardAndBack();
    void metadata();
    void escapeIdentifier_data();
    void escapeIdentifier();

    void openErrors_data();
    void openErrors();
    void statementErrors_data();
    void statementErrors();
    void closeWithAQueryOpen();
    void otherConnectOptions();

private:
    QSqlDatabase& db() { return m_connection->db(); }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TestConnection> m_connection;
};

void TestFbDriver::initTestCase()
{
    drivertest::registerDriver();
    QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("VANTRELFB")));

    // One database for the read-only cases; it is filled before the driver opens it, since two
    // processes cannot share an embedded file.
    m_database = TestDatabase::create(QStringLiteral("types"));
    QVERIFY(m_database);
    m_database->execute(QStringLiteral(
        "create table NUMS (ID integer not null primary key, A numeric(15,2), B numeric(18,4), C numeric(9,2), D numeric(4,1));\n"
        "create table TYPES (ID integer not null primary key, S smallint, I integer, G bigint, F float, D double precision,\n"
        "  N numeric(15,2), DT date, TM time, TS timestamp, BO boolean, BL blob sub_type binary, TX blob sub_type text,\n"
        "  CH char(3), VC varchar(5), OC char(4) character set octets, OZ char(4) character set octets);\n"
        "insert into TYPES values (1, -123, 2147483647, 9223372036854775807, 1.5, 3.25, 1234567.89, '2024-02-29',\n"
        "  '13:45:30.1230', '2024-02-29 13:45:30.5000', true, x'00FF10', 'text blob', 'ab', 'abc', x'41424344', x'4142');\n"
        "insert into TYPES (ID) values (2);\n"
        "create table NAV (ID integer not null primary key, TX blob sub_type text);\n"
        "insert into NAV values (1, 'one'); insert into NAV values (2, 'two'); insert into NAV values (3, 'three');\n"
        "insert into NAV values (4, 'four'); insert into NAV values (5, 'five');\n"
        "create table CENTS (V numeric(15,2) not null);\n"
        "set term ^;\n"
        "execute block as declare i integer = 0; begin while (i < 1000000) do begin\n"
        "  insert into CENTS values (0.01); i = i + 1; end end^\n"
        "set term ;^\n"
        "create table \"Odd \"\"Name\"\" T\" (X integer);\n"
        "insert into \"Odd \"\"Name\"\" T\" values (7);\n")
        + accountScript(false));
    const QList<std::tuple<int, QString, QString>> numbers = {
        {1, QStringLiteral("A"), QStringLiteral("1234567.89")},
        {2, QStringLiteral("A"), QStringLiteral("-0.05")},
        {3, QStringLiteral("A"), QStringLiteral("0")},
        {4, QStringLiteral("A"), QStringLiteral("-1234567.89")},
        {5, QStringLiteral("A"), QStringLiteral("9999999999999.99")},
        {6, QStringLiteral("B"), QStringLiteral("12345678901234.5678")},
        {7, QStringLiteral("B"), QStringLiteral("-0.0001")},
        {8, QStringLiteral("B"), QStringLiteral("922337203685477.5807")},
        {9, QStringLiteral("B"), QStringLiteral("-922337203685477.5808")},
        {10, QStringLiteral("C"), QStringLiteral("1234567.89")},
        {11, QStringLiteral("C"), QStringLiteral("-0.05")},
        {12, QStringLiteral("D"), QStringLiteral("-12.3")},
        {13, QStringLiteral("B"), QStringLiteral("10000")},
        {14, QStringLiteral("B"), QStringLiteral("59106491570053.0116")},
        {15, QStringLiteral("B"), QStringLiteral("525898626537604.3509")},
    };
    QString inserts;
    for (const auto& [id, column, literal] : numbers)
        inserts += QStringLiteral("insert into NUMS (ID, %1) values (%2, %3);\n").arg(column).arg(id).arg(literal);
    m_database->execute(inserts);

    m_connection = std::make_unique<TestConnection>(m_database->databaseName());
    QVERIFY2(m_connection->open(m_database->user(), m_database->password()), qPrintable(db().lastError().text()));
}

void TestFbDriver::cleanupTestCase()
{
    m_connection.reset();
    m_database.reset();
}

void TestFbDriver::charsets_data()
{
    QTest::addColumn<QString>("databaseSet");
    QTest::addColumn<QString>("connectionSet");
    QTest::addColumn<bool>("big5Bytes");
    QTest::addColumn<QStringList>("tags"); // TAG char(4) of 4101 and 1101, as stored

    const QStringList padded = {QStringLiteral("銷貨  "), QStringLiteral("現金  ")};
    const QStringList full = {QStringLiteral("銷貨"), QStringLiteral("現金")};
    QTest::newRow("UTF8 database, UTF8 connection") << "UTF8" << "UTF8" << false << padded;
    QTest::newRow("UTF8 database, BIG_5 connection") << "UTF8" << "BIG_5" << false << padded;
    QTest::newRow("BIG_5 database, BIG_5 connection") << "BIG_5" << "BIG_5" << false << padded;
    QTest::newRow("BIG_5 database, UTF8 connection") << "BIG_5" << "UTF8" << false << padded;
    // Four Big5 bytes fill CHAR(4) of a NONE column: no padding.
    QTest::newRow("NONE database of Big5 bytes, BIG_5 connection") << "NONE" << "BIG_5" << true << full;
}

void TestFbDriver::charsets()
{
    QFETCH(QString, databaseSet);
    QFETCH(QString, connectionSet);
    QFETCH(bool, big5Bytes);
    QFETCH(QStringList, tags);

    static int n = 0;
    auto database = TestDatabase::create(QStringLiteral("charset-%1").arg(++n), databaseSet);
    QVERIFY(database);
    database->execute(accountScript(big5Bytes));

    TestConnection connection(database->databaseName(), QStringLiteral("CHARSET=") + connectionSet);
    QVERIFY2(connection.open(database->user(), database->password()), qPrintable(connection.db().lastError().text()));
    {
        QSqlQuery q(connection.db());
        q.setForwardOnly(true);
        QVERIFY(q.prepare(QStringLiteral("select ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME, TAG, MEMO from ACC_KIND "
                                         "where ACC_NAME like ? order by ACC_NO")));
        q.addBindValue(QStringLiteral("銷貨%"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        for (int i = 1; i <= 2; ++i) {
            const Account& a = accounts().at(i);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), a.no);
            QCOMPARE(q.value(1).toString(), a.name);
            QCOMPARE(q.value(2).toString(), a.no.left(1));
            QCOMPARE(q.value(3).toString(), a.kindName);
            QCOMPARE(q.value(4).toString(), tags.at(0));
            QCOMPARE(q.value(5).toString(), a.memo);
        }
        QVERIFY(!q.next());
        QVERIFY(!q.lastError().isValid());

        QVERIFY(q.prepare(QStringLiteral("select ACC_NO, TAG from ACC_KIND where ACC_NAME = ?")));
        q.addBindValue(QStringLiteral("現金"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("1101"));
        QCOMPARE(q.value(1).toString(), tags.at(1));
        QVERIFY(!q.next());
    }
}

void TestFbDriver::numbers_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("nearest");

    QTest::newRow("numeric(15,2) 1234567.89") << 1 << "A" << "1234567.89" << 1234567.89;
    QTest::newRow("numeric(15,2) -0.05") << 2 << "A" << "-0.05" << -0.05;
    QTest::newRow("numeric(15,2) zero") << 3 << "A" << "0.00" << 0.0;
    QTest::newRow("numeric(15,2) negative") << 4 << "A" << "-1234567.89" << -1234567.89;
    QTest::newRow("numeric(15,2) largest") << 5 << "A" << "9999999999999.99" << 9999999999999.99;
    QTest::newRow("numeric(18,4) 12345678901234.5678") << 6 << "B" << "12345678901234.5678" << 12345678901234.5678;
    QTest::newRow("numeric(18,4) -0.0001") << 7 << "B" << "-0.0001" << -0.0001;
    QTest::newRow("numeric(18,4) largest") << 8 << "B" << "922337203685477.5807" << 922337203685477.5807;
    QTest::newRow("numeric(18,4) most negative") << 9 << "B" << "-922337203685477.5808" << -922337203685477.5808;
    QTest::newRow("numeric(18,4) whole") << 13 << "B" << "10000.0000" << 10000.0;
    // Past 2^53 the scaled integer is not exact as a double: dividing it rounds twice.
    QTest::newRow("numeric(18,4) rounding once") << 14 << "B" << "59106491570053.0116" << 59106491570053.0116;
    QTest::newRow("numeric(18,4) rounding once, larger") << 15 << "B" << "525898626537604.3509" << 525898626537604.3509;
    QTest::newRow("numeric(9,2) 1234567.89") << 10 << "C" << "1234567.89" << 1234567.89;
    QTest::newRow("numeric(9,2) -0.05") << 11 << "C" << "-0.05" << -0.05;
    QTest::newRow("numeric(4,1) -12.3") << 12 << "D" << "-12.3" << -12.3;
}

void TestFbDriver::numbers()
{
    QFETCH(int, id);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(double, nearest);

    for (const QSql::NumericalPrecisionPolicy policy : {QSql::HighPrecision, QSql::LowPrecisionDouble, QSql::LowPrecisionInt64}) {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(policy);
        QVERIFY(q.prepare(QStringLiteral("select %1 from NUMS where ID = ?").arg(column)));
        q.addBindValue(id);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        const QVariant v = q.value(0);
        if (policy == QSql::HighPrecision) {
            QCOMPARE(v.typeId(), QMetaType::QString);
            QCOMPARE(v.toString(), text);
        } else if (policy == QSql::LowPrecisionInt64) {
            QCOMPARE(v.typeId(), QMetaType::LongLong);
            QCOMPARE(v.toLongLong(), qRound64(nearest));
        } else {
            QCOMPARE(v.typeId(), QMetaType::Double);
            // Exactly the nearest double (QCOMPARE would allow a few units in the last place).
            QVERIFY2(v.toDouble() == nearest, qPrintable(QString::number(v.toDouble(), 'g', 17)));
        }
    }
}

void TestFbDriver::sumOfAMillionCents()
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QVERIFY2(q.exec(QStringLiteral("select sum(V), count(*) from CENTS")), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("10000.00"));
    QCOMPARE(q.value(1).toLongLong(), 1000000LL);
    const QSqlField field = q.record().field(0);
    QCOMPARE(field.metaType(), QMetaType::fromType<double>());
    QCOMPARE(field.precision(), 2);

    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    QVERIFY(q.exec(QStringLiteral("select sum(V) from CENTS")));
    QVERIFY(q.next());
    QVERIFY2(q.value(0).toDouble() == 10000.0, qPrintable(QString::number(q.value(0).toDouble(), 'g', 17)));
}

void TestFbDriver::types_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("smallint") << "S" << QVariant(-123);
    QTest::newRow("integer") << "I" << QVariant(2147483647);
    QTest::newRow("bigint") << "G" << QVariant(qlonglong(9223372036854775807LL));
    QTest::newRow("float") << "F" << QVariant(1.5);
    QTest::newRow("double") << "D" << QVariant(3.25);
    QTest::newRow("date") << "DT" << QVariant(QDate(2024, 2, 29));
    QTest::newRow("time") << "TM" << QVariant(QTime(13, 45, 30, 123));
    QTest::newRow("timestamp") << "TS" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 500)));
    QTest::newRow("boolean") << "BO" << QVariant(true);
    QTest::newRow("binary blob") << "BL" << QVariant(QByteArray("\x00\xff\x10", 3));
    QTest::newRow("text blob") << "TX" << QVariant(QStringLiteral("text blob"));
    QTest::newRow("char, padded as stored") << "CH" << QVariant(QStringLiteral("ab "));
    QTest::newRow("varchar") << "VC" << QVariant(QStringLiteral("abc"));
    QTest::newRow("octets") << "OC" << QVariant(QByteArray("ABCD"));
    QTest::newRow("octets, padded as stored") << "OZ" << QVariant(QByteArray("AB\0\0", 4));
}

void TestFbDriver::types()
{
    QFETCH(QString, column);
    QFETCH(QVariant, expected);

    QSqlQuery q(db());
    q.setForwardOnly(true);
    QVERIFY2(q.exec(QStringLiteral("select %1 from TYPES where ID = 1").arg(column)), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QVERIFY(!q.isNull(0));
    const QVariant v = q.value(0);
    QCOMPARE(v.metaType(), expected.metaType());
    QCOMPARE(v, expected);
    QCOMPARE(q.record().field(0).metaType(), expected.metaType());
}

void TestFbDriver::nulls()
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    QVERIFY(q.exec(QStringLiteral("select S, G, D, N, DT, TM, TS, BO, BL, TX, CH, VC from TYPES where ID = 2")));
    QVERIFY(q.next());
    const QList<QMetaType> expected = {
        QMetaType::fromType<int>(), QMetaType::fromType<qlonglong>(), QMetaType::fromType<double>(),
        QMetaType::fromType<double>(), QMetaType::fromType<QDate>(), QMetaType::fromType<QTime>(),
        QMetaType::fromType<QDateTime>(), QMetaType::fromType<bool>(), QMetaType::fromType<QByteArray>(),
        QMetaType::fromType<QString>(), QMetaType::fromType<QString>(), QMetaType::fromType<QString>(),
    };
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(q.isNull(i), qPrintable(QString::number(i)));
        const QVariant v = q.value(i);
        QVERIFY2(v.isNull(), qPrintable(QString::number(i)));
        QCOMPARE(v.metaType(), expected.at(i));
    }
}

void TestFbDriver::parameters_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("int to smallint") << "S" << QVariant(-123);
    QTest::newRow("int to integer") << "I" << QVariant(2147483647);
    QTest::newRow("qlonglong to bigint") << "G" << QVariant(qlonglong(9223372036854775807LL));
    QTest::newRow("double to float") << "F" << QVariant(1.5);
    QTest::newRow("double to double") << "D" << QVariant(3.25);
    QTest::newRow("double to numeric") << "N" << QVariant(1234567.89);
    QTest::newRow("date") << "DT" << QVariant(QDate(2024, 2, 29));
    QTest::newRow("time") << "TM" << QVariant(QTime(13, 45, 30, 123));
    QTest::newRow("datetime") << "TS" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 500)));
    QTest::newRow("bool") << "BO" << QVariant(true);
    QTest::newRow("string to char") << "CH" << QVariant(QStringLiteral("ab"));
    QTest::newRow("string to varchar") << "VC" << QVariant(QStringLiteral("abc"));
    QTest::newRow("bytes to octets") << "OC" << QVariant(QByteArray("ABCD"));
    QTest::newRow("shorter bytes to octets") << "OZ" << QVariant(QByteArray("AB"));
    QTest::newRow("string to integer") << "I" << QVariant(QStringLiteral("2147483647"));
    QTest::newRow("string to bigint") << "G" << QVariant(QStringLiteral("9223372036854775807"));
    QTest::newRow("string to numeric") << "N" << QVariant(QStringLiteral("1234567.89"));
    QTest::newRow("string to date") << "DT" << QVariant(QStringLiteral("2024-02-29"));
    QTest::newRow("string to timestamp") << "TS" << QVariant(QStringLiteral("2024-02-29 13:45:30.5"));
    QTest::newRow("string with its padding to char") << "CH" << QVariant(QStringLiteral("ab "));
}

void TestFbDriver::parameters()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);

    QSqlQuery q(db());
    q.setForwardOnly(true);
    QVERIFY(q.prepare(QStringLiteral("select count(*) from TYPES where %1 = ?").arg(column)));
    q.addBindValue(value);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);

    // A NULL of no particular type matches the row of NULLs.
    QVERIFY(q.prepare(QStringLiteral("select ID from TYPES where %1 is not distinct from ?").arg(column)));
    q.addBindValue(QVariant());
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QVERIFY(!q.next());
}

void TestFbDriver::parameterTypesChangeBetweenRuns()
{
    // One prepared statement fed text, longer text, an int and a NULL for the same parameter.
    QSqlQuery q(db());
    q.setForwardOnly(true);
    QVERIFY(q.prepare(QStringLiteral("select cast(? as integer) + 1 from rdb$database")));
    const QList<QPair<QVariant, QVariant>> runs = {
        {QStringLiteral("41"), 42},
        {QStringLiteral("123456"), 123457},
        {7, 8},
        {QStringLiteral("1"), 2},
        {QVariant(), QVariant()},
        {QStringLiteral("99999999"), 100000000},
    };
    for (const auto& [in, out] : runs) {
        q.addBindValue(in);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.isNull(0), out.isNull());
        if (!out.isNull())
            QCOMPARE(q.value(0).toLongLong(), out.toLongLong());
        QVERIFY(!q.next());
    }
    // Too many values is an error, not a crash.
    q.addBindValue(1);
    q.addBindValue(2);
    QVERIFY(!q.exec());
    QVERIFY(q.lastError().isValid());
}

void TestFbDriver::namedPlaceholders()
{
    // Qt turns them into positional ones; a colon inside a literal stays text.
    QSqlQuery q(db());
    q.setForwardOnly(true);
    QVERIFY(q.prepare(QStringLiteral("select ':text', S from TYPES where ID = :id and S = :s and I = :i")));
    q.bindValue(QStringLiteral(":s"), -123);
    q.bindValue(QStringLiteral(":i"), 2147483647);
    q.bindValue(QStringLiteral(":id"), 1);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral(":text"));
    QCOMPARE(q.value(1).toInt(), -123);
    QVERIFY(!q.next());
}

void TestFbDriver::blobParameters()
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    const QString text(40000, QChar(0x92B7)); // 銷, three bytes in UTF-8
    QVERIFY(q.prepare(QStringLiteral("select char_length(cast(? as blob sub_type text)) from rdb$database")));
    q.addBindValue(text);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), 40000LL);

    QVERIFY(q.prepare(QStringLiteral("select octet_length(cast(? as blob sub_type binary)) from rdb$database")));
    q.addBindValue(QByteArray(100000, '\x7f'));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), 100000LL);
}

void TestFbDriver::readingForwardAndBack()
{
    const QString sql = QStringLiteral("select ID, TX from NAV order by ID");
    {
        QSqlQuery q(db()); // scrollable, as QSqlQuery is unless told otherwise
        QVERIFY(q.exec(sql));
        QVERIFY(q.next());
        QVERIFY(q.next());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        QVERIFY(q.previous());
        QCOMPARE(q.value(1).toString(), QStringLiteral("two"));
        QVERIFY(q.first());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.last());
        QCOMPARE(q.value(0).toInt(), 5);
        QCOMPARE(q.value(1).toString(), QStringLiteral("five"));
        QVERIFY(q.seek(1));
        QCOMPARE(q.value(1).toString(), QStringLiteral("two"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        QVERIFY(!q.seek(5));
    }
    {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        QVERIFY(q.exec(sql));
        QVERIFY(q.next());
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("two"));
        QVERIFY(q.seek(3));
        QCOMPARE(q.value(0).toInt(), 4);
        // The last row's blob is read before the cursor closes.
        QVERIFY(q.last());
        QCOMPARE(q.value(0).toInt(), 5);
        QCOMPARE(q.value(1).toString(), QStringLiteral("five"));
        QVERIFY(!q.next());
        QVERIFY(!q.lastError().isValid());
    }
    {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        QVERIFY(q.exec(QStringLiteral("select ID from NAV where ID > 99")));
        QVERIFY(!q.next());
        QVERIFY(!q.last());
        QVERIFY(!q.lastError().isValid());
    }
}

void TestFbDriver::metadata()
{
    const QSqlRecord types = db().record(QStringLiteral("TYPES"));
    QCOMPARE(types.count(), 17);
    QCOMPARE(types.fieldName(0), QStringLiteral("ID"));
    QCOMPARE(types.field(QStringLiteral("ID")).requiredStatus(), QSqlField::Required);
    QCOMPARE(types.field(QStringLiteral("S")).requiredStatus(), QSqlField::Optional);
    QCOMPARE(types.field(QStringLiteral("S")).metaType(), QMetaType::fromType<int>());
    QCOMPARE(types.field(QStringLiteral("N")).metaType(), QMetaType::fromType<double>());
    QCOMPARE(types.field(QStringLiteral("N")).precision(), 2);
    QCOMPARE(types.field(QStringLiteral("CH")).length(), 3);
    QCOMPARE(types.field(QStringLiteral("VC")).length(), 5);
    QCOMPARE(types.field(QStringLiteral("VC")).tableName(), QStringLiteral("TYPES"));

    const QSqlRecord accounts = db().record(QStringLiteral("acc_kind"));
    QCOMPARE(accounts.count(), 6);
    QCOMPARE(accounts.field(QStringLiteral("ACC_NAME")).length(), 25);
    QCOMPARE(db().record(QStringLiteral("\"ACC_KIND\"")).count(), 6);
    QVERIFY(db().record(QStringLiteral("NO_SUCH_TABLE")).isEmpty());

    const QStringList tables = db().tables();
    QVERIFY(tables.contains(QStringLiteral("ACC_KIND")));
    QVERIFY(tables.contains(QStringLiteral("TYPES")));
    QVERIFY(!tables.contains(QStringLiteral("RDB$RELATIONS")));
    QVERIFY(db().tables(QSql::SystemTables).contains(QStringLiteral("RDB$RELATIONS")));

    const QSqlIndex key = db().primaryIndex(QStringLiteral("ACC_KIND"));
    QCOMPARE(key.count(), 1);
    QCOMPARE(key.fieldName(0), QStringLiteral("ACC_NO"));
}

void TestFbDriver::escapeIdentifier_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain") << "ACC_KIND" << "\"ACC_KIND\"";
    QTest::newRow("with a quote") << "A\"B" << "\"A\"\"B\"";
    QTest::newRow("with spaces") << "MY TABLE" << "\"MY TABLE\"";
    QTest::newRow("already quoted") << "\"ACC_KIND\"" << "\"ACC_KIND\"";
    QTest::newRow("empty") << "" << "";
}

void TestFbDriver::escapeIdentifier()
{
    QFETCH(QString, identifier);
    QFETCH(QString, escaped);

    const QSqlDriver* driver = db().driver();
    for (const auto type : {QSqlDriver::TableName, QSqlDriver::FieldName}) {
        QCOMPARE(driver->escapeIdentifier(identifier, type), escaped);
        QCOMPARE(driver->isIdentifierEscaped(identifier, type), identifier.startsWith(QLatin1Char('"')));
        if (!escaped.isEmpty())
            QVERIFY(driver->isIdentifierEscaped(escaped, type));
    }
    // Firebird reads it back as the same name.
    QSqlQuery q(db());
    q.setForwardOnly(true);
    const QString odd = driver->escapeIdentifier(QStringLiteral("Odd \"Name\" T"), QSqlDriver::TableName);
    QVERIFY2(q.exec(QStringLiteral("select X from ") + odd), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 7);
}

void TestFbDriver::openErrors_data()
{
    QTest::addColumn<QString>("databaseName");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("text");       // databaseText(), exactly; empty: Firebird's own
    QTest::addColumn<QString>("nativeCode"); // empty: none

    const QString good = QStringLiteral("<good>");
    QTest::newRow("client library missing") << good << "VENDORLIB=libvantrel-no-such-client.so"
                                            << "Unable to Load libvantrel-no-such-client.so" << "";
    QTest::newRow("library without the entry") << good << "VENDORLIB=libz.so.1"
                                               << "Unable to Find Procedure fb_get_master_interface" << "";
    QTest::newRow("isolation unknown") << good << "ISOLATION=DirtyWrite"
                                       << "Invalid value \"DirtyWrite\" for connect option ISOLATION" << "";
    QTest::newRow("character set unknown") << good << "CHARSET=KLINGON" << "Unsupported character set KLINGON" << "";
    QTest::newRow("database file missing") << "/nonexistent/vantrel/none.fdb" << "" << "" << "335544344";
}

void TestFbDriver::openErrors()
{
    QFETCH(QString, databaseName);
    QFETCH(QString, options);
    QFETCH(QString, text);
    QFETCH(QString, nativeCode);

    TestConnection connection(databaseName == QLatin1String("<good>") ? m_database->databaseName() : databaseName, options);
    QVERIFY(!connection.open(m_database->user(), m_database->password()));
    QVERIFY(!connection.db().isOpen());
    QVERIFY(connection.db().isOpenError());
    const QSqlError error = connection.db().lastError();
    QCOMPARE(error.type(), QSqlError::ConnectionError);
    if (!text.isEmpty())
        QCOMPARE(error.databaseText(), text);
    else
        QVERIFY(!error.databaseText().isEmpty());
    QCOMPARE(error.nativeErrorCode(), nativeCode);
    // A good open afterwards on the same connection object.
    connection.db().setDatabaseName(m_database->databaseName());
    connection.db().setConnectOptions(QString());
    QVERIFY2(connection.open(m_database->user(), m_database->password()), qPrintable(connection.db().lastError().text()));
}

void TestFbDriver::statementErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("nativeCode");
    QTest::addColumn<QString>("text"); // part of databaseText()

    QTest::newRow("syntax error") << "selec 1 from rdb$database" << "335544569" << "Token unknown";
    QTest::newRow("unknown table") << "select * from NO_SUCH_TABLE" << "335544569" << "NO_SUCH_TABLE";
    QTest::newRow("conversion") << "select cast('x' as integer) from rdb$database" << "335544334" << "conversion error";
    QTest::newRow("transaction statement") << "commit" << "" << "Transaction statements are not supported";
}

void TestFbDriver::statementErrors()
{
    QFETCH(QString, sql);
    QFETCH(QString, nativeCode);
    QFETCH(QString, text);

    QSqlQuery q(db());
    q.setForwardOnly(true);
    bool ok = q.exec(sql);
    if (ok) // some errors only show when the row is fetched
        ok = q.next();
    QVERIFY(!ok);
    const QSqlError error = q.lastError();
    QCOMPARE(error.type(), QSqlError::StatementError);
    QCOMPARE(error.nativeErrorCode(), nativeCode);
    QVERIFY2(error.databaseText().contains(text), qPrintable(error.databaseText()));

    // The connection goes on.
    QVERIFY(q.exec(QStringLiteral("select 1 from rdb$database")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestFbDriver::closeWithAQueryOpen()
{
    TestConnection connection(m_database->databaseName());
    QVERIFY(connection.open(m_database->user(), m_database->password()));
    QSqlQuery q(connection.db());
    q.setForwardOnly(true);
    QVERIFY(q.exec(QStringLiteral("select ID, TX from NAV order by ID")));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("one"));

    connection.db().close();
    QVERIFY(!q.next());
    QVERIFY(!q.exec());

    QVERIFY(connection.open(m_database->user(), m_database->password()));
    QVERIFY(q.exec(QStringLiteral("select count(*) from NAV")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 5);
}

void TestFbDriver::otherConnectOptions()
{
    TestConnection connection(m_database->databaseName(),
                              QStringLiteral("no_such_key=1; ROLE=RoleName ;dialect=3;Wait_On_Locks=False;"
                                             "ISOLATION=RepeatableRead;ISC_DPB_LC_CTYPE=UTF8"));
    QVERIFY2(connection.open(m_database->user(), m_database->password()), qPrintable(connection.db().lastError().text()));
    QSqlQuery q(connection.db());
    q.setForwardOnly(true);
    QVERIFY(q.prepare(QStringLiteral("select ACC_NAME from ACC_KIND where ACC_NO = ?")));
    for (int run = 0; run < 3; ++run) {
        q.addBindValue(QStringLiteral("4101"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("銷貨收入"));
    }
}

FIXTURE_TEST_MAIN(TestFbDriver)
#include "tst_fbdriver.moc"
