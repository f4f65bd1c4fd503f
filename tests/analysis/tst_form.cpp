// The analysis dialog as it opens: its month table, grid and chart, focus movement, and closing.
#include <QApplication>
#include <QTest>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Accessible.h"
#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"

#include "controls/zebdbgrid.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"
#include "toolkit/widgets/GridColumn.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHeaderView>
#include <QLayout>

using harness::focusName;

// Drives the analysis dialog with simulated keys and clicks, then compares its controls, its month
// data set, its accessibility tree and its result with fixed expectations. The sample database is
// made once in initTestCase and held in m_db for the whole run. Each test then builds its own
// dialog, so text, focus and the current record never carry over from one test to the next. The
// methods ending in _data fill tables whose rows the methods of the same name fetch by column
// name, one run for each row.
class TestForm : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::TestDatabase> m_db;

private Q_SLOTS:
    // Qt Test runs this before the first test and runs none of them if it fails. The check stands
    // before useDatabase because m_db is dereferenced there.
    void initTestCase()
    {
        m_db = fixture::TestDatabase::sample(QStringLiteral("form"));
        QVERIFY(m_db);
        fixture::useDatabase(*m_db);
    }

    void opensWithTwelveZeroMonthsAndAnEmptyChart()
    {
        harness::Form form;
        QStringList expected;
        // The month is padded to two digits with zeros, so m = 3 gives "03=0" and m = 12 gives
        // "12=0".
        for (int m = 1; m <= 12; ++m)
            expected << QStringLiteral("%1=0").arg(m, 2, 10, QLatin1Char('0'));
        QCOMPARE(harness::gridAmounts(form.get()), expected);
        const QAbstractItemModel* model = form->zebdbgrid1->model();
        QCOMPARE(form->zebdbgrid1->columnCount(), 2);
        QCOMPARE(form->zebdbgrid1->column(0)->title(), QStringLiteral("月"));
        QCOMPARE(form->zebdbgrid1->column(1)->title(), QStringLiteral("收支金額"));
        // The role can carry vertical flags as well, so the mask keeps the right-align bit alone
        // for the comparison.
        QCOMPARE(model->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
        QCOMPARE(form->CDS_TMP->indexDefNames(), QStringList{QStringLiteral("MMIndex")});
        QCOMPARE(form->CDS_TMP->fieldByName(QStringLiteral("MM"))->size(), 2);
        // The chart has its one series from the start, but no bars in it until a query runs.
        QCOMPARE(form->Series1->count(), 0);
        QCOMPARE(form->Chart1->seriesCount(), 1);
        QCOMPARE(form->windowTitle(), QStringLiteral("收入費用分析"));
        QCOMPARE(focusName(), QStringLiteral("bsSkinEdit1"));
        // The frame sits around the designed client area.
        QCOMPARE(form->contentsRect().size(), QSize(770, 446));
        QVERIFY(form->bsSkinEdit2->isReadOnly());
        QCOMPARE(form->bsSkinButton1->text(), QStringLiteral("查詢"));
        QCOMPARE(form->bsSkinButton2->text(), QStringLiteral("離開"));
        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(form->Chart1);
        QVERIFY(chart);
        // With no bars in Series1, the chart has no children to offer a screen reader.
        QCOMPARE(chart->childCount(), 0);
    }

    // Each control named by the label the user sees beside it (or by what it is, where there is
    // none); the read-only name box read-only, not editable; panels as panels; nothing hidden.
    void screenReaderFindsTheControlsByTheirLabels_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // QFETCH needs the very type a column was declared with, so roles are stored as int here
        // and fetched as int below.
        QTest::addColumn<int>("role");
        QTest::newRow("year") << "bsSkinEdit1" << "查詢年度" << int(QAccessible::EditableText);
        QTest::newRow("account code") << "Ed_AccNo" << "會計科目" << int(QAccessible::EditableText);
        QTest::newRow("account name") << "bsSkinEdit2" << "科目名稱" << int(QAccessible::EditableText);
        QTest::newRow("query") << "bsSkinButton1" << "查詢" << int(QAccessible::Button);
        QTest::newRow("exit") << "bsSkinButton2" << "離開" << int(QAccessible::Button);
        QTest::newRow("month table") << "zebdbgrid1" << "各月收支金額" << int(QAccessible::Table);
        QTest::newRow("chart") << "Chart1" << "各月收支金額圖表" << int(QAccessible::Chart);
        QTest::newRow("top panel") << "bsSkinPanel1" << "" << int(QAccessible::Pane);
    }
    void screenReaderFindsTheControlsByTheirLabels()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        harness::Form form;
        auto* w = form->findChild<QWidget*>(control);
        // A control name in the table that matches no object gives null, which has to stop the row
        // before the widget is queried.
        QVERIFY(w);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(int(iface->role()), role);
        // Only the name box is expected to be read-only: bsSkinEdit2 must report readOnly true and
        // editable false, the year and account boxes the reverse. All three keep the EditableText
        // role.
        const bool readOnly = control == QLatin1String("bsSkinEdit2");
        if (role == QAccessible::EditableText) {
            // The accessible state holds one-bit fields; the casts give QCOMPARE two plain bools.
            QCOMPARE(bool(iface->state().readOnly), readOnly);
            QCOMPARE(bool(iface->state().editable), !readOnly);
            QVERIFY(iface->textInterface());
        }
        // Nothing that is not shown is there (the grid's cells and the chart's bars say so themselves).
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(form.get());
        // The walk starts at the dialog and not at the row's control, so every row checks the
        // whole tree.
        for (QAccessibleInterface* i : fixture::accessibleTree(root)) {
            if (i->role() == QAccessible::Cell || i->role() == QAccessible::RowHeader || i->role() == QAccessible::Graphic)
                continue;
            QVERIFY2(!i->state().invisible, qPrintable(i->text(QAccessible::Name)));
        }
    }

    // The month grid as a screen reader hears it: the painted titles, the indicator on the
    // current month only, that month's row selected, and the grid's keys moving both.
    void screenReaderHearsTheMonthGridAsPainted()
    {
        harness::Form form;
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(form->zebdbgrid1);
        QVERIFY(grid);
        QAccessibleTableInterface* table = grid->tableInterface();
        QVERIFY(table);
        QCOMPARE(fixture::columnHeaders(grid), QStringList({QStringLiteral("月"), QStringLiteral("收支金額")}));
        // The month table is built by appending: December is the current record.
        const int current = form->CDS_TMP->recNo();
        // Record numbers count from 0, so the last of twelve appended months is 11.
        QCOMPARE(current, 11);
        // Twelve empty strings, of which only the current record's is filled in.
        QStringList indicators(12);
        indicators[current] = QStringLiteral("目前記錄");
        QCOMPARE(fixture::rowHeaders(grid), indicators);
        for (int r = 0; r < 12; ++r) {
            QCOMPARE(table->cellAt(r, 0)->text(QAccessible::Name), QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0')));
            QCOMPARE(table->cellAt(r, 1)->text(QAccessible::Name), QStringLiteral("0"));
            // Checked on the amount column, so the selection must cover the row beyond its first
            // cell.
            QCOMPARE(table->cellAt(r, 1)->state().selected, r == current);
        }
        QCOMPARE(table->selectedRows(), QList<int>{current});
        // Back to record 0, so that the two Down keys below go 0, 1, 2 and end on month "03".
        form->CDS_TMP->first();

        form->zebdbgrid1->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form->zebdbgrid1->hasFocus());
        QTest::keyClick(form->zebdbgrid1, Qt::Key_Down);
        QTest::keyClick(form->zebdbgrid1, Qt::Key_Down);
        QCOMPARE(form->CDS_TMP->recNo(), 2);
        // The table interface was fetched before the record moved and is asked again here: it has
        // to follow the grid, not keep its first answer.
        QCOMPARE(table->selectedRows(), QList<int>{2});
        QCOMPARE(table->rowDescription(2), QStringLiteral("目前記錄"));
        QCOMPARE(table->rowDescription(0), QString());
        QAccessibleInterface* focus = grid->focusChild();
        QVERIFY(focus);
        QCOMPARE(focus->text(QAccessible::Name), QStringLiteral("03"));
        QVERIFY(focus->state().focused);
        QVERIFY(focus->state().selected);
        // The focused cell lies in the month column, so its header is the first title.
        QCOMPARE(focus->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("月"));
    }

    void enterAndEscStepTheFocus_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");
        // The modifiers column is int, so the enum values are converted before they go into a row.
        const int none = Qt::NoModifier;
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("year, Enter") << "bsSkinEdit1" << int(Qt::Key_Return) << none << "Ed_AccNo";
        QTest::newRow("year, keypad Enter") << "bsSkinEdit1" << int(Qt::Key_Enter) << none << "Ed_AccNo";
        // Both Enter keys are code 13, as a keyboard sends them: the keypad's with its modifier,
        // either with Shift or Ctrl held.
        QTest::newRow("year, keypad Enter from the keypad") << "bsSkinEdit1" << int(Qt::Key_Enter) << keypad << "Ed_AccNo";
        QTest::newRow("account, keypad Enter from the keypad") << "Ed_AccNo" << int(Qt::Key_Enter) << keypad << "bsSkinEdit2";
        QTest::newRow("name, keypad Enter from the keypad") << "bsSkinEdit2" << int(Qt::Key_Enter) << keypad << "bsSkinButton1";
        QTest::newRow("year, Shift+Enter") << "bsSkinEdit1" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "Ed_AccNo";
        QTest::newRow("account, Ctrl+Enter") << "Ed_AccNo" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "bsSkinEdit2";
        QTest::newRow("name, Ctrl+keypad Enter") << "bsSkinEdit2" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier)
                                                 << "bsSkinButton1";
        QTest::newRow("account, Enter") << "Ed_AccNo" << int(Qt::Key_Return) << none << "bsSkinEdit2";
        QTest::newRow("name, Enter") << "bsSkinEdit2" << int(Qt::Key_Return) << none << "bsSkinButton1";
        QTest::newRow("name, Esc") << "bsSkinEdit2" << int(Qt::Key_Escape) << none << "Ed_AccNo";
        QTest::newRow("account, Esc") << "Ed_AccNo" << int(Qt::Key_Escape) << none << "bsSkinEdit1";
        // Round the designed controls to the grid: the chart's tab stop is for Tab alone.
        QTest::newRow("year, Esc wraps") << "bsSkinEdit1" << int(Qt::Key_Escape) << none << "zebdbgrid1";
    }

    void enterAndEscStepTheFocus()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);
        harness::Form form;
        form->Ed_AccNo->setText(QStringLiteral("4101")); // a code the account box lets go of
        auto* start = form->findChild<QWidget*>(from);
        start->setFocus(Qt::OtherFocusReason);
        // The starting focus is confirmed first, so that the later match on the target can only
        // come from the key.
        QTRY_COMPARE(focusName(), from);
        QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Polls instead of comparing at once, as the focus may move only after further events are
        // handled.
        QTRY_COMPARE(focusName(), to);
        QVERIFY(form->isVisible()); // Esc did not close the dialog
        QCOMPARE(form->Series1->count(), 0); // nor did Enter press a button
        QCOMPARE(form->bsSkinEdit1->text(), QString()); // nor type into a box
        QCOMPARE(form->Chart1->focusPolicy(), Qt::TabFocus); // Tab still reaches the chart
    }

    void escOnAButtonLeavesTheDialogOpen()
    {
        harness::Form form;
        form->bsSkinButton1->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(form->bsSkinButton1, Qt::Key_Escape);
        // Gives queued events time to run, so that a close put off to the event loop would show in
        // the checks below.
        QTest::qWait(50);
        QVERIFY(form->isVisible());
        // 0 is also the value of QDialog::Rejected, so it is the visibility check above that tells
        // an open dialog from a cancelled one.
        QCOMPARE(form->result(), 0);
    }

    void accountBoxTakesFourCharacters()
    {
        harness::Form form;
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        // Six characters are typed; the box keeps the first four and drops "23".
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("410123"));
        QCOMPARE(form->Ed_AccNo->text(), QStringLiteral("4101"));
        QCOMPARE(form->Ed_AccNo->maxLength(), 4);
    }

    void exitAndFrameCloseEndWithCancel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("exit button") << "bsSkinButton2";
        QTest::newRow("frame close button") << "captionClose";
    }

    void exitAndFrameCloseEndWithCancel()
    {
        QFETCH(QString, button);
        // Built directly because the test needs exec(), which shows the dialog itself and returns
        // its result.
        TFormVantrel form;
        bool clicked = false;
        // Has to be set up before exec(), which blocks until the dialog ends. The callback runs
        // inside that call, so the locals it captures by reference are still alive.
        fixture::whenModal(QStringLiteral("收入費用分析"), [&](QWidget* w) {
            if (auto* b = w->findChild<QAbstractButton*>(button)) {
                QTest::mouseClick(b, Qt::LeftButton);
                clicked = true;
            }
        });
        const int result = form.exec();
        // Checked before the result, so that a Rejected reached without the click does not pass.
        QVERIFY(clicked);
        QCOMPARE(result, int(QDialog::Rejected));
    }
};

FIXTURE_TEST_MAIN(TestForm)
#include "tst_form.moc"
