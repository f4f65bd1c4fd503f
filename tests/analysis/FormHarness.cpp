/*
 * Builds the analysis form with its connection module for the tests, drives it by setting boxes
 * and clicking, and reads grid and chart back as plain strings for comparison. A Form owns both
 * objects and publishes the module through the global DataModPub until it is destroyed. ErrorBoxes
 * diverts error messages through a hook into one list shared by the whole file, so two of them
 * must not overlap. The month helpers produce inserted rows and expected texts from the same
 * formula, which keeps the two in step.
 */
#include "tests/analysis/FormHarness.h"

#include "data/DataModPub.h"
#include "tests/fixture/Fixture.h"
#include "tests/fixture/ModelTester.h"
#include "toolkit/app/Color.h"
#include "toolkit/app/ErrorBox.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/Format.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"

#include "controls/zebdbgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace harness {

namespace {
QStringList* g_messages = nullptr;

double amountOf(int month)
{
    // Each month gets its own whole part and cents, so a swapped or missing month shows: 3 gives
    // 300.03, 12 gives 1200.12.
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
    DataModPub = m_module.get();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

Form::~Form()
{
    // The form goes first, and its pending deferred deletions run while the module and DataModPub
    // still exist.
    m_form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_module.reset();
    DataModPub = nullptr;
}

ErrorBoxes::ErrorBoxes()
{
    // The list exists before the hook is set, and the destructor unhooks before deleting it, so no
    // message meets a dangling pointer.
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
    // A grid without a model yields an empty list.
    for (int r = 0; m && r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString() + QLatin1Char('=') + m->index(r, 1).data().toString();
    return out;
}

QStringList bars(const TFormVantrel* form)
{
    QStringList out;
    const toolkit::BarSeries* s = form->Series1;
    for (int i = 0; i < s->count(); ++i) {
        // Colours other than blue and red read as "other", so a bar reads like "label=value blue".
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
    // One insert per month; March becomes MM '03' with the amount 300.03.
    for (int m = 1; m <= 12; ++m)
        rows += QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '%1', 'T301', %2);\n")
                    .arg(m, 2, 10, QLatin1Char('0'))
                    .arg(amountOf(m), 0, 'f', 2);
    db.execute(rows);
}

QStringList yearOfTotals()
{
    QStringList out;
    // The amounts pass through the toolkit's own number formatting instead of a fixed text.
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

} // namespace harness
