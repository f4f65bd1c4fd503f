/*
 * Checks two ways of turning a name into a delimited SQL identifier. sqlIdentifier takes the name
 * as stored, so it keeps the case and doubles every quote inside. sqlIdentifierAsWritten takes
 * what a caller would type in SQL: a plain name goes to upper case, a properly quoted one passes
 * unchanged, and other text is quoted as it stands. Each result is compared with the exact text
 * expected, then checked by oneDelimitedName, which does not depend on the expected column.
 */
#include <QCoreApplication>

#include "tests/fixture/Fixture.h"
#include "toolkit/db/SqlIdentifier.h"

#include <QTest>

namespace {

// Inside the outer quotes no quote stands alone, so the name cannot end early.
bool oneDelimitedName(const QString& quoted)
{
    // The size test keeps out a lone quote, which would otherwise count as both the opening and
    // the closing one.
    if (quoted.size() < 2 || !quoted.startsWith(QLatin1Char('"')) || !quoted.endsWith(QLatin1Char('"')))
        return false;
    QString inner = quoted.mid(1, quoted.size() - 2);
    // Pairs are removed from left to right, so an odd run of quotes leaves one behind: A""B
    // becomes AB and passes, A"B keeps its quote and fails.
    return !inner.replace(QStringLiteral("\"\""), QString()).contains(QLatin1Char('"'));
}

} // namespace

class TestSqlIdentifier : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quoting_data();
    void quoting();
    void asWritten_data();
    void asWritten();
};

void TestSqlIdentifier::quoting_data()
{
    // Names exactly as the server stores them.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "ACC_KIND" << "\"ACC_KIND\"";
    QTest::newRow("lower case stays lower case") << "acc_no" << "\"acc_no\"";
    QTest::newRow("mixed case stays mixed case") << "Code" << "\"Code\"";
    QTest::newRow("dollar and digits") << "RDB$FIELDS2" << "\"RDB$FIELDS2\"";
    QTest::newRow("starts with a digit") << "1ACC" << "\"1ACC\"";
    QTest::newRow("mixed case with a space kept") << "Acc No" << "\"Acc No\"";
    QTest::newRow("quote doubled") << "ACC_KIND\" where 1=1 --" << "\"ACC_KIND\"\" where 1=1 --\"";
    QTest::newRow("statement fragment") << "ACC_NO; delete from ACC_KIND" << "\"ACC_NO; delete from ACC_KIND\"";
    // Quotes in a stored name are ordinary characters: each is doubled, then the outer pair is
    // added, which gives three at either end.
    QTest::newRow("already quoted stays a name") << "\"ACC_NO\"" << "\"\"\"ACC_NO\"\"\"";
    QTest::newRow("Chinese") << "科目" << "\"科目\"";
    QTest::newRow("31 characters") << "Column_Name_Of_31_Characters_Ab" << "\"Column_Name_Of_31_Characters_Ab\"";
    QTest::newRow("empty") << "" << "\"\"";
}

void TestSqlIdentifier::quoting()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString quoted = toolkit::sqlIdentifier(name);
    QCOMPARE(quoted, expected);
    QVERIFY(oneDelimitedName(quoted));
}

void TestSqlIdentifier::asWritten_data()
{
    // Names as a caller writes them in SQL.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "ACC_KIND" << "\"ACC_KIND\"";
    // Unquoted names in SQL are folded to upper case, so acc_no means the stored name ACC_NO.
    QTest::newRow("plain lower case means upper case") << "acc_no" << "\"ACC_NO\"";
    QTest::newRow("plain mixed case means upper case") << "MixedCase" << "\"MIXEDCASE\"";
    QTest::newRow("dollar and digits") << "RDB$FIELDS2" << "\"RDB$FIELDS2\"";
    QTest::newRow("quoted mixed case as written") << "\"MixedCase\"" << "\"MixedCase\"";
    QTest::newRow("quoted lower case as written") << "\"lowercase\"" << "\"lowercase\"";
    QTest::newRow("quoted with a space as written") << "\"Spaced Table\"" << "\"Spaced Table\"";
    QTest::newRow("quoted with doubled quotes as written") << "\"Odd \"\"Q\"\" T\"" << "\"Odd \"\"Q\"\" T\"";
    QTest::newRow("quoted Chinese as written") << "\"科目\"" << "\"科目\"";
    QTest::newRow("spaced, unquoted: as it stands") << "Spaced Table" << "\"Spaced Table\"";
    QTest::newRow("starts with a digit: as it stands") << "1ACC" << "\"1ACC\"";
    QTest::newRow("Chinese: as it stands") << "科目" << "\"科目\"";
    // The quote after A is not doubled, so this is no valid quoted name and all three quotes are
    // taken as part of the name.
    QTest::newRow("lone quote inside quotes") << "\"A\"B\"" << "\"\"\"A\"\"B\"\"\"";
    QTest::newRow("closed early, then SQL") << "\"ACC_KIND\" where 1=1 or \"X\"" << "\"\"\"ACC_KIND\"\" where 1=1 or \"\"X\"\"\"";
    QTest::newRow("quote open only") << "\"ACC_KIND" << "\"\"\"ACC_KIND\"";
    QTest::newRow("quote at the end only") << "ACC_KIND\"" << "\"ACC_KIND\"\"\"";
    // Between the outer quotes stand A and one doubled quote, so this is a valid quoted name and
    // passes unchanged.
    QTest::newRow("quote doubled at the very end") << "\"A\"\"\"" << "\"A\"\"\"";
    // Nothing stands between the quotes, so both count as characters: doubled they make four, and
    // the outer pair makes six.
    QTest::newRow("empty quotes are no name") << "\"\"" << "\"\"\"\"\"\"";
    QTest::newRow("one quote") << "\"" << "\"\"\"\"";
    // The blanks are not trimmed; with one in front, the text does not start with a quote and is
    // quoted whole.
    QTest::newRow("spaces around a quoted name") << " \"ACC\" " << "\" \"\"ACC\"\" \"";
    QTest::newRow("statement fragment") << "ACC_KIND; delete from ACC_KIND" << "\"ACC_KIND; delete from ACC_KIND\"";
    QTest::newRow("empty") << "" << "\"\"";
}

void TestSqlIdentifier::asWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString quoted = toolkit::sqlIdentifierAsWritten(name);
    QCOMPARE(quoted, expected);
    QVERIFY(oneDelimitedName(quoted));
}

FIXTURE_TEST_MAIN_WITH(QCoreApplication, TestSqlIdentifier)
#include "tst_sqlidentifier.moc"
