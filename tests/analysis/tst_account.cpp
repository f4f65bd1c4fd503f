// The account box: the first-character rule when the focus leaves it, the account's name, and
// picking an account in the lookup dialog.
#include <QApplication>
#include <QTest>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"

#include "controls/zebdbgrid.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/ChartReport.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/Format.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QSignalSpy>

using fixture::TestDatabase;
using harness::focusName;

namespace {

// Passed to each ModalAnswerer here together with the child names message and buttonOK. The
// answerer must exist before the step that may open a warning, because the box is modal;
// afterwards texts() lists what came up, and an empty list means no warning.
const QString Warning = QStringLiteral("SkinMessageBox");

// Picks the row whose first column is code in the open lookup dialog, then presses its OK button
// (or its cancel button when code is empty). before runs first, with the dialog up.
void pickInLookup(const QString& code, std::function<void()> before = {})
{
    // Only arms a handler and returns, so it has to be called before the click that opens the
    // lookup. The lambda copies code and before, since both parameters are gone by the time the
    // dialog is up.
    fixture::whenModal(QStringLiteral("資料查詢擷取"), [=](QWidget* dlg) {
        if (before)
            before();
        // An empty code stands for cancelling, so it can never mean a row to pick.
        if (code.isEmpty()) {
            dlg->findChild<QAbstractButton*>(QStringLiteral("BDCMDNOT"))->click();
            return;
        }
        // Rows are matched on the text shown in column 0. The code has to be in the list: without
        // a match the current row stays as it was and OK is pressed all the same, which the caller
        // notices only when it compares the boxes.
        auto* grid = dlg->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toString() == code) {
                grid->setCurrentIndex(grid->model()->index(r, 0));
                break;
            }
        dlg->findChild<QAbstractButton*>(QStringLiteral("BTCMDOK"))->click();
    });
}

// Definitions whose server nobody answers: nothing listens on port 1 of the loopback, so every
// attach is refused at once.
void useDatabaseOutOfReach()
{
    // A fixed folder under the fixture's temporary root; mkpath also succeeds when it is already
    // there, so later data rows write their definitions over the earlier ones.
    const QString dir = fixture::tempRoot() + QStringLiteral("/out-of-reach");
    QDir().mkpath(dir);
    // User and password are those of the fixture's server, so the address alone makes the attach
    // fail.
    const fixture::Server server = fixture::server();
    const QString conn = fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"),
                                           fixture::connectionLines(QStringLiteral("127.0.0.1/1:/nowhere/accounts.fdb"),
                                                                    server.user, server.password));
    const QString drv = fixture::writeIni(dir + QStringLiteral("/dbxdrivers.ini"), QStringLiteral("Interbase"), fixture::driverLines());
    // The override outlives the test that calls this. Both callers set it before they build the
    // form, and init() selects the shared database again before the next data row.
    fixture::setDefinitionsOverride(conn, drv);
}

// A click through the window, as a real one arrives (Qt moves the focus before the control sees it).
void clickThroughTheWindow(TFormVantrel* form, QWidget* w)
{
    // An item view receives its mouse events on the viewport, which covers the view's inside, so
    // that is the widget to aim at.
    QWidget* clickOn = w;
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
        clickOn = view->viewport();
    // The event goes to the window, so the point (10, 10) inside the target is translated to the
    // form's coordinates first. The target must be a descendant of the form, and larger than 10
    // pixels each way, or the click would land on something else.
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, clickOn->mapTo(form, QPoint(10, 10)));
}

} // namespace

// Every test builds a form of its own and drives it with keys, clicks and armed dialog handlers,
// so no box content carries over. The database m_db is shared: initTestCase fills it once and init
// selects it again before each data row. The two tests that change ACC_KIND while a form is open
// create their own database, which keeps m_db the same for the others in whatever order they run.
class TestAccount : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        m_db = TestDatabase::sample(QStringLiteral("account"));
        // When this fails, Qt Test runs no test function, which is why init() can dereference m_db
        // without a check.
        QVERIFY(m_db);
        // The code 41011 begins with the existing code 4101, and both have a total in 2030 but in
        // different months. If the longer code were cut to four characters, the other account's
        // name and its 700 in March would appear instead of 1234.5 in May. In the SQL the
        // apostrophe of 4991's name is doubled; a single one is stored.
        m_db->execute(QStringLiteral("insert into ACC_KIND values ('A1', '暫付款', 'A', '其他');\n"
                                     "insert into ACC_KIND values ('4991', 'O''Brien 顧問費', '4', '營業收入');\n"
                                     "insert into ACC_KIND values ('41011', '超長代號', '4', '營業收入');\n"
                                     "insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '03', '4101', 700);\n"
                                     "insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '05', '41011', 1234.5);"));
    }

    // Runs before each data row, not just once per function, so a row that switched to another
    // database or to definitions out of reach does not affect the next.
    void init() { fixture::useDatabase(*m_db); }

    // The rows sit on both sides of the rule that the first character must be greater than '3'.
    // Space, '#' and '-' come before the digits and are refused like 3999, while 'A' and a Chinese
    // character come after them and pass. Passing does not require that the account exists: 4000
    // is accepted with an empty name.
    void typedCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("rejected");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("3999") << "3999" << true << "";
        QTest::newRow("0123") << "0123" << true << "";
        QTest::newRow("leading space") << " 410" << true << "";
        QTest::newRow("punctuation below 4") << "#12" << true << "";
        QTest::newRow("minus") << "-41" << true << "";
        QTest::newRow("4000, absent") << "4000" << false << "";
        QTest::newRow("A1") << "A1" << false << "暫付款";
        QTest::newRow("4101") << "4101" << false << "銷貨收入";
        QTest::newRow("name with a quote") << "4991" << false << "O'Brien 顧問費";
        QTest::newRow("chinese first character") << "銷貨" << false << "";
    }

    void typedCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, rejected);
        QFETCH(QString, name);
        harness::Form form;
        // A text to lose: an empty name box at the end then shows that it was cleared, not that it
        // was never filled.
        form->bsSkinEdit2->setText(QStringLiteral("keep"));
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        // True for pure ASCII only. For 銷貨, toLatin1 gives two substitute characters but toUtf8
        // gives six bytes, so the text is set directly. An empty code compares equal and types
        // nothing.
        if (code.toLatin1() == code.toUtf8())
            QTest::keyClicks(form->Ed_AccNo, code);
        else
            form->Ed_AccNo->setText(code); // the key simulator types Latin-1 only
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab);
        // Leaves time for a second warning, so that the exact comparison of the texts below also
        // proves there was just one.
        QTest::qWait(100);
        if (rejected) {
            QCOMPARE(warnings.texts(), QStringList{QStringLiteral("科目不合法..!")});
            // The focus is polled for, as it may return only after the warning has closed.
            QTRY_COMPARE(focusName(), QStringLiteral("Ed_AccNo"));
            QCOMPARE(form->Ed_AccNo->text(), QString());
            QCOMPARE(form->bsSkinEdit2->text(), QString());
        } else {
            QCOMPARE(warnings.texts(), QStringList());
            QCOMPARE(focusName(), QStringLiteral("bsSkinEdit2"));
            QCOMPARE(form->Ed_AccNo->text(), code);
            QCOMPARE(form->bsSkinEdit2->text(), name);
        }
    }

    // The name beside a code is that code's: an absent code empties the name box, without a
    // message, and the printed page of its query names no other account.
    void anAbsentCodeEmptiesTheName()
    {
        harness::Form form;
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("4101"));
        // Return leaves the box as Tab does, and leaving it is what fetches the name.
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Return);
        QCOMPARE(form->bsSkinEdit2->text(), QStringLiteral("銷貨收入"));
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        // The box takes only four typed characters, so the old code is removed before the next one
        // is typed.
        form->Ed_AccNo->clear();
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("4999"));
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("bsSkinEdit2"));
        QCOMPARE(form->bsSkinEdit2->text(), QString());
        QCOMPARE(warnings.texts(), QStringList());
        form->bsSkinEdit1->setText(QStringLiteral("2030"));
        QTest::mouseClick(form->bsSkinButton1, Qt::LeftButton);
        QCoreApplication::processEvents();
        // With no name found the heading line ends after the code. value(1) yields an empty string
        // if the heading is shorter, so a missing line fails the comparison instead of stopping
        // the program.
        QCOMPARE(form->report().heading.value(1), QStringLiteral("查詢年度 2030　會計科目 4999"));
        // The account again: its name again.
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        form->Ed_AccNo->clear();
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("4101"));
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab);
        QCOMPARE(form->bsSkinEdit2->text(), QStringLiteral("銷貨收入"));
    }

    // The targets are object names, resolved with findChild: a button, an edit box and an item
    // view, whose click has to be aimed at its viewport.
    void theMouseCannotTakeTheFocusFromAnInvalidCode_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("query button") << "bsSkinButton1";
        QTest::newRow("year box") << "bsSkinEdit1";
        QTest::newRow("grid") << "zebdbgrid1";
    }

    void theMouseCannotTakeTheFocusFromAnInvalidCode()
    {
        QFETCH(QString, target);
        harness::Form form;
        // With a valid year in place only the refused code can hold the query back, which gives
        // the empty series below its meaning.
        form->bsSkinEdit1->setText(QStringLiteral("2025"));
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("3999"));
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        auto* w = form->findChild<QWidget*>(target);
        QWidget* clickOn = w;
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            clickOn = view->viewport();
        // Through the window, as a real click arrives (Qt moves the focus before the control sees it).
        const QPoint at = clickOn->mapTo(form.get(), QPoint(10, 10));
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
        QTest::qWait(200);
        // One warning, no loop when it takes the focus and gives it back.
        QCOMPARE(warnings.texts(), QStringList{QStringLiteral("科目不合法..!")});
        QTRY_COMPARE(focusName(), QStringLiteral("Ed_AccNo"));
        QCOMPARE(form->Series1->count(), 0); // the query did not run
        QVERIFY(form->isVisible());
        // With a valid code the same click goes through.
        warnings.clear();
        // The refusal has emptied the box and returned the focus to it, so the new code can be
        // typed without clearing or clicking first.
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("4101"));
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
        QTest::qWait(100);
        QCOMPARE(warnings.texts(), QStringList());
        QCOMPARE(form->bsSkinEdit2->text(), QStringLiteral("銷貨收入"));
    }

    // The exit button closes the dialog whatever the account box holds, and whether the database
    // answers or not: no check, no message.
    void theExitButtonAlwaysCloses_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("refused code") << "3999" << true;
        QTest::newRow("empty box") << "" << true;
        QTest::newRow("absent code") << "4999" << true;
        QTest::newRow("database out of reach") << "4101" << false;
    }

    void theExitButtonAlwaysCloses()
    {
        QFETCH(QString, code);
        QFETCH(bool, reachable);
        // The definitions are switched before the form exists, so it never sees the reachable
        // database.
        if (!reachable)
            useDatabaseOutOfReach();
        // Declared before the form and so destroyed after it: errors raised while the form is
        // built or torn down are collected too, though only those up to the last check are
        // compared.
        harness::ErrorBoxes errors;
        harness::Form form;
        QSignalSpy finished(form.get(), &QDialog::finished);
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        // The focus must really be in the account box, otherwise the click on the exit button
        // would not leave it and the row would prove nothing.
        QTRY_COMPARE(focusName(), QStringLiteral("Ed_AccNo"));
        QTest::keyClicks(form->Ed_AccNo, code);
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        clickThroughTheWindow(form.get(), form->bsSkinButton2);
        QTRY_VERIFY(!form->isVisible());
        // One finished signal means the dialog was closed once, not closed again by a late
        // reaction to the lost focus.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(warnings.texts(), QStringList());
        QCOMPARE(errors.messages(), QStringList());
    }

    // With the database out of reach, leaving the account box shows the error once and lets the
    // focus go where it was sent: nothing loops, and the query button and the exit button work.
    void aDatabaseOutOfReachHoldsNoFocus_data()
    {
        // The column how holds a key word or, for the click rows, the object name of the widget to
        // click; to is where the focus must end up. Esc goes back to the year box, like Shift+Tab.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("to");
        QTest::newRow("Tab") << "tab" << "bsSkinEdit2";
        QTest::newRow("Shift+Tab") << "backtab" << "bsSkinEdit1";
        QTest::newRow("Enter") << "enter" << "bsSkinEdit2";
        QTest::newRow("keypad Enter") << "keypad" << "bsSkinEdit2";
        QTest::newRow("Esc") << "esc" << "bsSkinEdit1";
        QTest::newRow("click on the year box") << "bsSkinEdit1" << "bsSkinEdit1";
        QTest::newRow("click on the query button") << "bsSkinButton1" << "bsSkinButton1";
        QTest::newRow("click on the grid") << "zebdbgrid1" << "zebdbgrid1";
    }

    void aDatabaseOutOfReachHoldsNoFocus()
    {
        QFETCH(QString, how);
        QFETCH(QString, to);
        useDatabaseOutOfReach();
        harness::ErrorBoxes errors;
        harness::Form form;
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        form->bsSkinEdit1->setText(QStringLiteral("2030"));
        form->bsSkinEdit2->setText(QStringLiteral("銷貨收入")); // a name shown before the database went
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("Ed_AccNo"));
        // 4102 passes the first-character rule, so leaving the box goes on to the database instead
        // of ending in the warning about an invalid code.
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("4102"));
        if (how == QLatin1String("tab"))
            QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab);
        else if (how == QLatin1String("backtab"))
            QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab, Qt::ShiftModifier);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(form->Ed_AccNo, Qt::Key_Return);
        else if (how == QLatin1String("keypad"))
            QTest::keyClick(form->Ed_AccNo, Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(form->Ed_AccNo, Qt::Key_Escape);
        else
            clickThroughTheWindow(form.get(), form->findChild<QWidget*>(how));
        QTRY_COMPARE(focusName(), to);
        // The pause gives a repeated attempt time to add its message before they are counted.
        QTest::qWait(50);
        QCOMPARE(errors.messages().size(), 1);
        QVERIFY2(!errors.messages().constFirst().isEmpty(), "the error says why");
        QCOMPARE(warnings.texts(), QStringList());
        QCOMPARE(form->Ed_AccNo->text(), QStringLiteral("4102"));
        QCOMPARE(form->bsSkinEdit2->text(), QString()); // no name that is not this code's
        QCOMPARE(form->Series1->count(), 0);             // the click that moved the focus ran nothing
        // From there on nothing asks again; the query button tries the database and says so.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(errors.messages().size(), 1);
        QTest::mouseClick(form->bsSkinButton1, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(errors.messages().size(), 2);
        QVERIFY(form->isVisible());
        clickThroughTheWindow(form.get(), form->bsSkinButton2);
        QTRY_VERIFY(!form->isVisible());
        // Still two, one from leaving the account box and one from the query: closing adds none.
        QCOMPARE(errors.messages().size(), 2);
    }

    // 1101 starts with '1', which the typed rule refuses. Picking it is accepted at first, name
    // and all, and it is refused only once the focus leaves the box.
    void pickingAnAccountFillsBothBoxes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("4101") << "4101" << "銷貨收入";
        QTest::newRow("1101") << "1101" << "現金";
    }

    void pickingAnAccountFillsBothBoxes()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        harness::Form form;
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        // Armed first, because the click on the next line opens the modal dialog.
        pickInLookup(code);
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE(form->bsSkinEdit2->text(), name);
        QCOMPARE(form->Ed_AccNo->text(), code);
        QCOMPARE(warnings.texts(), QStringList());
        // The rule applies when the focus leaves the box afterwards.
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab);
        QTest::qWait(100);
        // The same limit as for typed codes: '1' is not above '3', so 1101 is refused and both
        // boxes are emptied, while '4' passes and 4101 stays.
        if (code.at(0) <= QLatin1Char('3')) {
            QCOMPARE(warnings.texts(), QStringList{QStringLiteral("科目不合法..!")});
            QCOMPARE(form->Ed_AccNo->text(), QString());
            QCOMPARE(form->bsSkinEdit2->text(), QString());
        } else {
            QCOMPARE(warnings.texts(), QStringList());
        }
    }

    void cancellingTheLookupChangesNothing()
    {
        harness::Form form;
        form->Ed_AccNo->setText(QStringLiteral("4101"));
        pickInLookup(QString());
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        // Nothing is expected to change, so there is no condition to poll for; the fixed wait lets
        // an unwanted late change happen before the boxes are read.
        QTest::qWait(100);
        QCOMPARE(form->Ed_AccNo->text(), QStringLiteral("4101"));
        // The code was set without leaving the box, so no name was fetched. It must stay empty,
        // since cancelling must not look up the code already there.
        QCOMPARE(form->bsSkinEdit2->text(), QString());
    }

    void aPickedCodeThatIsGoneIsReported()
    {
        // A database of its own, because the delete would otherwise take 4102 away from the other
        // tests.
        auto db = TestDatabase::sample(QStringLiteral("account-live"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(db);
        fixture::useDatabase(*db);
        harness::Form form;
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        // The list is read; then another desk deletes the account before it is confirmed.
        pickInLookup(QStringLiteral("4102"), [&] { db->execute(QStringLiteral("delete from ACC_KIND where ACC_NO = '4102'")); });
        form->bsSkinEdit2->setText(QStringLiteral("old"));
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE(warnings.texts(), QStringList{QStringLiteral("科目代號輸入錯誤..!")});
        QCOMPARE(form->bsSkinEdit2->text(), QString());
        // Unlike a code refused by its first character, this one stays in the box to be corrected;
        // only the name is emptied.
        QCOMPARE(form->Ed_AccNo->text(), QStringLiteral("4102"));
        QTRY_COMPARE(focusName(), QStringLiteral("Ed_AccNo"));
    }

    // A picked code longer than the box lets anyone type goes in whole, is looked up, shown and
    // queried; typing is still held to four characters.
    void aPickedCodeLongerThanTheBoxIsTakenWhole()
    {
        harness::Form form;
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        // Starting from 4101 makes a shortened second pick visible: 41011 cut to four characters
        // would leave both the code and the name of the first pick.
        pickInLookup(QStringLiteral("4101"));
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE(form->bsSkinEdit2->text(), QStringLiteral("銷貨收入"));

        pickInLookup(QStringLiteral("41011"));
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE(form->bsSkinEdit2->text(), QStringLiteral("超長代號"));
        QCOMPARE(form->Ed_AccNo->text(), QStringLiteral("41011"));
        QCOMPARE(warnings.texts(), QStringList());
        // Leaving the box: the code is the account's, name and all. (The offscreen platform does
        // not give the window back its activation when the lookup closes.)
        form->activateWindow();
        // Focus changes reach the widgets only in the active window, so the steps below depend on
        // this.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("Ed_AccNo"));
        // The cursor goes behind the last character, so a 9 that got through would give 410119.
        QTest::keyClick(form->Ed_AccNo, Qt::Key_End);
        QTest::keyClick(form->Ed_AccNo, Qt::Key_9);
        QCOMPARE(form->Ed_AccNo->text(), QStringLiteral("41011")); // nothing typed beyond it
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab);
        QTest::qWait(50);
        QCOMPARE(warnings.texts(), QStringList());
        QCOMPARE(focusName(), QStringLiteral("bsSkinEdit2"));
        QCOMPARE(form->bsSkinEdit2->text(), QStringLiteral("超長代號"));
        harness::press(form.get(), QStringLiteral("2030"), form->Ed_AccNo->text());
        QStringList expected = harness::zeroMonths();
        // Index 4 is May, as the list starts with month 01. floatToStr writes the amount in the
        // grid's own format, so the expectation does not fix a decimal mark.
        expected[4] = QStringLiteral("05=") + toolkit::floatToStr(1234.5);
        QCOMPARE(harness::gridAmounts(form.get()), expected);
        QCOMPARE(form->report().heading.value(1), QStringLiteral("查詢年度 2030　會計科目 41011 超長代號"));

        // Edited, the box is a typed one again: four characters.
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(focusName(), QStringLiteral("Ed_AccNo"));
        // Two backspaces turn 41011 into 410. Of the keys 2, 3 and 4, the first completes 4102 and
        // the other two find the box full.
        QTest::keyClick(form->Ed_AccNo, Qt::Key_End);
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Backspace);
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Backspace);
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("234"));
        QCOMPARE(form->Ed_AccNo->text(), QStringLiteral("4102"));
        QCOMPARE(form->Ed_AccNo->maxLength(), 4);
    }

    void theAccountListIsReadOncePerDialog()
    {
        auto db = TestDatabase::sample(QStringLiteral("account-once"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(db);
        fixture::useDatabase(*db);
        harness::Form form;
        // Start values that cannot pass: if a handler never runs, its count stays -1 or sawNew
        // stays true and the checks at the end fail.
        int first = -1, second = -1;
        bool sawNew = true;
        fixture::whenModal(QStringLiteral("資料查詢擷取"), [&](QWidget* dlg) {
            first = dlg->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"))->model()->rowCount();
            dlg->findChild<QAbstractButton*>(QStringLiteral("BDCMDNOT"))->click();
        });
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        // The first click returns only after its dialog has closed, so the new account arrives
        // between the two openings.
        db->execute(QStringLiteral("insert into ACC_KIND values ('4998', '新增科目', '4', '營業收入')"));
        fixture::whenModal(QStringLiteral("資料查詢擷取"), [&](QWidget* dlg) {
            auto* grid = dlg->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
            second = grid->model()->rowCount();
            sawNew = false;
            // One row with code 4998 is enough to set sawNew; other rows leave it as it is.
            for (int r = 0; r < second; ++r)
                sawNew = sawNew || grid->model()->index(r, 0).data().toString() == QLatin1String("4998");
            dlg->findChild<QAbstractButton*>(QStringLiteral("BDCMDNOT"))->click();
        });
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        // 48 is the sample's own number of accounts, without the rows initTestCase adds to the
        // shared database. After the insert the table holds 49, so a second count of 48 shows that
        // the list was not read again.
        QCOMPARE(first, 48);
        QCOMPARE(second, first);
        QVERIFY(!sawNew);
    }

    void theWholeFlowFromTheKeyboard()
    {
        // Each key goes to whatever widget has the focus, never to a named one. A step that leaves
        // the focus in the wrong place therefore misdirects the following keys and the test fails.
        harness::Form form;
        QCOMPARE(focusName(), QStringLiteral("bsSkinEdit1"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2025"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("Ed_AccNo"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4101"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form->bsSkinEdit2->text(), QStringLiteral("銷貨收入"));
        QCOMPARE(focusName(), QStringLiteral("bsSkinEdit2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("bsSkinButton1"));
        // Space presses the focused button, so the query runs without the mouse.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(form->Series1->count(), 12);
        const QStringList amounts = harness::gridAmounts(form.get());
        // Twelve bars could also be twelve zeros. A January total other than 0 shows that figures
        // were read, and on failure the message lists all the months.
        QVERIFY2(amounts[0] != QLatin1String("01=0"), qPrintable(amounts.join(QLatin1Char(' '))));
    }
};

// The class with Q_OBJECT is defined in this source file, not in a header, so its generated moc
// code has to be included after the definition.
FIXTURE_TEST_MAIN(TestAccount)
#include "tst_account.moc"
