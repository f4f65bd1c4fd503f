/*
 * Drives the analysis form for tests and turns what it shows into strings that can be compared. A
 * Form object keeps the form and its data module alive together, and press fills in a year and an
 * account code before clicking the form's button. The grid, chart and focus readers then report
 * the outcome as text, while ErrorBoxes collects messages through a hook and a list shared across
 * the file. Known totals written to the database have a matching list of expected texts, both
 * computed by the same function so that they cannot drift apart.
 */
#include "tests/analysis/FormHarness.h"

#include "data/DataModPub.h"
#include "tests/fixture/Fixture.h"
#include "tests/fixture/ModelTester.h"
#include "tests/fixture/ToolTips.h"
#include "toolkit/app/Color.h"
#include "toolkit/app/ErrorBox.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/ChartReport.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/Format.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"
#include "toolkit/widgets/GridActions.h"

#include "controls/zebdbgrid.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTest>

namespace harness {

namespace {
QStringList* g_messages = nullptr;

double amountOf(int month)
{
    // The month appears in both the whole part and the cents, so month 3 gives 300.03 and month 12
    // gives 1200.12; a swapped month or a lost fraction shows up in a comparison.
    return month * 100 + month / 100.0;
}

void recordError(QWidget*, const QString& message)
{
    if (g_messages)
        g_messages->append(message);
}
} // namespace

Form::Form()
{
    m_form = std::make_unique<TFormVantrel>(nullptr);
    // The month table through every press, and the month statement's rows it is filled from.
    fixture::watchAsModel(m_form->CDS_TMP);
    fixture::watchAsModel(m_form->ClientDataSet1);
    m_module = std::make_unique<TDataModPub>(nullptr);
    // The global only borrows the module, which m_module owns, so the destructor has to clear it.
    DataModPub = m_module.get();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

Form::~Form()
{
    // The form goes before the module, as in runDialog. Objects released with deleteLater are
    // flushed in between by naming their event type, because processEvents does not deliver those
    // events, and they would otherwise outlive the module.
    m_form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_module.reset();
    DataModPub = nullptr;
}

ErrorBoxes::ErrorBoxes()
{
    // The list exists before the hook is installed, and the destructor undoes this in reverse, so
    // the hook finds a list whenever it is called. Keep one instance at a time: a second would
    // replace the shared list.
    g_messages = new QStringList;
    toolkit::setErrorBoxHook(&recordError);
}

ErrorBoxes::~ErrorBoxes()
{
    toolkit::setErrorBoxHook(nullptr);
    delete g_messages;
    g_messages = nullptr;
}

QStringList ErrorBoxes::messages() const
{
    return g_messages ? *g_messages : QStringList();
}

void ErrorBoxes::clear()
{
    if (g_messages)
        g_messages->clear();
}

QStringList gridAmounts(const TFormVantrel* form)
{
    QStringList out;
    const QAbstractItemModel* m = form->zebdbgrid1->model();
    // Without a model the loop does not run and the result is empty. A row reads like "03=300.03".
    for (int r = 0; m && r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString() + QLatin1Char('=') + m->index(r, 1).data().toString();
    return out;
}

QStringList bars(const TFormVantrel* form)
{
    QStringList out;
    const toolkit::BarSeries* s = form->Series1;
    for (int i = 0; i < s->count(); ++i) {
        // An unexpected colour becomes "other", so it fails a comparison instead of passing for
        // blue or red.
        const char* colour = s->color(i) == toolkit::colors::Blue ? "blue" : s->color(i) == toolkit::colors::Red ? "red" : "other";
        out << QStringLiteral("%1=%2 %3").arg(s->label(i), s->markText(i), QLatin1String(colour));
    }
    return out;
}

QString focusName()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

void press(TFormVantrel* form, const QString& year, const QString& code)
{
    form->bsSkinEdit1->setText(year);
    form->Ed_AccNo->setText(code);
    QTest::mouseClick(form->bsSkinButton1, Qt::LeftButton);
    QCoreApplication::processEvents(); // the action ends
}

QStringList zeroMonths()
{
    QStringList out;
    for (int m = 1; m <= 12; ++m)
        out << QStringLiteral("%1=0").arg(m, 2, 10, QLatin1Char('0'));
    return out;
}

void addYearOfTotals(const fixture::TestDatabase& db)
{
    QString rows;
    // Month 3 adds a row with MM '03' and amount 300.03; the twelve statements run as one script.
    for (int m = 1; m <= 12; ++m)
        rows += QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '%1', 'T301', %2);\n")
                    .arg(m, 2, 10, QLatin1Char('0'))
                    .arg(amountOf(m), 0, 'f', 2);
    db.execute(rows);
}

QStringList yearOfTotals()
{
    QStringList out;
    for (int m = 1; m <= 12; ++m)
        out << QStringLiteral("%1=").arg(m, 2, 10, QLatin1Char('0')) + toolkit::floatToStr(amountOf(m));
    return out;
}

void pressYearOfTotals(TFormVantrel* form)
{
    press(form, QStringLiteral("2030"), QStringLiteral("T301"));
}

QAbstractButton* lookupButton(TFormVantrel* form)
{
    return form->Ed_AccNo->findChild<QAbstractButton*>();
}

namespace {
// The darkest grey inside a cell of a picture of the grid's cells.
int darkestIn(const QImage& shot, const QRect& cell)
{
    int darkest = 255;
    // The cell's edges are trimmed to keep grid lines out: a 50 by 20 cell at the origin is read
    // from 1 to 47 across and 1 to 17 down. A cell outside the picture leaves nothing to read and
    // yields 255.
    const QRect inside = cell.adjusted(1, 1, -2, -2) & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            darkest = qMin(darkest, qGray(shot.pixel(x, y)));
    return darkest;
}
} // namespace

// Returns one line per mismatch, and an empty string when all twelve months agree. With monthsRead
// 3, months 01 to 03 must appear as plain values and 04 to 12 must carry the unread mark.
QString unreadMismatches(TFormVantrel* form, int monthsRead)
{
    QStringList wrong;
    Tzebdbgrid* grid = form->zebdbgrid1;
    const QAbstractItemModel* m = grid->model();
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
    const toolkit::GridTable copied = form->zebdbgrid1Actions->table(toolkit::GridTable::Rows::All);
    const QStringList tabs = copied.toTabSeparated().split(QLatin1Char('\n'));
    const QStringList csv = QString::fromUtf8(copied.toCsv().mid(3)).split(QStringLiteral("\r\n"));
    const toolkit::ChartReport report = form->report();
    const QImage shot = grid->viewport()->grab().toImage();
    const QString mark = QStringLiteral("未讀取");
    for (int r = 0; r < 12; ++r) {
        const QString mm = QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0'));
        const bool read = r < monthsRead;
        const QString shown = m->index(r, 1).data().toString();
        const QString heard = table->cellAt(r, 1)->text(QAccessible::Name);
        const QString tip = fixture::toolTipAt(grid->viewport(), grid->visualRect(m->index(r, 1)).center());
        // Copies and print replace an unread amount with the mark, whereas the accessible name and
        // the tooltip keep the shown amount and append the mark.
        const QString out = read ? shown : mark;
        const auto expect = [&](const char* what, const QString& actual, const QString& expected) {
            if (actual != expected)
                wrong << QStringLiteral("%1 %2: \"%3\", not \"%4\"").arg(mm, QLatin1String(what), actual, expected);
        };
        expect("heard", heard, read ? shown : shown + QStringLiteral("（未讀取）"));
        if (!read)
            expect("tooltip", tip, shown + QStringLiteral("（未讀取）"));
        else if (tip.contains(mark))
            wrong << mm + QStringLiteral(" tooltip: ") + tip;
        expect("copy", tabs.value(r + 1), mm + QLatin1Char('\t') + out);
        expect("csv", csv.value(r + 1), mm + QLatin1Char(',') + out);
        expect("print", report.rows.value(r).value(1), out);
        const int darkest = darkestIn(shot, grid->visualRect(m->index(r, 1)));
        // The limits leave a gap: a darkest grey of 85 is wrong for a read month and for an unread
        // one, so the two must be clearly distinct.
        if (read ? darkest > 80 : darkest < 90)
            wrong << QStringLiteral("%1 painted with grey %2 at its darkest").arg(mm).arg(darkest);
    }
    return wrong.join(QLatin1Char('\n'));
}

} // namespace harness
