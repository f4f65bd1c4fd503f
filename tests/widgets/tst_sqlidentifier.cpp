/*
 * Checks how a name is turned into a quoted SQL identifier: each data row is quoted, compared with
 * the expected text, and then examined for a quote that could end the identifier early.
 */
#include <QApplication>

#include "tests/fixture/Fixture.h"
#include "toolkit/widgets/SqlIdentifier.h"

#include <QTest>

class TestSqlIdentifier : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quoting_data();
    void quoting();
};

void TestSqlIdentifier::quoting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "ACC_KIND" << "\"ACC_KIND\"";
    // Only a plain name in lower case is raised to upper case; one with a space, such as Acc No,
    // keeps its spelling.
    QTest::newRow("plain lower case means upper case") << "acc_no" << "\"ACC_NO\"";
    QTest::newRow("dollar and digits") << "RDB$FIELDS2" << "\"RDB$FIELDS2\"";
    QTest::newRow("starts with a digit") << "1ACC" << "\"1ACC\"";
    QTest::newRow("mixed case with a space kept") << "Acc No" << "\"Acc No\"";
    QTest::newRow("quote doubled") << "ACC_KIND\" where 1=1 --" << "\"ACC_KIND\"\" where 1=1 --\"";
    QTest::newRow("statement fragment") << "ACC_NO; delete from ACC_KIND" << "\"ACC_NO; delete from ACC_KIND\"";
    QTest::newRow("already quoted stays a name") << "\"ACC_NO\"" << "\"\"\"ACC_NO\"\"\"";
    QTest::newRow("Chinese") << "科目" << "\"科目\"";
    QTest::newRow("empty") << "" << "\"\"";
}

void TestSqlIdentifier::quoting()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString quoted = toolkit::sqlIdentifier(name);
    QCOMPARE(quoted, expected);
    // Inside the outer quotes no quote stands alone, so the name cannot end early.
    const QString inner = quoted.mid(1, quoted.size() - 2);
    QCOMPARE(inner.count(QLatin1Char('"')) % 2, 0);
    // An even count alone is not enough, as a"b"c has two quotes and neither is doubled. Taking
    // out the pairs must leave none.
    QVERIFY(!QString(inner).replace(QStringLiteral("\"\""), QString()).contains(QLatin1Char('"')));
}

FIXTURE_TEST_MAIN(TestSqlIdentifier)
#include "tst_sqlidentifier.moc"
