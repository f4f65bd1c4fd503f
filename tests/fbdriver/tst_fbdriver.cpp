// The driver on embedded databases: text in UTF8, BIG_5 and NONE databases, exact numbers, the types
// and parameters, ARRAY columns, reading forward and back, metadata, identifiers, and the errors of
// open and of statements.

#include "tests/fbdriver/ArrayWriter.h"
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

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

using drivertest::TestConnection;
using fixture::TestDatabase;

namespace {

// What a row of ACC_KIND should read as. KIND_CODE has no member because it is the first character
// of the number: "4101" gives '4'.
struct Account {
    QString no;
    QString name;
    QString kindName;
    QString tag;
    QString memo;
};

// The order matters: charsets() expects entries 1 and 2 to be the rows whose names begin with 銷貨,
// sorted by number, and looks up 1101 by the name of entry 0.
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
    // Each character takes two bytes, so 銷貨 is be50 b366, four bytes in all, which is why it fills
    // a CHAR(4) of single bytes.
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
    // A text without an entry gives a null string, which accountScript() would turn into an empty
    // x'' literal. A text added to accounts() therefore needs its bytes in the table as well.
    return QString();
}

// ARRAY columns: SQL cannot write them, so the client's own array functions do (NUMERIC elements as
// their scaled integers, CHAR elements padded to bytes).
struct ArrayCase {
    QString column;
    QString declaration;
    QVariant written;  // as the array functions are given it
    QVariant expected; // what reading gives, NUMERIC as its exact digits
    // The first subscript in SQL, used for each dimension. Only the element names given to isql
    // need it: integer[-1:1] has the elements [-1], [0] and [1], but its value is read as an
    // ordinary list of three.
    int lowerBound = 1;
    bool qibaseReadsIt = true; // Qt's own driver reads this one right
};

// Each element becomes a QVariant holding an int, the type that INTEGER and SMALLINT elements are
// expected to have; arrays() compares the types too.
QVariantList ints(std::initializer_list<int> values)
{
    QVariantList list;
    for (int v : values)
        list << v;
    return list;
}

const QList<ArrayCase>& arrayCases()
{
    static const QList<ArrayCase> cases = [] {
        QVariantList big;
        // Runs from (1 - 100) * 300 = -29700 to (200 - 100) * 300 = 30000, which stays inside a
        // SMALLINT while giving 200 different elements of both signs.
        for (int i = 1; i <= 200; ++i)
            big << (i - 100) * 300;
        // The outer list is the first dimension: the second inner list of m starts with 4, so
        // element [2,1] is 4. The cube nests one level deeper in the same way.
        const QVariantList m = {ints({1, 2, 3}), ints({4, 5, 6})};
        const QVariantList cube = {QVariantList{ints({1, 2}), ints({3, 4})}, QVariantList{ints({5, 6}), ints({7, 8})}};
        const QDateTime ts1(QDate(2024, 2, 29), QTime(13, 45, 30, 500));
        const QDateTime ts2(QDate(2000, 1, 1), QTime(0, 0));
        // For NUMERIC the written integer and the expected digits differ by the scale: 123456789
        // in numeric(9,2) is 1234567.89, and -1 in numeric(18,4) is -0.0001. CHAR elements are
        // expected with their padding, so "x" in char(3) reads as "x" and two blanks. The short
        // OCTETS element is expected with a blank as well, unlike column OZ of TYPES, which is
        // filled up with zero bytes.
        return QList<ArrayCase>{
            {QStringLiteral("I"), QStringLiteral("integer[3]"), ints({1, -2, 2147483647}), ints({1, -2, 2147483647})},
            {QStringLiteral("S"), QStringLiteral("smallint[2]"), ints({7, -32768}), ints({7, -32768})},
            {QStringLiteral("G"), QStringLiteral("bigint[2]"), QVariantList{9223372036854775807LL, qlonglong(-1)},
             QVariantList{9223372036854775807LL, qlonglong(-1)}},
            {QStringLiteral("F"), QStringLiteral("float[2]"), QVariantList{1.5, -2.25}, QVariantList{1.5, -2.25}},
            {QStringLiteral("D"), QStringLiteral("double precision[2]"), QVariantList{3.25, -1e300}, QVariantList{3.25, -1e300}},
            {QStringLiteral("N"), QStringLiteral("numeric(9,2)[2]"), ints({123456789, -5}),
             QVariantList{QStringLiteral("1234567.89"), QStringLiteral("-0.05")}, 1, false},
            {QStringLiteral("N18"), QStringLiteral("numeric(18,4)[2]"), QVariantList{123456789012345678LL, qlonglong(-1)},
             QVariantList{QStringLiteral("12345678901234.5678"), QStringLiteral("-0.0001")}, 1, false},
            {QStringLiteral("DT"), QStringLiteral("date[2]"), QVariantList{QDate(2024, 2, 29), QDate(1858, 11, 17)},
             QVariantList{QDate(2024, 2, 29), QDate(1858, 11, 17)}},
            {QStringLiteral("TM"), QStringLiteral("time[2]"), QVariantList{QTime(13, 45, 30, 123), QTime(0, 0)},
             QVariantList{QTime(13, 45, 30, 123), QTime(0, 0)}},
            {QStringLiteral("TS"), QStringLiteral("timestamp[2]"), QVariantList{ts1, ts2}, QVariantList{ts1, ts2}},
            {QStringLiteral("BO"), QStringLiteral("boolean[2]"), QVariantList{true, false}, QVariantList{true, false}},
            {QStringLiteral("CH"), QStringLiteral("char(3)[2]"), QVariantList{QStringLiteral("x"), QStringLiteral("銷")},
             QVariantList{QStringLiteral("x  "), QStringLiteral("銷  ")}, 1, false},
            {QStringLiteral("VC"), QStringLiteral("varchar(5)[3]"),
             QVariantList{QStringLiteral("ab"), QStringLiteral("銷貨收入退"), QString(QLatin1String(""))},
             QVariantList{QStringLiteral("ab"), QStringLiteral("銷貨收入退"), QString(QLatin1String(""))}},
            {QStringLiteral("VE"), QStringLiteral("varchar(2)[2]"), QVariantList{QStringLiteral("😀😀"), QStringLiteral("a")},
             QVariantList{QStringLiteral("😀😀"), QStringLiteral("a")}},
            {QStringLiteral("OC"), QStringLiteral("char(2)[2] character set octets"), QVariantList{QByteArray("AB"), QByteArray("C")},
             QVariantList{QByteArray("AB"), QByteArray("C ")}, 1, false},
            {QStringLiteral("OV"), QStringLiteral("varchar(3)[2] character set octets"), QVariantList{QByteArray("ab"), QByteArray("xyz")},
             QVariantList{QByteArray("ab"), QByteArray("xyz")}, 1, false},
            {QStringLiteral("NV"), QStringLiteral("varchar(3)[2] character set none"), QVariantList{QStringLiteral("a"), QStringLiteral("xyz")},
             QVariantList{QStringLiteral("a"), QStringLiteral("xyz")}, 1, false},
            // Qt's own driver hands a matrix over as one flat list.
            {QStringLiteral("M"), QStringLiteral("integer[2,3]"), m, m, 1, false},
            {QStringLiteral("B3"), QStringLiteral("integer[2,2,2]"), cube, cube, 1, false},
            {QStringLiteral("LB"), QStringLiteral("integer[-1:1]"), ints({10, 20, 30}), ints({10, 20, 30}), -1},
            {QStringLiteral("BIG"), QStringLiteral("smallint[1:200]"), big, big},
        };
    }();
    return cases;
}

// Elements as isql shows them cast to text; doubles are compared as numbers.
QString asIsqlText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        // isql prints four digits after the second while QTime holds milliseconds, so a zero is
        // added: 13:45:30.123 becomes 13:45:30.1230. Date-times below get the same treatment.
        return v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char('0');
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QLatin1Char('0');
    case QMetaType::QByteArray:
        // Latin-1 maps each byte to one character, so the bytes of an OCTETS element are compared
        // without any decoding.
        return QString::fromLatin1(v.toByteArray());
    default:
        // Integers, strings and the exact digits of a NUMERIC need no special form. Doubles do not
        // arrive here from arraysAgainstIsql(), which compares them before it asks for a text.
        return v.toString();
    }
}

// Every element with its subscripts ("2,1"), the last dimension varying fastest.
void forEachElement(const QVariant& value, int lowerBound, const QString& prefix,
                    const std::function<void(const QString&, const QVariant&)>& visit)
{
    // An invalid value converts to an empty list and so causes no visit. Callers that need
    // elements have to check for that themselves, as arraysAgainstIsql() does with its count.
    const QVariantList list = value.toList();
    for (int i = 0; i < list.size(); ++i) {
        // The prefix carries the subscripts of the outer lists. For {{1,2,3},{4,5,6}} with a lower
        // bound of 1 the visits are "1,1", "1,2", "1,3", "2,1", "2,2" and "2,3".
        const QString subscript = (prefix.isEmpty() ? QString() : prefix + QLatin1Char(',')) + QString::number(i + lowerBound);
        if (list.at(i).typeId() == QMetaType::QVariantList)
            forEachElement(list.at(i), lowerBound, subscript, visit);
        else
            visit(subscript, list.at(i));
    }
}

QString accountScript(bool big5Bytes)
{
    QString sql = QStringLiteral(
        "create table ACC_KIND (ACC_NO varchar(20) not null primary key, ACC_NAME varchar(25), KIND_CODE char(1),\n"
        "  KIND_CODE_NAME varchar(10), TAG char(4), MEMO blob sub_type text);\n");
    for (const Account& a : accounts()) {
        // For a NONE database the text goes in as a hexadecimal literal, so the stored bytes do
        // not depend on the character set of the script. The other form puts the text between
        // quotes without escaping it, so the texts in accounts() must hold no single quote.
        const auto lit = [&](const QString& s) {
            return big5Bytes ? QStringLiteral("x'%1'").arg(big5Hex(s)) : QStringLiteral("'%1'").arg(s);
        };
        // The values go in through a single arg() call, which replaces the markers in one pass; a
        // percent sign inside a value would not be taken for a marker. The hexadecimal and the
        // quoted form bring their own quotes, hence the bare %2, %4, %5 and %6.
        sql += QStringLiteral("insert into ACC_KIND values ('%1', %2, '%3', %4, %5, %6);\n")
                   .arg(a.no, lit(a.name), a.no.left(1), lit(a.kindName), lit(a.tag), lit(a.memo));
    }
    return sql;
}

} // namespace

// initTestCase() fills the databases that most slots share, and those slots only select from them,
// so they can run singly and in any order. A test that needs another character set or other
// connect options makes its own connection or database. Slots with a _data partner run once per
// row, which is why anything costly to build is kept in a member.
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
    void longParameters_data();
    void longParameters();
    void longParameterNamedInTheError();
    void nullValuesOfQtTypes_data();
    void nullValuesOfQtTypes();
    void booleanParameters_data();
    void booleanParameters();
    void charPaddingInCharacters_data();
    void charPaddingInCharacters();

    void arrays_data();
    void arrays();
    void arraysAgainstIsql_data();
    void arraysAgainstIsql();
    void arraysAsQtsOwnDriverReadsThem_data();
    void arraysAsQtsOwnDriverReadsThem();
    void arrayNullsAgreeForwardAndBack();
    void arrayNumbersFollowThePrecisionPolicy();

    void readingForwardAndBack();
    void metadata();
    void numericLengthIsPrecision_data();
    void numericLengthIsPrecision();
    void primaryIndexOfNamesThatNeedQuotes_data();
    void primaryIndexOfNamesThatNeedQuotes();
    void escapeIdentifier_data();
    void escapeIdentifier();

    void openErrors_data();
    void openErrors();
    void statementErrors_data();
    void statementErrors();
    void closeWithAQueryOpen();
    void otherConnectOptions();

private:
    // Can be used once initTestCase() has made m_connection; before that the pointer is empty.
    QSqlDatabase& db() { return m_connection->db(); }
    // A QVERIFY that fails in here returns from this function only. It is the last step of
    // initTestCase(), so nothing goes on with a half-made database, and QTest runs no test slot
    // once initTestCase() has failed.
    void makeArrayDatabase();
    // One statement's single row read forward only or scrollable.
    QVariant arrayValue(const QString& column, bool forwardOnly, QSql::NumericalPrecisionPolicy policy);

    // Members are destroyed in reverse order, so with this order each connection goes before the
    // database it has open. cleanupTestCase() does the same explicitly; a new connection should be
    // declared after its database.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TestConnection> m_connection;
    // Made by the first row of longParameters() that asks for a set other than UTF8, then kept for
    // the later rows.
    std::unique_ptr<TestConnection> m_singleByteConnection; // WIN1252
    std::unique_ptr<TestDatabase> m_isqlDatabase;           // for what isql shows of expressions
    std::unique_ptr<TestDatabase> m_arrayDatabase;
    std::unique_ptr<TestConnection> m_arrayConnection;
    QMap<QString, QString> m_isqlElements;      // "COLUMN[1,2]" -> the element's text as isql shows it
    // Holds only the columns whose case has qibaseReadsIt set.
    QMap<QString, QVariant> m_qibaseArrays;     // column -> the value Qt's own driver reads
};

void TestFbDriver::initTestCase()
{
    drivertest::registerDriver();
    QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("VANTRELFB")));

    // One database for the read-only cases; it is filled before the driver opens it, since two
    // processes cannot share an embedded file.
    m_database = TestDatabase::create(QStringLiteral("types"));
    QVERIFY(m_database);
    // Row 1 of TYPES has a value in each column and row 2 has NULL in all but ID; the tests of
    // types, parameters and NULLs count on these two ids. A column added to TYPES changes the
    // count in metadata(). The block that fills CENTS holds semicolons of its own, so the script
    // changes isql's terminator around it; filling a million rows on the server needs no million
    // statements in the script. MixedPlain is unquoted, so it is stored as MIXEDPLAIN.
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
        "insert into \"Odd \"\"Name\"\" T\" values (7);\n"
        "create table BOOLS (ID integer not null, B boolean, I integer, S smallint, G bigint, N numeric(5,2),\n"
        "  D double precision);\n"
        "insert into BOOLS values (1, true, 1, 1, 1, 1.00, 1);\n"
        "insert into BOOLS values (2, false, 0, 0, 0, 0, 0);\n"
        "create table NUMERICS (E decimal(3), F numeric(5,0), G decimal(4,1), H numeric(18,0), K decimal(10,3));\n"
        "create table \"Quoted Table\" (\"Id\" integer not null primary key, X integer);\n"
        "create table \"lowercase\" (\"id\" integer not null, \"code\" varchar(5) not null,\n"
        "  constraint pk_lowercase primary key (\"id\", \"code\"));\n"
        "create table MixedPlain (ID integer not null primary key);\n")
        + accountScript(false));
    // Each entry fills one column of its own row, and the ids are repeated in numbers_data(), so
    // the two lists must change together. NUMERIC(18,4) is stored as a 64-bit integer scaled by
    // 10000: 922337203685477.5807 is 9223372036854775807, the largest there is, and row 9 is the
    // smallest.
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
    // Each arg() fills the lowest marker still left: %1 the column, %2 the id, %3 the literal. The
    // columns not named stay NULL.
    for (const auto& [id, column, literal] : numbers)
        inserts += QStringLiteral("insert into NUMS (ID, %1) values (%2, %3);\n").arg(column).arg(id).arg(literal);
    m_database->execute(inserts);

    m_connection = std::make_unique<TestConnection>(m_database->databaseName());
    QVERIFY2(m_connection->open(m_database->user(), m_database->password()), qPrintable(db().lastError().text()));

    makeArrayDatabase();
}

void TestFbDriver::makeArrayDatabase()
{
    m_arrayDatabase = TestDatabase::create(QStringLiteral("arrays"));
    QVERIFY(m_arrayDatabase);
    QString ddl = QStringLiteral("create table ARRAYS (ID integer not null primary key");
    for (const ArrayCase& a : arrayCases())
        ddl += QStringLiteral(", %1 %2").arg(a.column, a.declaration);
    ddl += QStringLiteral(");\ninsert into ARRAYS (ID) values (1);\ninsert into ARRAYS (ID) values (2);\n"
                          "create view ARRAY_VIEW (ID, VIEW_I, VIEW_CH) as select ID, I, CH from ARRAYS;\n");
    m_arrayDatabase->execute(ddl);

    // Written through the client's own array functions; on Linux read back by Qt's own driver in
    // this process too, then let go, for isql.
    QList<drivertest::ArrayValue> values;
    for (const ArrayCase& a : arrayCases())
        values.append({a.column, a.written});
    const QString written = drivertest::writeArrays(fixture::clientLibrary(), m_arrayDatabase->databaseName(),
                                                    m_arrayDatabase->user(), m_arrayDatabase->password(),
                                                    QStringLiteral("ARRAYS"), QStringLiteral("ID"), 1, values);
    QVERIFY2(written.isEmpty(), qPrintable(written));
#if !defined(Q_OS_WIN)
    QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")));
    {
        QSqlDatabase qibase = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("array-reader"));
        qibase.setDatabaseName(m_arrayDatabase->databaseName());
        QVERIFY2(qibase.open(m_arrayDatabase->user(), m_arrayDatabase->password()), qPrintable(qibase.lastError().text()));
        for (const ArrayCase& a : arrayCases()) {
            if (!a.qibaseReadsIt)
                continue;
            QSqlQuery q(qibase);
            q.setForwardOnly(true);
            QVERIFY2(q.exec(QStringLiteral("select %1 from ARRAYS where ID = 1").arg(a.column)), qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            m_qibaseArrays.insert(a.column, q.value(0));
        }
        qibase.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("array-reader"));
#endif

    // Every element as isql reads it, one subscript at a time; one statement per column.
    QString script = QStringLiteral("set list on;\n");
    QStringList keys;
    for (const ArrayCase& a : arrayCases()) {
        QStringList items;
        forEachElement(a.expected, a.lowerBound, QString(), [&](const QString& subscript, const QVariant&) {
            const QString element = QStringLiteral("%1[%2]").arg(a.column, subscript);
            items << QStringLiteral("'[' || cast(%1 as varchar(40)) || ']' as E%2").arg(element).arg(keys.size());
            keys << element;
        });
        script += QStringLiteral("select ") + items.join(QStringLiteral(", ")) + QStringLiteral(" from ARRAYS where ID = 1;\n");
    }
    QString error;
    const QString out = m_arrayDatabase->run(script, &error);
    QVERIFY2(!out.isNull(), qPrintable(error));
    QStringList texts;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.size() < 2 || line.at(0) != QLatin1Char('E') || !line.at(1).isDigit())
            continue;
        const qsizetype open = line.indexOf(QLatin1Char('['));
        const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
        if (open >= 0 && close > open)
            texts << line.mid(open + 1, close - open - 1);
    }
    QCOMPARE(texts.size(), keys.size());
    for (int i = 0; i < keys.size(); ++i)
        m_isqlElements.insert(keys.at(i), texts.at(i));

    m_arrayConnection = std::make_unique<TestConnection>(m_arrayDatabase->databaseName());
    QVERIFY2(m_arrayConnection->open(m_arrayDatabase->user(), m_arrayDatabase->password()),
             qPrintable(m_arrayConnection->db().lastError().text()));
}

void TestFbDriver::cleanupTestCase()
{
    // Each connection is closed before its database is removed. Resetting an empty pointer does
    // nothing, so this also works when initTestCase() stopped early or when the members made on
    // demand were not needed.
    m_arrayConnection.reset();
    m_arrayDatabase.reset();
    m_isqlDatabase.reset();
    m_singleByteConnection.reset();
    m_connection.reset();
    m_database.reset();
}

void TestFbDriver::charsets_data()
{
    QTest::addColumn<QString>("databaseSet");
    QTest::addColumn<QString>("connectionSet");
    QTest::addColumn<bool>("big5Bytes");
    QTest::addColumn<QStringList>("tags"); // TAG char(4) of 4101 and 1101, as stored

    // CHAR(4) counts characters in UTF8 and BIG_5, so a text of two characters is followed by two
    // blanks. The first entry belongs to account 4101, the second to 1101.
    const QStringList padded = {QStringLiteral("銷貨  "), QStringLiteral("現金  ")};
    const QStringList full = {QStringLiteral("銷貨"), QStringLiteral("現金")};
    QTest::newRow("UTF8 database, UTF8 connection") << "UTF8" << "UTF8" << false << padded;
    // Where the two sets differ, the server converts between them, and the driver has to decode
    // and encode in the set of the connection, not of the database.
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

    // The function runs once per data row, and the static counter gives each run a database name
    // of its own.
    static int n = 0;
    auto database = TestDatabase::create(QStringLiteral("charset-%1").arg(++n), databaseSet);
    QVERIFY(database);
    database->execute(accountScript(big5Bytes));

    // Declared after the database, so it is destroyed, and the file closed, before the database
    // goes.
    TestConnection connection(database->databaseName(), QStringLiteral("CHARSET=") + connectionSet);
    QVERIFY2(connection.open(database->user(), database->password()), qPrintable(connection.db().lastError().text()));
    {
        // The inner block ends the query before the connection is removed.
        QSqlQuery q(connection.db());
        q.setForwardOnly(true);
        QVERIFY(q.prepare(QStringLiteral("select ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME, TAG, MEMO from ACC_KIND "
                                         "where ACC_NAME like ? order by ACC_NO")));
        // The search text itself is encoded on its way to the server. A wrong conversion of
        // parameters would find no row, even if reading were right.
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
        // next() returns false at the end of the rows and on an error alike; only lastError()
        // tells them apart.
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
    // The literal is rounded once, from the decimal digits to the closest double, which makes it
    // the reference for the low-precision result.
    QTest::addColumn<double>("nearest");

    QTest::newRow("numeric(15,2) 1234567.89") << 1 << "A" << "1234567.89" << 1234567.89;
    QTest::newRow("numeric(15,2) -0.05") << 2 << "A" << "-0.05" << -0.05;
    // The text has as many decimals as the column's scale, whatever was written in the insert: 0
    // reads as 0.00 here, and 10000 as 10000.0000 in the column with scale 4.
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

    // The same stored number is read under each policy, with a new query each time, so that no
    // state of an earlier policy can help.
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
            // High precision has to hand over a string: a double could not hold the 18 digits of
            // the larger values.
            QCOMPARE(v.typeId(), QMetaType::QString);
            QCOMPARE(v.toString(), text);
        } else if (policy == QSql::LowPrecisionInt64) {
            QCOMPARE(v.typeId(), QMetaType::LongLong);
            // The integer is rounded, not cut: 1234567.89 gives 1234568, -12.3 gives -12 and -0.05
            // gives 0.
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
    // 0.01 has no exact binary form, so adding a million doubles would drift away from 10000. The
    // server adds scaled integers, and the text shows both decimals of the exact sum.
    QCOMPARE(q.value(0).toString(), QStringLiteral("10000.00"));
    QCOMPARE(q.value(1).toLongLong(), 1000000LL);
    const QSqlField field = q.record().field(0);
    // The field describes the column, not the value just read: it says double, although this
    // policy delivers a string.
    QCOMPARE(field.metaType(), QMetaType::fromType<double>());
    QCOMPARE(field.precision(), 2);

    // The same query object is used again; the new policy is set before the statement is run.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    QVERIFY(q.exec(QStringLiteral("select sum(V) from CENTS")));
    QVERIFY(q.next());
    QVERIFY2(q.value(0).toDouble() == 10000.0, qPrintable(QString::number(q.value(0).toDouble(), 'g', 17)));
}

void TestFbDriver::types_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected");

    // The C++ type of each expected value is part of the test, since types() compares meta types:
    // SMALLINT must come as int, FLOAT as double.
    QTest::newRow("smallint") << "S" << QVariant(-123);
    QTest::newRow("integer") << "I" << QVariant(2147483647);
    QTest::newRow("bigint") << "G" << QVariant(9223372036854775807LL);
    QTest::newRow("float") << "F" << QVariant(1.5);
    QTest::newRow("double") << "D" << QVariant(3.25);
    QTest::newRow("date") << "DT" << QVariant(QDate(2024, 2, 29));
    QTest::newRow("time") << "TM" << QVariant(QTime(13, 45, 30, 123));
    QTest::newRow("timestamp") << "TS" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 500)));
    QTest::newRow("boolean") << "BO" << QVariant(true);
    // The length is given because the first byte is zero; without it the array would be empty.
    QTest::newRow("binary blob") << "BL" << QVariant(QByteArray("\x00\xff\x10", 3));
    QTest::newRow("text blob") << "TX" << QVariant(QStringLiteral("text blob"));
    QTest::newRow("char, padded as stored") << "CH" << QVariant(QStringLiteral("ab "));
    QTest::newRow("varchar") << "VC" << QVariant(QStringLiteral("abc"));
    QTest::newRow("octets") << "OC" << QVariant(QByteArray("ABCD"));
    // Written as the two bytes 4142; in CHAR(4) OCTETS the rest is filled with zero bytes, not
    // blanks, and the driver must not trim them.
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
    // Compared before the values, because QVariant finds an int and a qlonglong of the same number
    // equal and a wrong type would slip through.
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
    // In the order of the select list above. A NULL still has the type of its column, so the code
    // that reads it can rely on the type without looking at the field.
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

    // Each value equals what row 1 of TYPES holds in that column, sometimes in another Qt type. A
    // loss or a wrong scale on the way makes the comparison fail to find the row.
    QTest::newRow("int to smallint") << "S" << QVariant(-123);
    QTest::newRow("int to integer") << "I" << QVariant(2147483647);
    QTest::newRow("qlonglong to bigint") << "G" << QVariant(9223372036854775807LL);
    QTest::newRow("double to float") << "F" << QVariant(1.5);
    QTest::newRow("double to double") << "D" << QVariant(3.25);
    // 1234567.89 has no exact binary form, yet it must match the stored decimal exactly, so it has
    // to be rounded to two decimals somewhere on the way.
    QTest::newRow("double to numeric") << "N" << QVariant(1234567.89);
    QTest::newRow("date") << "DT" << QVariant(QDate(2024, 2, 29));
    QTest::newRow("time") << "TM" << QVariant(QTime(13, 45, 30, 123));
    QTest::newRow("datetime") << "TS" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 500)));
    QTest::newRow("bool") << "BO" << QVariant(true);
    // The column holds "ab" and a blank. SQL ignores trailing blanks when it compares text, so the
    // value matches with its padding and, in the last row, without a difference.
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
    // Exactly one: row 2 holds NULL, and a comparison with NULL is not true, so only row 1 can be
    // counted.
    QCOMPARE(q.value(0).toInt(), 1);

    // A NULL of no particular type matches the row of NULLs.
    QVERIFY(q.prepare(QStringLiteral("select ID from TYPES where %1 is not distinct from ?").arg(column)));
    // A plain "=" would find nothing here, since NULL = NULL is not true; "is not distinct from"
    // treats two NULLs as equal.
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
    // The order is chosen to change the parameter's type and length from run to run: two digits,
    // six digits, an int, one digit, a NULL and eight digits. A buffer or a type left over from
    // the run before would give a cut or a wrong number.
    const QList<QPair<QVariant, QVariant>> runs = {
        {QStringLiteral("41"), 42},
        {QStringLiteral("123456"), 123457},
        {7, 8},
        {QStringLiteral("1"), 2},
        {QVariant(), QVariant()},
        {QStringLiteral("99999999"), 100000000},
    };
    for (const auto& [in, out] : runs) {
        // After each exec() Qt counts bound values from the first place again, so this replaces
        // the old value instead of adding a second.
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
    // The second value has no placeholder. exec() itself has to fail, before any row is asked for.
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
    // Bound in another order than the placeholders stand in the statement (:id, :s, :i). Values
    // matched by call order instead of by name would find no row.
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
    // The text is 120,000 bytes long on its way, far past what a VARCHAR can take. char_length()
    // gives 40,000 only if the blob is understood as UTF-8; counted as bytes it would be three
    // times that.
    QCOMPARE(q.value(0).toLongLong(), 40000LL);

    QVERIFY(q.prepare(QStringLiteral("select octet_length(cast(? as blob sub_type binary)) from rdb$database")));
    // 100,000 bytes do not fit a 16-bit length, so a length cut on the way would show up in the
    // count.
    q.addBindValue(QByteArray(100000, '\x7f'));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), 100000LL);
}

void TestFbDriver::longParameters_data()
{
    QTest::addColumn<QString>("charset"); // of the connection
    QTest::addColumn<QString>("target");  // what the parameter is cast to
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("fits");

    // The longest VARCHAR the server takes is 32,765 bytes: up to there a value arrives whole, past
    // it the driver refuses it, naming it. A blob takes any length. Text of a UTF8 connection is
    // UTF8 on the way, up to 8,191 characters; a set of one byte a character takes 32,765.
    for (const int n : {32765, 32766, 65535, 65536, 70000}) {
        const QString text(n, QLatin1Char('x'));
        const QByteArray bytes(n, '\x7f');
        QTest::addRow("text %d to varchar", n) << "WIN1252" << "varchar(32765)" << QVariant(text) << (n <= 32765);
        QTest::addRow("binary %d to varchar", n) << "UTF8" << "varchar(32765) character set octets" << QVariant(bytes)
                                                 << (n <= 32765);
        QTest::addRow("text %d to a text blob", n) << "UTF8" << "blob sub_type text" << QVariant(text) << true;
        QTest::addRow("binary %d to a binary blob", n) << "UTF8" << "blob sub_type binary" << QVariant(bytes) << true;
        // Even the shortest of these texts has 32,765 characters, far more than the 8,191 of the
        // target, so none fits, whichever side refuses it.
        QTest::addRow("text %d to UTF8 varchar", n) << "UTF8" << "varchar(8191)" << QVariant(text) << false;
        QTest::addRow("text %d to integer", n) << "UTF8" << "integer" << QVariant(text) << false;
    }
    // Once cut to 16 bits these read as "zzzzz" and as the empty string.
    QTest::newRow("65,541 characters to varchar(10)")
        << "UTF8" << "varchar(10)" << QVariant(QString(65536, QLatin1Char('a')) + QStringLiteral("zzzzz")) << false;
    QTest::newRow("65,536 characters to varchar(10)") << "UTF8" << "varchar(10)" << QVariant(QString(65536, QLatin1Char('x')))
                                                     << false;
    // Bytes are counted after encoding: characters of three bytes each.
    QTest::newRow("8,191 characters, 24,573 bytes of UTF-8")
        << "UTF8" << "varchar(8191)" << QVariant(QString(8191, QChar(0x92B7))) << true;
    // 8,192 x 3 = 24,576 bytes stay below the limit of 32,765, so length in bytes is no obstacle.
    // It is the one character beyond VARCHAR(8191) that makes this fail.
    QTest::newRow("8,192 characters of UTF-8") << "UTF8" << "varchar(8191)" << QVariant(QString(8192, QChar(0x92B7))) << false;
    // 10,922 x 3 = 32,766 bytes, one past the limit, although the number of characters alone looks
    // harmless. The next row sends the same text to a blob, where it fits.
    QTest::newRow("10,922 characters, 32,766 bytes of UTF-8")
        << "UTF8" << "varchar(8191)" << QVariant(QString(10922, QChar(0x92B7))) << false;
    QTest::newRow("10,922 characters, 32,766 bytes of UTF-8, to a blob")
        << "UTF8" << "blob sub_type text" << QVariant(QString(10922, QChar(0x92B7))) << true;
}

void TestFbDriver::longParameters()
{
    QFETCH(QString, charset);
    QFETCH(QString, target);
    QFETCH(QVariant, value);
    QFETCH(bool, fits);

    // The connection is made once, with the set of the first row that needs it. Later rows reuse
    // it without comparing sets, so all rows that are not UTF8 must name the same one.
    if (charset != QLatin1String("UTF8") && !m_singleByteConnection) {
        m_singleByteConnection =
            std::make_unique<TestConnection>(m_database->databaseName(), QStringLiteral("CHARSET=") + charset);
        QVERIFY2(m_singleByteConnection->open(m_database->user(), m_database->password()),
                 qPrintable(m_singleByteConnection->db().lastError().text()));
    }
    QSqlQuery q(charset == QLatin1String("UTF8") ? db() : m_singleByteConnection->db());
    q.setForwardOnly(true);
    QVERIFY2(q.prepare(QStringLiteral("select cast(? as %1) from rdb$database").arg(target)), qPrintable(q.lastError().text()));
    q.addBindValue(value);
    // Some errors come with exec() and others only when the row is fetched, so both steps decide
    // whether the value got through.
    const bool ran = q.exec() && q.next();
    if (fits) {
        QVERIFY2(ran, qPrintable(q.lastError().text()));
        // The whole value is compared, not just its length, so a value damaged in the middle fails
        // too.
        QCOMPARE(q.value(0), value);
        return;
    }
    QVERIFY(!ran);
    const QSqlError error = q.lastError();
    QCOMPARE(error.type(), QSqlError::StatementError);
    // The message counts encoded bytes. The WIN1252 rows use only the letter x, which is one byte
    // in either set, so counting in UTF-8 gives the right figure for them as well.
    const qsizetype bytes = value.typeId() == QMetaType::QString ? value.toString().toUtf8().size() : value.toByteArray().size();
    // Only past the limit is the wording that of the driver. Shorter values are refused because of
    // the target of the cast, for example 32,765 letters as an integer, and there the type of the
    // error is all that is checked.
    if (bytes > 32765) {
        // Which parameter, how long it is, and how long it may be.
        QVERIFY2(error.databaseText().contains(QStringLiteral("Parameter 1 ")), qPrintable(error.databaseText()));
        QVERIFY2(error.databaseText().contains(QString::number(bytes)), qPrintable(error.databaseText()));
        QVERIFY2(error.databaseText().contains(QStringLiteral("32765")), qPrintable(error.databaseText()));
    }
    // The statement goes on with a value that fits.
    q.addBindValue(QStringLiteral("1"));
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
}

void TestFbDriver::longParameterNamedInTheError()
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    QVERIFY(q.prepare(QStringLiteral("select ID from TYPES where ID = :ID or VC = :LONGTEXT")));
    q.bindValue(QStringLiteral(":ID"), 1);
    q.bindValue(QStringLiteral(":LONGTEXT"), QString(70000, QLatin1Char('x')));
    QVERIFY(!q.exec());
    const QString text = q.lastError().databaseText();
    // The message gives both the position and the name. The short value is bound first, so a
    // message that always blamed the first parameter would fail here.
    QVERIFY2(text.contains(QStringLiteral("Parameter 2 (:LONGTEXT)")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("70000")), qPrintable(text));
}

void TestFbDriver::nullValuesOfQtTypes_data()
{
    QTest::addColumn<QString>("column"); // of TYPES, whose row 2 holds NULLs
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("row");        // the row the value matches, 0 none

    // The variants themselves are valid and have a type; it is their content that is null or
    // invalid. Each must be sent as a NULL, which only "is not distinct from" can show by finding
    // row 2.
    QTest::newRow("QString()") << "VC" << QVariant(QString()) << 2;
    QTest::newRow("QString() to char") << "CH" << QVariant(QString()) << 2;
    QTest::newRow("QByteArray() to octets") << "OC" << QVariant(QByteArray()) << 2;
    QTest::newRow("QByteArray() to a blob") << "BL" << QVariant(QByteArray()) << 2;
    QTest::newRow("QDate()") << "DT" << QVariant(QDate()) << 2;
    QTest::newRow("an invalid date") << "DT" << QVariant(QDate(2024, 2, 30)) << 2;
    QTest::newRow("QTime()") << "TM" << QVariant(QTime()) << 2;
    // An invalid time whose isNull() is nevertheless false, so the validity has to be tested and
    // not only whether it is null.
    QTest::newRow("an invalid time") << "TM" << QVariant(QTime::fromMSecsSinceStartOfDay(-5)) << 2;
    QTest::newRow("QDateTime()") << "TS" << QVariant(QDateTime()) << 2;
    QTest::newRow("a date-time of an invalid date") << "TS" << QVariant(QDateTime(QDate(2024, 2, 30), QTime(1, 0))) << 2;
    // The type of the column does not matter: a null date is a NULL for a text column too.
    QTest::newRow("QDate() to text") << "VC" << QVariant(QDate()) << 2;
    // Values, even empty ones, are values.
    QTest::newRow("empty text is no NULL") << "VC" << QVariant(QString(QLatin1String(""))) << 0;
    // Neither row can match: row 1 holds ABCD and row 2 a NULL, from which empty bytes are
    // distinct. Sent as a NULL, the value would find row 2.
    QTest::newRow("empty bytes are no NULL") << "OC" << QVariant(QByteArray("")) << 0;
    QTest::newRow("text to a text blob") << "TX" << QVariant(QStringLiteral("text blob")) << 1;
    QTest::newRow("a date") << "DT" << QVariant(QDate(2024, 2, 29)) << 1;
    QTest::newRow("a time") << "TM" << QVariant(QTime(13, 45, 30, 123)) << 1;
}

void TestFbDriver::nullValuesOfQtTypes()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(int, row);

    QSqlQuery q(db());
    q.setForwardOnly(true);
    // The two blob columns compare with a parameter cast to a blob of their own subtype; the other
    // columns take the parameter directly.
    const QString sql = column == QLatin1String("TX") || column == QLatin1String("BL")
                            ? QStringLiteral("select ID from TYPES where %1 is not distinct from cast(? as blob sub_type %2)")
                                  .arg(column, column == QLatin1String("TX") ? QStringLiteral("text") : QStringLiteral("binary"))
                            : QStringLiteral("select ID from TYPES where %1 is not distinct from ?").arg(column);
    QVERIFY(q.prepare(sql));
    q.addBindValue(value);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    if (row > 0) {
        QVERIFY2(q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toInt(), row);
    }
    // With row 0 this is the first fetch and states that nothing matches; otherwise it states that
    // there is no second match. The error is checked next because a failed fetch looks the same.
    QVERIFY(!q.next());
    QVERIFY2(!q.lastError().isValid(), qPrintable(q.lastError().text()));

    // And where the server reads the value as it is.
    QVERIFY(q.prepare(QStringLiteral("select case when cast(? as varchar(40)) is null then 1 else 0 end from rdb$database")));
    q.addBindValue(value);
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
    // Here no column is involved: the server itself says whether it received a NULL. Empty values
    // must give 0 like the other real values.
    QCOMPARE(q.value(0).toInt(), row == 2 ? 1 : 0);
}

void TestFbDriver::booleanParameters_data()
{
    // BOOLS: row 1 true and every number 1, row 2 false and 0. Qt's own driver takes any number but 0
    // as true, and true and false as 1 and 0.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("row");

    QTest::newRow("int 1 to boolean") << "B" << QVariant(1) << 1;
    QTest::newRow("int 0 to boolean") << "B" << QVariant(0) << 2;
    QTest::newRow("int 2 to boolean") << "B" << QVariant(2) << 1;
    QTest::newRow("qlonglong -1 to boolean") << "B" << QVariant(qlonglong(-1)) << 1;
    QTest::newRow("uint 0 to boolean") << "B" << QVariant(0u) << 2;
    // 2^64 - 1 does not fit a signed 64-bit integer; it is not 0 all the same and so counts as
    // true.
    QTest::newRow("qulonglong max to boolean") << "B" << QVariant(std::numeric_limits<qulonglong>::max()) << 1;
    QTest::newRow("bool to boolean") << "B" << QVariant(false) << 2;
    QTest::newRow("true to integer") << "I" << QVariant(true) << 1;
    QTest::newRow("false to integer") << "I" << QVariant(false) << 2;
    QTest::newRow("true to smallint") << "S" << QVariant(true) << 1;
    QTest::newRow("false to bigint") << "G" << QVariant(false) << 2;
    // The column has scale 2 and holds 1.00. True has to arrive as the number 1; taken as the
    // scaled integer 1 it would mean 0.01 and match no row.
    QTest::newRow("true to numeric(5,2)") << "N" << QVariant(true) << 1;
    QTest::newRow("true to double") << "D" << QVariant(true) << 1;
}

void TestFbDriver::booleanParameters()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(int, row);

    QSqlQuery q(db());
    q.setForwardOnly(true);
    QVERIFY(q.prepare(QStringLiteral("select ID from BOOLS where %1 = ?").arg(column)));
    q.addBindValue(value);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY2(q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toInt(), row);
    QVERIFY(!q.next());
}

void TestFbDriver::charPaddingInCharacters_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // CHAR(4) counts characters, and an emoji is one character but two UTF-16 units. Two emoji and
    // two blanks are expected, six units in a QString; padding or cutting by units would stop
    // after the emoji, which already fill four.
    QTest::newRow("two emoji in char(4)") << "cast('😀😀' as char(4))" << "😀😀  ";
    QTest::newRow("emoji and a letter in char(3)") << "cast('a😀' as char(3))" << "a😀 ";
    // Eight UTF-16 units for four characters: a cut at four units would lose two of the emoji.
    QTest::newRow("four emoji fill char(4)") << "cast('😀😀😀😀' as char(4))" << "😀😀😀😀";
    QTest::newRow("Chinese in char(3)") << "cast('銷' as char(3))" << "銷  ";
    // The blank in the text is its second character and the padding adds the third; the two cannot
    // be told apart in the result, so both must stay.
    QTest::newRow("emoji with its own blank") << "cast('😀 ' as char(3))" << "😀  ";
}

void TestFbDriver::charPaddingInCharacters()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);

    QSqlQuery q(db());
    q.setForwardOnly(true);
    QVERIFY2(q.exec(QStringLiteral("select %1 from rdb$database").arg(expression)), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), expected);

    // As isql shows it, in a database of its own.
    if (!m_isqlDatabase)
        m_isqlDatabase = TestDatabase::create(QStringLiteral("padding"));
    QVERIFY(m_isqlDatabase);
    QString error;
    // The expression needs no table, so an otherwise empty database will do. m_database is held
    // open by the driver in this process and is out of isql's reach.
    const QString out =
        m_isqlDatabase->run(QStringLiteral("set list on;\nselect '[' || %1 || ']' as E from rdb$database;\n").arg(expression), &error);
    QVERIFY2(!out.isNull(), qPrintable(error));
    const qsizetype open = out.indexOf(QLatin1Char('['));
    const qsizetype close = out.lastIndexOf(QLatin1Char(']'));
    QVERIFY(open >= 0 && close > open);
    // The driver's value was compared with the same expected text above, so passing both means
    // that the driver and isql agree, blanks included.
    QCOMPARE(out.mid(open + 1, close - open - 1), expected);
}

// The first argument is a whole statement, and the first field of its first row is what is
// returned. The function returns a value, so QVERIFY, which returns nothing, cannot be used in it:
// a failed statement gives a warning and an invalid QVariant, and the comparison in the calling
// test then fails.
QVariant TestFbDriver::arrayValue(const QString& sql, bool forwardOnly, QSql::NumericalPrecisionPolicy policy)
{
    QSqlQuery q(m_arrayConnection->db());
    q.setForwardOnly(forwardOnly);
    q.setNumericalPrecisionPolicy(policy);
    if (!q.exec(sql) || !q.next()) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return QVariant();
    }
    // This and the check of isNull() below only warn; the value is returned all the same.
    // arrayNullsAgreeForwardAndBack() makes the same two checks in a way that fails the test.
    if (q.record().field(0).metaType() != QMetaType::fromType<QVariantList>())
        qWarning("the field is not a list");
    const QVariant v = q.value(0);
    if (q.isNull(0) != v.isNull())
        qWarning("isNull() and the value disagree");
    return v;
}

void TestFbDriver::arrays_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("expected");
    for (const ArrayCase& a : arrayCases())
        QTest::newRow(qPrintable(a.column + QLatin1Char(' ') + a.declaration))
            << QStringLiteral("select %1 from ARRAYS where ID = 1").arg(a.column) << a.expected;
    const ArrayCase& i = arrayCases().at(0);
    // Taken by position, so inserting a case before CH would make the row "char through a view"
    // expect the value of another column.
    const ArrayCase& ch = arrayCases().at(11);
    // In these three rows the column has another name in the result than in ARRAYS. The bounds and
    // the element type must be found all the same, and the value must be the one read directly.
    QTest::newRow("through a view") << "select VIEW_I from ARRAY_VIEW where ID = 1" << i.expected;
    QTest::newRow("char through a view") << "select VIEW_CH from ARRAY_VIEW where ID = 1" << ch.expected;
    QTest::newRow("renamed in a derived table") << "select X from (select I as X, ID from ARRAYS) t where ID = 1" << i.expected;
}

void TestFbDriver::arrays()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, expected);
    // Forward-only and scrollable queries are both run for each statement, and the array has to be
    // the same in either.
    for (const bool forwardOnly : {true, false}) {
        const QVariant v = arrayValue(sql, forwardOnly, QSql::HighPrecision);
        QCOMPARE(v.typeId(), QMetaType::QVariantList);
        QCOMPARE(v, expected);
        // Each element of the type its column's values have.
        forEachElement(v, 1, QString(), [&](const QString&, const QVariant& element) {
            // Ends up holding the first innermost element of the expected value. It stands for
            // them all, since the elements of one array share a type; the subscripts play no part
            // here.
            QVariant want;
            forEachElement(expected, 1, QString(), [&](const QString&, const QVariant& e) {
                if (!want.isValid())
                    want = e;
            });
            // Inside the lambda a failed QCOMPARE leaves only the lambda, so the remaining
            // elements are still visited, but the failure is recorded and the test fails.
            QCOMPARE(element.metaType(), want.metaType());
        });
    }
}

void TestFbDriver::arraysAgainstIsql_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("lowerBound");
    QTest::addColumn<bool>("padded");
    // Only CHAR elements of a real character set count as padded. "varchar" does not begin with
    // "char", and the OCTETS column is left out so that its filling is compared byte for byte.
    for (const ArrayCase& a : arrayCases())
        QTest::newRow(qPrintable(a.column)) << a.column << a.lowerBound
                                            << (a.declaration.startsWith(QLatin1String("char")) && !a.declaration.contains(QLatin1String("octets")));
}

void TestFbDriver::arraysAgainstIsql()
{
    QFETCH(QString, column);
    QFETCH(int, lowerBound);
    QFETCH(bool, padded);
    // High precision makes NUMERIC elements come as digits, which can be compared with isql's text
    // directly.
    const QVariant v = arrayValue(QStringLiteral("select %1 from ARRAYS where ID = 1").arg(column), true, QSql::HighPrecision);
    int checked = 0;
    forEachElement(v, lowerBound, QString(), [&](const QString& subscript, const QVariant& element) {
        const QString key = QStringLiteral("%1[%2]").arg(column, subscript);
        QVERIFY2(m_isqlElements.contains(key), qPrintable(key));
        QString shown = m_isqlElements.value(key);
        ++checked;
        // isql writes a double with its own number of digits, so the text is read back as a number
        // instead of being compared as text. FLOAT elements come as double too and take this way.
        if (element.typeId() == QMetaType::Double) {
            QVERIFY2(shown.toDouble() == element.toDouble(), qPrintable(key + QLatin1Char(' ') + shown));
            return;
        }
        QString ours = asIsqlText(element);
        if (padded) {
            // The server pads a CHAR element to its bytes; the element holds its characters.
            while (shown.endsWith(QLatin1Char(' ')))
                shown.chop(1);
            while (ours.endsWith(QLatin1Char(' ')))
                ours.chop(1);
        }
        QCOMPARE(ours, shown);
    });
    QVERIFY(checked > 0);
    // The counts must agree, so an element that isql shows but the driver left out is noticed as
    // well. The bracket belongs to the prefix: without it, column N would also count the elements
    // of N18 and NV.
    QCOMPARE(checked, int(std::count_if(m_isqlElements.keyBegin(), m_isqlElements.keyEnd(), [&](const QString& k) {
                 return k.startsWith(column + QLatin1Char('['));
             })));
}

void TestFbDriver::arraysAsQtsOwnDriverReadsThem_data()
{
#if defined(Q_OS_WIN)
    QSKIP("Qt's own Firebird driver is not part of the Windows build");
#endif
    // Where Qt's own driver reads an array right (not NUMERIC, CHAR, OCTETS, NONE or more than one
    // dimension), ours reads the same list.
    QTest::addColumn<QString>("column");
    for (const ArrayCase& a : arrayCases())
        if (a.qibaseReadsIt)
            QTest::newRow(qPrintable(a.column)) << a.column;
}

void TestFbDriver::arraysAsQtsOwnDriverReadsThem()
{
    QFETCH(QString, column);
    const QVariantList theirs = m_qibaseArrays.value(column).toList();
    // Read with a scrollable query, whereas makeArrayDatabase() read the other side forward only.
    const QVariantList ours =
        arrayValue(QStringLiteral("select %1 from ARRAYS where ID = 1").arg(column), false, QSql::LowPrecisionDouble).toList();
    // An empty list would mean that the column was not read by makeArrayDatabase(); without this
    // check two empty lists would pass as equal.
    QVERIFY(!theirs.isEmpty());
    QCOMPARE(ours.size(), theirs.size());
    for (int i = 0; i < ours.size(); ++i) {
        // A FLOAT element may come as a float from Qt's own driver and as a double from ours, so
        // it is widened first. 1.5 and -2.25 are exact in both, which allows a direct comparison.
        if (theirs.at(i).typeId() == QMetaType::Float)
            QCOMPARE(ours.at(i).toDouble(), double(theirs.at(i).toFloat()));
        else
            QCOMPARE(ours.at(i), theirs.at(i));
    }
}

void TestFbDriver::arrayNullsAgreeForwardAndBack()
{
    // All arrays are read in one row, so each must be kept apart from the others. Field 0 is ID,
    // and the array columns follow from field 1 in the order of the cases.
    QStringList columns;
    for (const ArrayCase& a : arrayCases())
        columns << a.column;
    const QString sql = QStringLiteral("select ID, %1 from ARRAYS order by ID").arg(columns.join(QStringLiteral(", ")));
    for (const bool forwardOnly : {true, false}) {
        QSqlQuery q(m_arrayConnection->db());
        q.setForwardOnly(forwardOnly);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        for (int row = 1; row <= 2; ++row) {
            QVERIFY2(q.next(), qPrintable(q.lastError().text()));
            QCOMPARE(q.value(0).toInt(), row);
            for (int i = 1; i <= columns.size(); ++i) {
                const QVariant v = q.value(i);
                // Row 1 has a value in each column and row 2 a NULL in each, so the row number
                // alone says what to expect.
                QCOMPARE(q.isNull(i), row == 2);
                QCOMPARE(v.isNull(), row == 2);
                // A NULL array is still a valid variant of the list type: null, but not without a
                // type.
                QVERIFY(v.isValid());
                QCOMPARE(v.typeId(), QMetaType::QVariantList);
                QCOMPARE(q.record().field(i).metaType(), QMetaType::fromType<QVariantList>());
            }
        }
        QVERIFY(!q.next());
        QVERIFY(!q.lastError().isValid());
        if (!forwardOnly) {
            // Back to the first row: its arrays again.
            QVERIFY(q.first());
            // The query has already run past its last row and comes back, so the array must still
            // be available then. A forward-only query cannot do this and is left out.
            QCOMPARE(q.value(1), arrayCases().at(0).expected);
            QVERIFY(!q.isNull(1));
        }
    }
    // The last row read forward only before the cursor closes.
    QSqlQuery q(m_arrayConnection->db());
    q.setForwardOnly(true);
    // Descending order puts row 1, the one with values, last; in ascending order the last row
    // would hold only a NULL and prove nothing.
    QVERIFY(q.exec(QStringLiteral("select I from ARRAYS order by ID desc")));
    QVERIFY(q.last());
    QCOMPARE(q.value(0), arrayCases().at(0).expected);
}

void TestFbDriver::arrayNumbersFollowThePrecisionPolicy()
{
    const QString sql = QStringLiteral("select N from ARRAYS where ID = 1");
    QCOMPARE(arrayValue(sql, true, QSql::LowPrecisionDouble), QVariant(QVariantList{1234567.89, -0.05}));
    // Rounded for each element as for a plain column: 1234567.89 becomes 1234568 and -0.05 becomes
    // 0.
    QCOMPARE(arrayValue(sql, true, QSql::LowPrecisionInt64), QVariant(QVariantList{qlonglong(1234568), qlonglong(0)}));
    QCOMPARE(arrayValue(sql, true, QSql::HighPrecision), QVariant(QVariantList{QStringLiteral("1234567.89"), QStringLiteral("-0.05")}));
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
        // From the third row back to the second: the blob of a row passed earlier has to be
        // readable again.
        QVERIFY(q.previous());
        QCOMPARE(q.value(1).toString(), QStringLiteral("two"));
        QVERIFY(q.first());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.last());
        QCOMPARE(q.value(0).toInt(), 5);
        QCOMPARE(q.value(1).toString(), QStringLiteral("five"));
        // Positions count from 0, so 1 is the row with ID 2.
        QVERIFY(q.seek(1));
        QCOMPARE(q.value(1).toString(), QStringLiteral("two"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        // The five rows have the positions 0 to 4; 5 lies just past the last one.
        QVERIFY(!q.seek(5));
    }
    {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        QVERIFY(q.exec(sql));
        QVERIFY(q.next());
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("two"));
        // Forward only, seek() can still skip ahead: from position 1 to 3, which is ID 4, passing
        // over ID 3.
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
        // With no rows there is no last one, so this fails, but it must not leave an error behind:
        // an empty result is a normal outcome.
        QVERIFY(!q.last());
        QVERIFY(!q.lastError().isValid());
    }
}

void TestFbDriver::metadata()
{
    const QSqlRecord types = db().record(QStringLiteral("TYPES"));
    QCOMPARE(types.count(), 17);
    QCOMPARE(types.fieldName(0), QStringLiteral("ID"));
    // ID is declared not null and S is not, which is what the required status reflects.
    QCOMPARE(types.field(QStringLiteral("ID")).requiredStatus(), QSqlField::Required);
    QCOMPARE(types.field(QStringLiteral("S")).requiredStatus(), QSqlField::Optional);
    QCOMPARE(types.field(QStringLiteral("S")).metaType(), QMetaType::fromType<int>());
    QCOMPARE(types.field(QStringLiteral("N")).metaType(), QMetaType::fromType<double>());
    QCOMPARE(types.field(QStringLiteral("N")).precision(), 2);
    // The length of a text column is its declared number of characters.
    QCOMPARE(types.field(QStringLiteral("CH")).length(), 3);
    QCOMPARE(types.field(QStringLiteral("VC")).length(), 5);
    QCOMPARE(types.field(QStringLiteral("VC")).tableName(), QStringLiteral("TYPES"));

    // An unquoted name is folded to upper case as in SQL, so "acc_kind" finds ACC_KIND. The quoted
    // form further down is taken exactly as written.
    const QSqlRecord accounts = db().record(QStringLiteral("acc_kind"));
    QCOMPARE(accounts.count(), 6);
    QCOMPARE(accounts.field(QStringLiteral("ACC_NAME")).length(), 25);
    QCOMPARE(db().record(QStringLiteral("\"ACC_KIND\"")).count(), 6);
    QVERIFY(db().record(QStringLiteral("NO_SUCH_TABLE")).isEmpty());

    const QStringList tables = db().tables();
    QVERIFY(tables.contains(QStringLiteral("ACC_KIND")));
    QVERIFY(tables.contains(QStringLiteral("TYPES")));
    // System tables are left out of the plain list and come only when they are asked for, as on
    // the next line.
    QVERIFY(!tables.contains(QStringLiteral("RDB$RELATIONS")));
    QVERIFY(db().tables(QSql::SystemTables).contains(QStringLiteral("RDB$RELATIONS")));

    const QSqlIndex key = db().primaryIndex(QStringLiteral("ACC_KIND"));
    QCOMPARE(key.count(), 1);
    QCOMPARE(key.fieldName(0), QStringLiteral("ACC_NO"));
}

void TestFbDriver::numericLengthIsPrecision_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QList<int>>("precisions");
    QTest::newRow("columns") << "select A, B, C, D from NUMS" << QList<int>{15, 18, 9, 4} << QList<int>{2, 4, 2, 1};
    // The declared precision counts, not the room the storage has: decimal(3) says 3. Length is
    // the number of all digits and precision the number after the point, so decimal(10,3) gives 10
    // and 3.
    QTest::newRow("whole and small ones") << "select E, F, G, H, K from NUMERICS" << QList<int>{3, 5, 4, 18, 10}
                                          << QList<int>{0, 0, 1, 0, 3};
    QTest::newRow("renamed") << "select A as AMOUNT from NUMS" << QList<int>{15} << QList<int>{2};
    // Expressions carry no declared precision: the digits their storage holds.
    QTest::newRow("expressions") << "select cast(1 as numeric(18,2)), cast(1 as numeric(4,1)), sum(A) from NUMS"
                                 << QList<int>{18, 4, 18} << QList<int>{2, 1, 2};
}

void TestFbDriver::numericLengthIsPrecision()
{
    QFETCH(QString, sql);
    QFETCH(QList<int>, lengths);
    QFETCH(QList<int>, precisions);
    QSqlQuery q(db());
    q.setForwardOnly(true);
    QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
    // The statement is only prepared, never run: the description of the fields must be complete
    // before exec().
    const QSqlRecord r = q.record();
    QCOMPARE(r.count(), int(lengths.size()));
    for (int i = 0; i < r.count(); ++i) {
        QCOMPARE(r.field(i).length(), lengths.at(i));
        QCOMPARE(r.field(i).precision(), precisions.at(i));
    }
    // The driver's own description of a table says the same.
    if (sql.startsWith(QLatin1String("select A, B"))) {
        const QSqlRecord table = db().record(QStringLiteral("NUMS"));
        QCOMPARE(table.field(QStringLiteral("A")).length(), 15);
        QCOMPARE(table.field(QStringLiteral("D")).length(), 4);
        QCOMPARE(table.field(QStringLiteral("ID")).length(), 4); // an integer keeps its bytes
    }
}

void TestFbDriver::primaryIndexOfNamesThatNeedQuotes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("key"); // empty: no such table
    // The rows spell out one rule. A name in quotes is taken exactly; a plain word without quotes
    // is folded to upper case; a name that could not stand unquoted, here because of its blank, is
    // taken as it is. So lowercase looks for LOWERCASE, which does not exist, while "lowercase" in
    // quotes finds the table.
    QTest::newRow("spaced, as it stands") << "Quoted Table" << QStringList{"Id"};
    QTest::newRow("spaced, quoted") << "\"Quoted Table\"" << QStringList{"Id"};
    // The key has two columns, and their order in the constraint must be kept.
    QTest::newRow("lower case, quoted") << "\"lowercase\"" << QStringList{"id", "code"};
    QTest::newRow("lower case, plain, means upper case") << "lowercase" << QStringList{};
    QTest::newRow("plain, folded") << "mixedplain" << QStringList{"ID"};
    QTest::newRow("plain, quoted in upper case") << "\"MIXEDPLAIN\"" << QStringList{"ID"};
    // The table was created without quotes and is stored as MIXEDPLAIN, so the exact name
    // MixedPlain does not exist.
    QTest::newRow("plain, quoted in mixed case") << "\"MixedPlain\"" << QStringList{};
    QTest::newRow("plain upper case") << "ACC_KIND" << QStringList{"ACC_NO"};
}

void TestFbDriver::primaryIndexOfNamesThatNeedQuotes()
{
    QFETCH(QString, table);
    QFETCH(QStringList, key);
    const QSqlIndex index = db().primaryIndex(table);
    // Gathered into a list so that the number, the names and the order of the key columns are
    // compared at once. A table that is not found gives an empty index and so an empty list.
    QStringList fields;
    for (int i = 0; i < index.count(); ++i)
        fields << index.fieldName(i);
    QCOMPARE(fields, key);
    // The same table as record() finds.
    QCOMPARE(db().record(table).isEmpty(), key.isEmpty());
    for (const QString& f : key)
        QVERIFY2(db().record(table).contains(f), qPrintable(f));
}

void TestFbDriver::escapeIdentifier_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain") << "ACC_KIND" << "\"ACC_KIND\"";
    // A quote inside the name is doubled and the whole is put in quotes: A"B becomes "A""B".
    QTest::newRow("with a quote") << "A\"B" << "\"A\"\"B\"";
    QTest::newRow("with spaces") << "MY TABLE" << "\"MY TABLE\"";
    // Escaping a name twice must change nothing, or a name that has passed through two layers of
    // code would no longer be found.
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
        // For the names in these rows a leading quote is what marks them as escaped; A"B has one
        // inside but is not escaped.
        QCOMPARE(driver->isIdentifierEscaped(identifier, type), identifier.startsWith(QLatin1Char('"')));
        if (!escaped.isEmpty())
            QVERIFY(driver->isIdentifierEscaped(escaped, type));
    }
    // Firebird reads it back as the same name.
    QSqlQuery q(db());
    q.setForwardOnly(true);
    // Becomes "Odd ""Name"" T". Blanks, quotes and lower case must all survive, or the table made
    // in initTestCase() is not found. The check does not depend on the data row.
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
#if defined(Q_OS_WIN)
    const QString noClient = QStringLiteral("kernel32.dll");
    // Windows' client reaches files through a server only.
    const QString missingFile = fixture::server().databaseName(QStringLiteral("/nonexistent/vantrel/none.fdb"));
#else
    const QString noClient = QStringLiteral("libz.so.1");
    const QString missingFile = QStringLiteral("/nonexistent/vantrel/none.fdb");
#endif
    QTest::newRow("library without the entry") << good << QStringLiteral("VENDORLIB=") + noClient
                                               << "Unable to Find Procedure fb_get_master_interface" << "";
    QTest::newRow("isolation unknown") << good << "ISOLATION=DirtyWrite"
                                       << "Invalid value \"DirtyWrite\" for connect option ISOLATION" << "";
    QTest::newRow("character set unknown") << good << "CHARSET=KLINGON" << "Unsupported character set KLINGON" << "";
    QTest::newRow("database file missing") << missingFile << "" << "" << "335544344";
}

void TestFbDriver::openErrors()
{
    QFETCH(QString, databaseName);
    QFETCH(QString, options);
    QFETCH(QString, text);
    QFETCH(QString, nativeCode);

    // The options of the row replace the default CHARSET=UTF8 of TestConnection. In the last row
    // they are empty.
    TestConnection connection(databaseName == QLatin1String("<good>") ? m_database->databaseName() : databaseName, options);
    QVERIFY(!connection.open(m_database->user(), m_database->password()));
    QVERIFY(!connection.db().isOpen());
    QVERIFY(connection.db().isOpenError());
    const QSqlError error = connection.db().lastError();
    QCOMPARE(error.type(), QSqlError::ConnectionError);
    // An empty text in the row does not mean that no message is expected: the message must then
    // merely not be empty.
    if (!text.isEmpty())
        QCOMPARE(error.databaseText(), text);
    else
        QVERIFY(!error.databaseText().isEmpty());
    QCOMPARE(error.nativeErrorCode(), nativeCode);
    // A good open afterwards on the same connection object.
    connection.db().setDatabaseName(m_database->databaseName());
    // Without this the option that caused the failure would still be set, and the second open
    // would fail for the same reason. What is tested is that nothing else of the failed attempt
    // stays behind.
    connection.db().setConnectOptions(QString());
    QVERIFY2(connection.open(m_database->user(), m_database->password()), qPrintable(connection.db().lastError().text()));
}

void TestFbDriver::statementErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("nativeCode");
    QTest::addColumn<QString>("text"); // part of databaseText()

    // This error and the next have the same native code, so the part of the text is what tells
    // them apart.
    QTest::newRow("syntax error") << "selec 1 from rdb$database" << "335544569" << "Token unknown";
    QTest::newRow("unknown table") << "select * from NO_SUCH_TABLE" << "335544569" << "NO_SUCH_TABLE";
    QTest::newRow("conversion") << "select cast('x' as integer) from rdb$database" << "335544334" << "conversion error";
    // The message is the driver's own and there is no native code, since the statement is refused
    // without an error from the server.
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
    // Declared after the connection, so the query is destroyed first.
    QSqlQuery q(connection.db());
    q.setForwardOnly(true);
    QVERIFY(q.exec(QStringLiteral("select ID, TX from NAV order by ID")));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("one"));

    connection.db().close();
    // The cursor is gone although the query still exists and was in the middle of its rows.
    // Fetching, and running the old statement again, must fail in an orderly way.
    QVERIFY(!q.next());
    QVERIFY(!q.exec());

    QVERIFY(connection.open(m_database->user(), m_database->password()));
    // The same query object works again once the connection is reopened, with a new statement and
    // nothing left of the old cursor.
    QVERIFY(q.exec(QStringLiteral("select count(*) from NAV")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 5);
}

void TestFbDriver::otherConnectOptions()
{
    // The open has to succeed with a key that is not known, blanks around a key and a value, keys
    // in lower and mixed case, and the character set given as ISC_DPB_LC_CTYPE instead of CHARSET.
    // The Chinese name read below must come out right under these options.
    TestConnection connection(m_database->databaseName(),
                              QStringLiteral("no_such_key=1; ROLE=RoleName ;dialect=3;Wait_On_Locks=False;"
                                             "ISOLATION=RepeatableRead;ISC_DPB_LC_CTYPE=UTF8"));
    QVERIFY2(connection.open(m_database->user(), m_database->password()), qPrintable(connection.db().lastError().text()));
    QSqlQuery q(connection.db());
    q.setForwardOnly(true);
    QVERIFY(q.prepare(QStringLiteral("select ACC_NAME from ACC_KIND where ACC_NO = ?")));
    // One prepared statement is run three times. Each run reads its row but not on to the end, so
    // the next exec() meets a result that is still open.
    for (int run = 0; run < 3; ++run) {
        q.addBindValue(QStringLiteral("4101"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("銷貨收入"));
    }
}

FIXTURE_TEST_MAIN(TestFbDriver)
#include "tst_fbdriver.moc"
