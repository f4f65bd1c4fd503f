// The query button: twelve month totals from ACC_MAST into the grid and the chart.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Accessible.h"
#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"
#include "tests/fixture/ToolTips.h"

#include "controls/zebdbgrid.h"
#include "data/DataModPub.h"
#include "toolkit/app/Color.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/chart/ChartReport.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/Format.h"
#include "toolkit/db/SqlConnection.h"
#include "toolkit/db/SqlDataSet.h"
#include "toolkit/db/SqlQuery.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"
#include "toolkit/skin/SkinStdLabel.h"
#include "toolkit/widgets/GridActions.h"
#include "toolkit/widgets/GridTable.h"

#include <QAccessible>
#include <QDir>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>

using fixture::TestDatabase;

namespace {

// Amounts of the cases below, on top of the sample data (whose years are 2025 and 2026).
const char* const Amounts = R"(
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '03', 'T301', 100.10);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '03', 'T301', 200.20);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '03', 'T301', -0.30);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '07', 'T301', 1234567.89);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2031', '03', 'T301', 999.00);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '03', 'T399', 555.00);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '05', 'T302', -300.25);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '06', 'T302', 100.00);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '06', 'T302', -100.00);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '04', 'T303', 1234567.89);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '04', 'T303', -2469135.78);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '08', 'T304', -500.25);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '09', 'T304', 500.25);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '01', 'T305', 1234567890123.45);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '02', 'T305', -99999999999.99);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '03', 'T305', 99999999999.99);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '04', 'T305', -9999999999999.99);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '05', 'T305', 9999999999999.99);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '05', 'T305', 9999999999999.99);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '05', 'T305', 9999999999999.99);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '06', 'T305', -0.01);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '01', 'T306', 12345678901234.56);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '02', 'T306', 90071992547409.93);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '03', 'T306', -90071992547409.93);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '04', 'T306', 92233720368547758.07);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '05', 'T306', -92233720368547758.08);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '06', 'T306', 0.01);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '07', 'T306', 1000000000000000.00);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '08', 'T306', 0.10);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '08', 'T306', 0.20);
insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '09', 'T306', 4503599627370495.99);
)";

// The exact totals of T306, month by month from 01 (the others are 0), as C-locale digits.
const QStringList ExactTotals{QStringLiteral("12345678901234.56"),   QStringLiteral("90071992547409.93"),
                              QStringLiteral("-90071992547409.93"),  QStringLiteral("92233720368547758.07"),
                              QStringLiteral("-92233720368547758.08"), QStringLiteral("0.01"),
                              QStringLiteral("1000000000000000"),    QStringLiteral("0.3"),
                              QStringLiteral("4503599627370495.99")};

// Digits as the user's locale writes them: its decimal point and minus sign.
QString inLocale(QString plain)
{
    // The text comes in by value, so the caller's string, such as an entry of ExactTotals, stays
    // as it is. QLocale() is read at the moment of the call, so the case must have set its default
    // locale before: under de_DE "-90071992547409.93" becomes "-90071992547409,93".
    return plain.replace(QLatin1Char('.'), QLocale().decimalPoint()).replace(QLatin1Char('-'), QLocale().negativeSign());
}

// Builds the twelve strings, "01=..." to "12=...", in the form harness::gridAmounts gives them, so
// that one comparison checks the named months and the zeros of all the others. Keys must have two
// digits: {"03", "300"} changes the third entry to "03=300", while a key "3" would match no month
// and leave it at "03=0".
QStringList zeroMonthsBut(const QMap<QString, QString>& months)
{
    QStringList out;
    for (int m = 1; m <= 12; ++m) {
        // Width 2 in base 10 with a zero as fill: 3 gives "03" and 12 gives "12".
        const QString mm = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
        out << mm + QLatin1Char('=') + months.value(mm, QStringLiteral("0"));
    }
    return out;
}

using harness::press;

// The month grid as it would look if its amount cell of row showed exactly text: the row's
// stripe colour and the column's font, as the grid paints a cell that is not highlighted.
QImage monthCellAs(Tzebdbgrid* g, const QImage& shot, int row, const QString& text)
{
    // Works on a copy of the screenshot and repaints one cell in it. If the result equals the shot
    // pixel for pixel, the grid had already painted that cell in just this way.
    QImage out = shot;
    // The last pixel column and row of the cell are left out, so whatever the grid draws along
    // those edges stays as it is in the shot.
    QRect inner(g->columnViewportPosition(1), g->rowViewportPosition(row), g->columnWidth(1) - 1, g->rowHeight(row) - 1);
    // The positions above count from the viewport, but the shot is of the whole grid, with its
    // header and frame. Without this shift the rectangle would land too far up and left.
    inner.translate(g->viewport()->mapTo(g, QPoint(0, 0)));
    QPainter p(&out);
    // Stripes are counted from the first row in view, rowAt(0): an even distance takes the
    // column's own colour, an odd one the zebra colour. With row 0 on top, row 3 is a zebra row.
    // The pen below follows the same test, so the two must be changed together.
    p.fillRect(inner, toolkit::toQColor((row - g->rowAt(0)) % 2 ? g->zebraColor() : g->column(1)->color()));
    // Text wider than the cell must end at its edge here and not spill into the month column.
    p.setClipRect(inner);
    p.setFont(g->column(1)->font());
    p.setPen(toolkit::toQColor((row - g->rowAt(0)) % 2 ? g->zebraFontColor() : g->column(1)->fontColor()));
    // Two pixels stay free on either side, which leaves the text the column width less 1 less 4.
    // everyTotalShowsWholeOrAsOverflow works out its own room with the same numbers, so a change
    // here is needed there too.
    p.drawText(inner.adjusted(2, 0, -2, 0), int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine), text);
    return out;
}

// Counts through the application's own connection, so DataModPub must be set when this is called.
// The table name is joined into the statement as it is, and so has to be a constant of the test.
int rowCount(const QString& table)
{
    toolkit::SqlQuery q;
    q.setConnection(DataModPub->SQLConnection1);
    q.setSql(QStringLiteral("select count(*) from ") + table);
    q.open();
    return q.field(0)->asInteger();
}

} // namespace

// The cases share one sample database, to which initTestCase adds the amounts above under account
// codes of their own. Most cases open a form, press the query button with a year and a code, and
// read the outcome back from the grid, the chart series or CDS_TMP. No case may change rows of the
// shared database, since later ones count on the same totals; those that need other data or a
// failing server create a database of their own.
class TestTotals : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private Q_SLOTS:
    // A failed check in here makes Qt Test skip all the cases, so none of them runs with m_db
    // empty.
    void initTestCase()
    {
        m_db = TestDatabase::sample(QStringLiteral("totals"));
        QVERIFY(m_db);
        m_db->execute(QString::fromUtf8(Amounts));
    }

    // Qt Test calls this before each case and each data row. It brings the application back to the
    // shared database after a case that had switched to its own.
    void init() { fixture::useDatabase(*m_db); }

    // March has three rows, 100.10 + 200.20 - 0.30 = 300. The 999.00 of 2031 and the 555.00 of
    // T399 lie in the same month, so a query that ignored the year would show 1299 and one that
    // ignored the account 855.
    void monthsWithAmountsAndMonthsWithout()
    {
        harness::ErrorBoxes errors;
        harness::Form form;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(form.get()),
                 zeroMonthsBut({{"03", "300"}, {"07", toolkit::floatToStr(1234567.89)}}));
        const QStringList bars = harness::bars(form.get());
        QCOMPARE(bars.size(), 12);
        QCOMPARE(bars[2], QStringLiteral("03月=300 blue"));
        QCOMPARE(bars[6], QStringLiteral("07月=%1 blue").arg(toolkit::floatToStr(1234567.89)));
        for (int i : {0, 1, 3, 4, 5, 7, 8, 9, 10, 11})
            QCOMPARE(bars[i], QStringLiteral("%1月=0 red").arg(i + 1, 2, 10, QLatin1Char('0')));
        // RAMT holds the total to the cent.
        form->CDS_TMP->setRecNo(6);
        // Record numbers count from 0 here, so 6 is month 07. The field is compared as a number,
        // apart from how the grid writes it.
        QCOMPARE(form->CDS_TMP->fieldByName(QStringLiteral("RAMT"))->asFloat(), 1234567.89);
    }

    // May holds the single amount -300.25, and June holds 100.00 and -100.00. June therefore has
    // rows but a total of 0, and has to look the same as a month with no rows.
    void negativeAndZeroMonthsAreRed()
    {
        harness::Form form;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T302"));
        QCOMPARE(harness::gridAmounts(form.get()), zeroMonthsBut({{"05", toolkit::floatToStr(-300.25)}}));
        QCOMPARE(harness::bars(form.get())[4], QStringLiteral("05月=%1 red").arg(toolkit::floatToStr(-300.25)));
        QCOMPARE(harness::bars(form.get())[5], QStringLiteral("06月=0 red")); // rows summing to exactly 0
        form->CDS_TMP->setRecNo(4);
        QCOMPARE(form->CDS_TMP->fieldByName(QStringLiteral("RAMT"))->asFloat(), -300.25);
        // The negative bar hangs below the zero line.
        const QRectF bar = form->Chart1->barRect(0, 4);
        // Pixel rows grow downwards, so a bar below the line has a top at or after it; one pixel
        // is allowed for rounding.
        QVERIFY(bar.top() >= form->Chart1->zeroLineY() - 1);
        QVERIFY(bar.height() > 1);
    }

    // The second press must replace the first one's bars: added to them they would be 24. T302 has
    // no rows in March, so the 300 of T301 has to be overwritten by a 0 and not just left
    // standing.
    void pressingAgainLeavesTwelveBars()
    {
        harness::Form form;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T302"));
        QCOMPARE(form->Series1->count(), 12);
        QCOMPARE(harness::gridAmounts(form.get())[2], QStringLiteral("03=0")); // nothing of T301 stays
        QCOMPARE(QAccessible::queryAccessibleInterface(form->Chart1)->childCount(), 12);
    }

    // The expected amount is taken from the grid's own cell, so the tooltip and the accessible
    // texts are held to the very string the grid shows. Index 6 is July, the month with
    // 1234567.89.
    void barsTellMonthAndAmount()
    {
        harness::Form form;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        const QString shown = form->zebdbgrid1->model()->index(6, 1).data().toString();
        QCOMPARE(form->Series1->toolTip(6), QStringLiteral("07月 ") + shown);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form->Chart1)->child(6);
        QVERIFY(bar);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("07月"));
        QCOMPARE(bar->text(QAccessible::Value), shown);
        // The month is said once: the description is the amount alone.
        QCOMPARE(bar->text(QAccessible::Description), shown);
    }

    // While the focus stays on the query button, the press moves no focus into the grid: each
    // month's new total is heard as a new value of its cell.
    void aPressMovesNoFocus()
    {
        // The boxes are filled with setText and the button is fired with click(), because neither
        // moves the focus. Real typing or a mouse click could move it, and the check below would
        // then say nothing about the query.
        harness::Form form;
        form->bsSkinButton1->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form->bsSkinButton1->hasFocus());
        form->bsSkinEdit1->setText(QStringLiteral("2030"));
        form->Ed_AccNo->setText(QStringLiteral("T301"));
        // Recording starts only after the boxes are filled, so what is heard comes from the press
        // alone.
        fixture::AccessibleEvents heard;
        form->bsSkinButton1->click();
        QCoreApplication::processEvents();
        QCOMPARE(heard.of(QAccessible::Focus).size(), 0);
        QVERIFY(form->bsSkinButton1->hasFocus());
        QStringList values;
        for (const auto& e : heard.of(QAccessible::ValueChanged))
            values << e.name;
        // The lists must agree in order and length: twelve value changes from January to December,
        // none missing and none repeated, with the months that have no rows included.
        QStringList shown;
        for (int r = 0; r < 12; ++r)
            shown << form->zebdbgrid1->model()->index(r, 1).data().toString();
        QCOMPARE(values, shown);
    }

    // Each row is a year and code that match no rows when compared as plain values, but would
    // match or do harm if read as SQL or as a pattern. Under LIKE, "T30%" would take in T301 to
    // T306 and "T3_1" would find T301; joined into the statement, the quote in the year would open
    // the condition to every row.
    void inputsAreDataNotStatements_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("code");
        QTest::newRow("empty year") << "" << "T301";
        QTest::newRow("empty code") << "2030" << "";
        QTest::newRow("both empty") << "" << "";
        QTest::newRow("quote in year") << "2030' or '1'='1" << "T301";
        QTest::newRow("statement in year") << "2030'; delete from ACC_MAST; --" << "T301";
        QTest::newRow("comment in code") << "2030" << "'--";
        QTest::newRow("percent in code") << "2030" << "T30%";
        QTest::newRow("underscore in code") << "2030" << "T3_1";
        QTest::newRow("semicolon in code") << "2030" << "T;30";
        QTest::newRow("year with spaces") << " 2030" << "T301";
    }

    void inputsAreDataNotStatements()
    {
        QFETCH(QString, year);
        QFETCH(QString, code);
        harness::ErrorBoxes errors;
        harness::Form form;
        // The grid has to show something other than zeros first. Otherwise the zeros below could
        // not be told from a grid that the second press never touched.
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301")); // non-zero before
        // Taken before the odd input goes in and compared at the end, so that a delete carried out
        // by way of the year box would show as a smaller count.
        const int before = rowCount(QStringLiteral("ACC_MAST"));
        press(form.get(), year, code);
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(form.get()), zeroMonthsBut({}));
        QStringList red;
        for (int m = 1; m <= 12; ++m)
            red << QStringLiteral("%1月=0 red").arg(m, 2, 10, QLatin1Char('0'));
        QCOMPARE(harness::bars(form.get()), red);
        QCOMPARE(rowCount(QStringLiteral("ACC_MAST")), before);
    }

    void boxesNeverTypedInOrEmptiedGiveZeros()
    {
        // Empty boxes are empty text to the statement, never NULL or an error: twelve zeros.
        harness::ErrorBoxes errors;
        harness::Form form;
        // The button is clicked directly and not through press(), which takes a year and a code,
        // so that both boxes are still as the form opened them.
        QTest::mouseClick(form->bsSkinButton1, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(form.get()), zeroMonthsBut({}));
        QCOMPARE(form->Series1->count(), 12);

        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        // Makes sure there are amounts on show before the boxes are emptied, so the zeros at the
        // end must come from the last click.
        QVERIFY(harness::gridAmounts(form.get()) != zeroMonthsBut({}));
        form->bsSkinEdit1->clear();
        form->Ed_AccNo->setFocus();
        // The account box is emptied by keyboard, select all and then delete, while the year box
        // is emptied by a call.
        QTest::keyClick(form->Ed_AccNo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Delete);
        QCOMPARE(form->Ed_AccNo->text(), QString());
        QTest::mouseClick(form->bsSkinButton1, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(form.get()), zeroMonthsBut({}));
    }

    // Each locale gets a positive and a negative total. The negative one is April of T303:
    // 1234567.89 - 2469135.78 = -1234567.89, the same digits with the other sign.
    void totalsRoundTripInTheUsersLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("month");
        QTest::addColumn<double>("total");
        for (const char* l : {"en_US", "de_DE", "zh_TW", "fr_CH"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 positive").arg(QLatin1String(l))))
                << QString::fromLatin1(l) << "T301" << "07" << 1234567.89;
            QTest::newRow(qPrintable(QStringLiteral("%1 negative").arg(QLatin1String(l))))
                << QString::fromLatin1(l) << "T303" << "04" << -1234567.89;
        }
    }

    // The total is compared both as the number held in RAMT and as the text in the grid, so a
    // value that loses its decimals or sign on the way through the locale's own notation is
    // noticed.
    void totalsRoundTripInTheUsersLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QFETCH(QString, month);
        QFETCH(double, total);
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        double ramt = 0;
        QString shown;
        {
            // The form lives only inside this block, so it is gone before the locale is put back.
            // The values are copied out and compared after that, because a failing QCOMPARE
            // returns at once and would leave the test's locale in force for the cases that
            // follow.
            harness::Form form;
            press(form.get(), QStringLiteral("2030"), code);
            form->CDS_TMP->setRecNo(month.toInt() - 1);
            ramt = form->CDS_TMP->fieldByName(QStringLiteral("RAMT"))->asFloat();
            shown = form->zebdbgrid1->model()->index(month.toInt() - 1, 1).data().toString();
        }
        QLocale l(locale);
        // QLocale puts in thousands separators unless told not to, and the grid shows none: for
        // de_DE the expected text is 1234567,89 and not 1.234.567,89.
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString expected = l.toString(total, 'g', 15);
        QLocale::setDefault(saved);
        QCOMPARE(ramt, total);
        QCOMPARE(shown, expected);
    }

    // Totals as wide as an account's year can be: the amount column grows to show them, within
    // the grid's panel; one still too wide shows the overflow sign and tells its value on demand.
    void everyTotalShowsWholeOrAsOverflow()
    {
        // T305 mixes narrow and very wide totals in one column. Its widest month is May, with
        // three rows of 9999999999999.99 that add up to 29999999999999.97.
        harness::Form form;
        Tzebdbgrid* grid = form->zebdbgrid1;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T305"));
        QCOMPARE(grid->model()->index(0, 1).data().toString(), toolkit::floatToStr(1234567890123.45));
        // The most the amount column can take without a horizontal scroll bar: the viewport less
        // the month column.
        const int room = grid->viewport()->width() - grid->columnWidth(0);
        // 118 is the designed width, as the last check of this case shows. If the widest total
        // fitted into it, the column would have no need to grow and the next check would prove
        // little.
        QVERIFY(grid->fullWidth(1) > 118);
        QCOMPARE(grid->columnWidth(1), qMin(grid->fullWidth(1), room));
        QCOMPARE(grid->horizontalScrollBar()->isVisible(), false);
        QCOMPARE(grid->verticalScrollBar()->isVisible(), false);

        const QImage shot = grid->grab().toImage();
        const QFontMetrics fm(grid->column(1)->font(), grid->viewport());
        // One pixel for the cell's edge and two for the margin on each side, as in monthCellAs. At
        // the designed width of 118 this leaves 113.
        const int inner = grid->columnWidth(1) - 1 - 4;
        QStringList whole;
        for (int r = 0; r < 12; ++r) {
            const QString text = grid->model()->index(r, 1).data().toString();
            const bool fits = fm.horizontalAdvance(text) <= inner;
            if (fits)
                whole << text;
            // A total that does not fit is shown as a row of # signs, as many whole ones as there
            // is room for. With 113 pixels and a sign 9 pixels wide, the division gives 12.
            const QString shown = fits ? text : QString(inner / fm.horizontalAdvance(QLatin1Char('#')), QLatin1Char('#'));
            QVERIFY2(shot == monthCellAs(grid, shot, r, shown), qPrintable(QStringLiteral("month %1 not painted as %2").arg(r + 1).arg(shown)));
            // The tooltip appears only where the figure itself is hidden; a cell that shows its
            // total whole has none.
            QCOMPARE(fixture::toolTipAt(grid->viewport(), grid->visualRect(grid->model()->index(r, 1)).center()), fits ? QString() : text);
            // A screen reader hears the whole total either way.
            QCOMPARE(QAccessible::queryAccessibleInterface(grid)->tableInterface()->cellAt(r, 1)->text(QAccessible::Name), text);
        }
        // The issue's 99999999999.99 and -99999999999.99 among them, whatever the font's widths.
        QVERIFY2(whole.contains(toolkit::floatToStr(99999999999.99)) && whole.contains(toolkit::floatToStr(-99999999999.99)),
                 qPrintable(whole.join(QLatin1Char(' '))));
        QVERIFY(fm.horizontalAdvance(toolkit::floatToStr(-99999999999.99)) <= inner);

        // Smaller totals: back to the designed width.
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        QCOMPARE(grid->columnWidth(1), 118);
    }

    // Locales whose minus sign carries a direction mark, one with digits of its own: the
    // negative total reads back negative, is drawn red below the zero line, and reads as written.
    void negativeTotalsHangBelowTheZeroLine_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("he_IL") << "he_IL";
        QTest::newRow("ar_EG") << "ar_EG";
        QTest::newRow("fa_IR") << "fa_IR";
        QTest::newRow("en_US") << "en_US";
    }

    // August of T304 is -500.25 and September 500.25. Having the same amount on both sides of zero
    // lets the two bars be compared in height as well as in position.
    void negativeTotalsHangBelowTheZeroLine()
    {
        QFETCH(QString, locale);
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        // Restores the locale on every way out, a failed check included. It is declared before
        // errors and form, so those are destroyed first, while the test's locale is still in
        // force.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
        harness::ErrorBoxes errors;
        harness::Form form;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T304"));
        QCOMPARE(errors.messages(), QStringList());
        form->CDS_TMP->setRecNo(7);
        QCOMPARE(form->CDS_TMP->fieldByName(QStringLiteral("RAMT"))->asFloat(), -500.25);
        form->CDS_TMP->setRecNo(8);
        QCOMPARE(form->CDS_TMP->fieldByName(QStringLiteral("RAMT"))->asFloat(), 500.25);
        const QString shown = form->zebdbgrid1->model()->index(7, 1).data().toString();
        QCOMPARE(shown, toolkit::floatToStr(-500.25));
        // Ensures that the text really carries the locale's own minus sign, direction mark
        // included. With a plain hyphen in its place the case would not exercise what it is for.
        QVERIFY(shown.contains(QLocale(locale).negativeSign()));
        QCOMPARE(harness::bars(form.get())[7], QStringLiteral("08月=%1 red").arg(shown));
        QCOMPARE(harness::bars(form.get())[8], QStringLiteral("09月=%1 blue").arg(toolkit::floatToStr(500.25)));
        const QRectF below = form->Chart1->barRect(0, 7);
        const QRectF above = form->Chart1->barRect(0, 8);
        // A bar of some height, so that its middle, sampled for colour below, lies well inside it.
        QVERIFY(below.height() > 10);
        QVERIFY(below.top() >= form->Chart1->zeroLineY() - 1);
        QVERIFY(above.bottom() <= form->Chart1->zeroLineY() + 1);
        QVERIFY(qAbs(below.height() - above.height()) <= 1); // the same amount either side, to the pixel
        // On screen: the bar's middle is red.
        const QImage shot = form->Chart1->grab().toImage();
        QCOMPARE(shot.pixelColor(below.center().toPoint()), toolkit::toQColor(toolkit::colors::Red));
    }

    // Totals past the 15 digits a double keeps, up to what NUMERIC(18,2) holds: every digit in the
    // grid, in what a screen reader hears, in the copy, the CSV, the printed table and the bars'
    // marks; the bars drawn from the nearest double, in the colour of the sign.
    void totalsKeepEveryDigit_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
    }

    void totalsKeepEveryDigit()
    {
        if (qEnvironmentVariable("VANTREL_TEST_DRIVER") == QLatin1String("QIBASE"))
            QSKIP("Qt's QIBASE driver reads NUMERIC through a double: it never gives more than 15 digits");
        QFETCH(QString, locale);
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
        harness::ErrorBoxes errors;
        harness::Form form;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T306"));
        QCOMPARE(errors.messages(), QStringList());
        const QAbstractItemModel* m = form->zebdbgrid1->model();
        QAccessibleTableInterface* heard = QAccessible::queryAccessibleInterface(form->zebdbgrid1)->tableInterface();
        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(form->Chart1);
        const toolkit::GridTable copied = form->zebdbgrid1Actions->table(toolkit::GridTable::Rows::All);
        const QStringList csv = QString::fromUtf8(copied.toCsv().mid(3)).split(QStringLiteral("\r\n"));
        const QStringList tabs = copied.toTabSeparated().split(QLatin1Char('\n'));
        const toolkit::ChartReport report = form->report();
        for (int r = 0; r < 12; ++r) {
            // ExactTotals stops at September, so October to December fall back to "0". August is
            // 0.10 + 0.20 and must read 0.3, where a sum in doubles would come to
            // 0.30000000000000004.
            const QString plain = ExactTotals.value(r, QStringLiteral("0"));
            const QString shown = inLocale(plain);
            const QString mm = QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0'));
            QCOMPARE(m->index(r, 1).data().toString(), shown);
            QCOMPARE(heard->cellAt(r, 1)->text(QAccessible::Name), shown);
            QCOMPARE(form->Series1->markText(r), shown);
            QCOMPARE(chart->child(r)->text(QAccessible::Value), shown);
            QCOMPARE(form->Series1->toolTip(r), mm + QStringLiteral("月 ") + shown);
            // The copy takes the locale's decimal point but keeps a plain hyphen, while the CSV
            // stays in C notation throughout. For April under de_DE that is 92233720368547758,07
            // in the copy and 92233720368547758.07 in the CSV.
            QCOMPARE(tabs.value(r + 1), mm + QLatin1Char('\t') + QString(plain).replace(QLatin1Char('.'), QLocale().decimalPoint()));
            QCOMPARE(csv.value(r + 1), mm + QLatin1Char(',') + plain);
            QCOMPARE(report.rows.value(r).value(1), shown);
            // The bar's value may be rounded, as a double cannot hold all these digits. Both sides
            // are the double nearest to the same text, so they can be compared exactly.
            QCOMPARE(form->Series1->value(r), plain.toDouble());
            QCOMPARE(form->Series1->color(r), plain.toDouble() > 0 ? toolkit::colors::Blue : toolkit::colors::Red);
        }
        // The widest of them is shown whole or as the overflow sign, never cut.
        QCOMPARE(fixture::toolTipAt(form->zebdbgrid1->viewport(), form->zebdbgrid1->visualRect(m->index(4, 1)).center()),
                 form->zebdbgrid1->fullWidth(1) > form->zebdbgrid1->columnWidth(1) ? inLocale(ExactTotals.at(4)) : QString());
    }

    void theWaitCursorShowsWhileThePressRuns()
    {
        harness::Form form;
        QList<int> shapes;
        // Series1 reports its changes while the query fills it, so each report is a look at the
        // cursor in the middle of a press. -1 stands for no override cursor and fails the check
        // below.
        connect(form->Series1, &toolkit::BarSeries::changed, this, [&] {
            shapes << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
        });
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        // Without this an empty list would pass the loop that follows, and the case would succeed
        // having seen nothing.
        QVERIFY(!shapes.isEmpty());
        for (int s : shapes)
            QCOMPARE(s, int(Qt::WaitCursor));
        // A null pointer means that every override set during the press was taken off again.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // One prepared statement has to serve all twelve months, so the count rises by 1 a press and
    // not by 12. It is released when the press ends, so the second press prepares again and brings
    // the count to 2.
    void eachPressPreparesOnceAndLetsGo()
    {
        harness::Form form;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        QCOMPARE(form->SQLDataSet1->prepareCount(), 1);
        QVERIFY(!form->SQLDataSet1->hasPreparedStatement());
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T302"));
        QCOMPARE(form->SQLDataSet1->prepareCount(), 2);
    }

    // The first press must not leave the connection looking at an old state of the data. The row
    // added in between makes March 300 + 0.70 = 300.7; a press that still read the earlier state
    // would show 300 again.
    void aRowCommittedBetweenPressesShows()
    {
        auto db = TestDatabase::sample(QStringLiteral("totals-live"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(db);
        db->execute(QString::fromUtf8(Amounts));
        fixture::useDatabase(*db);
        harness::Form form;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        QCOMPARE(harness::gridAmounts(form.get())[2], QStringLiteral("03=300"));
        db->execute(QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '03', 'T301', 0.70)"));
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        QCOMPARE(harness::gridAmounts(form.get())[2], QStringLiteral("03=%1").arg(toolkit::floatToStr(300.7)));
    }

    void anErrorStopsThePressAtItsMonth()
    {
        // An ACC_MAST whose amounts cannot be summed for May: the fifth statement fails.
        auto db = TestDatabase::create(QStringLiteral("totals-broken"));
        QVERIFY(db);
        QString rows;
        for (int m = 1; m <= 12; ++m)
            rows += QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, AMT) values ('2030', '%1', 'T301', %2);\n")
                        .arg(m, 2, 10, QLatin1Char('0'))
                        .arg(m * 10);
        // R_AMOUNT is computed when a row is read, so the inserts succeed and the division by zero
        // comes up only when May is summed.
        db->execute(QStringLiteral("create table ACC_MAST (YY char(4), MM char(2), ACC_NO varchar(20), AMT numeric(15,2),"
                                   " R_AMOUNT computed by (case when MM = '05' then AMT / 0 else AMT end));\n")
                    + rows);
        fixture::useDatabase(*db);
        harness::ErrorBoxes errors;
        harness::Form form;
        // Every month is set to 7 beforehand, a figure no total here can have. After the press a 7
        // marks a month that was not written, and anything else one that was.
        for (form->CDS_TMP->first(); !form->CDS_TMP->eof(); form->CDS_TMP->next()) {
            form->CDS_TMP->edit();
            form->CDS_TMP->fieldByName(QStringLiteral("RAMT"))->setAsFloat(7);
            form->CDS_TMP->post();
        }
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        QCOMPARE(errors.messages().size(), 1);
        QVERIFY2(errors.messages()[0].contains(QLatin1String("zero"), Qt::CaseInsensitive), qPrintable(errors.messages()[0]));
        // January to April were written before the error, and May and the months after it keep
        // their 7. The chart differs in that it has only the four bars that were read.
        QCOMPARE(harness::gridAmounts(form.get()),
                 QStringList({"01=10", "02=20", "03=30", "04=40", "05=7", "06=7", "07=7", "08=7", "09=7", "10=7", "11=7", "12=7"}));
        QCOMPARE(form->Series1->count(), 4);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The dialog goes on working.
        errors.clear();
        // T999 has no rows, so no row with the failing division is summed and the press runs
        // through all twelve months.
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T999"));
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(form->Series1->count(), 12);
        QVERIFY(form->isVisible());
    }

    // A press ended by a database error after an earlier press on another account: the months it
    // did not read keep the other account's totals, but marked as not read on screen, and the
    // copy, the CSV and the printed page (headed with the new account) carry no figure for them.
    void monthsAnErrorLeftUnreadAreMarked()
    {
        // Every May row makes the sum fail, and every row of T309; T302 has none, T301 has one in May.
        auto db = TestDatabase::create(QStringLiteral("totals-unread"));
        QVERIFY(db);
        QString rows;
        for (int m = 1; m <= 12; ++m) {
            // T301 gets 10, 20, 30 and so on, and T302 gets -1000.50, -2000.50 and so on with no
            // row in May. No month has the same total in both accounts, so each figure in the grid
            // tells which press it came from.
            rows += QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, AMT) values ('2030', '%1', 'T301', %2);\n")
                        .arg(m, 2, 10, QLatin1Char('0'))
                        .arg(m * 10);
            if (m != 5)
                rows += QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, AMT) values ('2030', '%1', 'T302', %2);\n")
                            .arg(m, 2, 10, QLatin1Char('0'))
                            .arg(-m * 1000 - 0.5, 0, 'f', 2);
        }
        rows += QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, AMT) values ('2030', '01', 'T309', 1);\n");
        db->execute(QStringLiteral("create table ACC_MAST (YY char(4), MM char(2), ACC_NO varchar(20), AMT numeric(15,2),"
                                   " R_AMOUNT computed by (case when MM = '05' or ACC_NO = 'T309' then AMT / 0 else AMT end));\n")
                    + rows);
        fixture::useDatabase(*db);
        harness::ErrorBoxes errors;
        harness::Form form;
        // Before any query nothing is marked; after a whole one neither.
        QCOMPARE(harness::unreadMismatches(form.get(), 12), QString());
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T302"));
        QCOMPARE(errors.messages(), QStringList());
        const QStringList earlier = harness::gridAmounts(form.get());
        QCOMPARE(earlier.value(0), QStringLiteral("01=%1").arg(toolkit::floatToStr(-1000.5)));
        QCOMPARE(harness::unreadMismatches(form.get(), 12), QString());
        QCOMPARE(form->Lb_Progress->text(), QString());

        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        QCOMPARE(errors.messages().size(), 1);
        QStringList expected{QStringLiteral("01=10"), QStringLiteral("02=20"), QStringLiteral("03=30"), QStringLiteral("04=40")};
        // Entries 4 to 11 are the months 05 to 12 as T302 left them, from "05=0" on. Joined to the
        // four new totals they make the mixed grid that the marks are there to explain.
        expected += earlier.mid(4); // kept, as the database error left them
        QCOMPARE(harness::gridAmounts(form.get()), expected);
        // The number passed is how many months were read, here 4; an empty answer means that no
        // month differs from what that calls for.
        const QString wrong = harness::unreadMismatches(form.get(), 4);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(form->Series1->count(), 4);
        QCOMPARE(form->report().heading.value(1), QStringLiteral("查詢年度 2030　會計科目 T301"));
        QCOMPARE(form->Lb_Progress->text(), QStringLiteral("查詢未完成：已讀取 01月至 04月"));

        // A whole press takes every mark away; one failing at its first month has read none.
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T302"));
        // The messages add up over the whole case, so a count still at 1 means that this press
        // raised no error.
        QCOMPARE(errors.messages().size(), 1);
        QCOMPARE(harness::unreadMismatches(form.get(), 12), QString());
        QCOMPARE(form->Lb_Progress->text(), QString());
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T309"));
        QCOMPARE(errors.messages().size(), 2);
        // A failure in January leaves no bar at all, so those of the T302 press before it must be
        // gone too.
        QCOMPARE(form->Series1->count(), 0);
        const QString none = harness::unreadMismatches(form.get(), 0);
        QVERIFY2(none.isEmpty(), qPrintable(none));
        QCOMPARE(form->Lb_Progress->text(), QStringLiteral("查詢未完成：未讀取任何月份"));
    }

    void aServerThatWentAwayIsReachedAgain()
    {
        // This case kills and restarts its server, so it starts one in a folder of its own and
        // leaves the one the other cases use alone.
        const QString dir = fixture::tempRoot() + QStringLiteral("/own-server");
        QVERIFY(fixture::serverCommand(QStringLiteral("start"), dir));
        const fixture::Server own = fixture::serverIn(dir);
        {
            // The database and the form live inside this block, so both are gone before the server
            // is stopped at the end.
            auto db = TestDatabase::createOn(own, QStringLiteral("again"));
            QVERIFY(db);
            db->executeFile(fixture::sourceDir() + QStringLiteral("/sampledb/schema.sql"));
            db->execute(QString::fromUtf8(Amounts));
            fixture::useDatabase(*db);
            harness::ErrorBoxes errors;
            harness::Form form;
            press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
            QCOMPARE(harness::gridAmounts(form.get())[2], QStringLiteral("03=300"));

            // Gone and back between two presses: the next press just works.
            QVERIFY(fixture::serverCommand(QStringLiteral("kill"), dir));
            // The connection the application held died with the server, though the server is up
            // again by the next press. That press has to connect anew by itself, without a
            // message.
            QVERIFY(fixture::serverCommand(QStringLiteral("resume"), dir));
            press(form.get(), QStringLiteral("2030"), QStringLiteral("T302"));
            QCOMPARE(errors.messages(), QStringList());
            QCOMPARE(harness::gridAmounts(form.get())[4], QStringLiteral("05=%1").arg(toolkit::floatToStr(-300.25)));

            // Still gone: each press says so and the next one tries again.
            QVERIFY(fixture::serverCommand(QStringLiteral("kill"), dir));
            // The server is down for both of these presses. Each must report its own error, 1 and
            // then 2, which shows that the second one tried again.
            press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
            QCOMPARE(errors.messages().size(), 1);
            press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
            QCOMPARE(errors.messages().size(), 2);
            QVERIFY(form->isVisible());
            QVERIFY(fixture::serverCommand(QStringLiteral("resume"), dir));
            press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
            // Still 2, so the press after the server came back raised no error, and the totals
            // below are freshly read.
            QCOMPARE(errors.messages().size(), 2);
            QCOMPARE(harness::gridAmounts(form.get())[2], QStringLiteral("03=300"));
        }
        QVERIFY(fixture::serverCommand(QStringLiteral("stop"), dir));
    }
};

// The moc file is included after the class because TestTotals has Q_OBJECT and is declared in this
// source and not in a header: the generated code needs the full class above it.
FIXTURE_TEST_MAIN(TestTotals)
#include "tst_totals.moc"
