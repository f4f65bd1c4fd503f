// The account box: the first-character rule when the focus leaves it, the account's name, and
// picking an account in the lookup dialog.
#include <QApplication>
#include <QTest>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"

#include "controls/zebdbgrid.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/Format.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>

using fixture::TestDatabase;
using harness::focusName;

namespace {

const QString Warning = QStringLiteral("SkinMessageBox");

// Picks the row whose first column is code in the open lookup dialog, then presses its OK button
// (or its cancel button when code is empty). before runs first, with the dialog up.
void pickInLookup(const QString& code, std::function<void()> before = {})
{
    // The handler has to be registered before the click that opens the dialog, because that click
    // does not return while the dialog is modal. Capturing by value keeps code and before alive
    // after this function has returned.
    fixture::whenModal(QStringLiteral("資料查詢擷取"), [=](QWidget* dlg) {
        if (before)
            before();
        if (code.isEmpty()) {
            dlg->findChild<QAbstractButton*>(QStringLiteral("BDCMDNOT"))->click();
            return;
        }
        auto* grid = dlg->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
        // Column 0 holds the code. If no row matches, the current row stays as it was and OK is
        // pressed all the same.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toString() == code) {
                grid->setCurrentIndex(grid->model()->index(r, 0));
                break;
            }
        dlg->findChild<QAbstractButton*>(QStringLiteral("BTCMDOK"))->click();
    });
}


} // namespace

// The tests share one sample database, filled once in initTestCase. Tests that change accounts
// while the form is running create a database of their own, and init points the configuration back
// to the shared one before the next test.
class TestAccount : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        m_db = TestDatabase::sample(QStringLiteral("account"));
        QVERIFY(m_db);
        // Each extra row serves a case: A1 starts with a letter, 4991 has a quote in its name
        // (doubled for SQL), and 41011 has five characters, more than the account box holds. The
        // March 2030 total of 700 for 4101 makes it visible if a query still uses that account
        // after its code was refused.
        m_db->execute(QStringLiteral("insert into ACC_KIND values ('A1', '暫付款', 'A', '其他');\n"
                                     "insert into ACC_KIND values ('4991', 'O''Brien 顧問費', '4', '營業收入');\n"
                                     "insert into ACC_KIND values ('41011', '超長代號', '4', '營業收入');\n"
                                     "insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '03', '4101', 700);"));
    }

    void init() { fixture::useDatabase(*m_db); }

    // A code is rejected when it is empty or its first character sorts at or below '3'. That
    // covers the space, '#' and '-', which come before the digits, while letters and Chinese
    // characters come after '3' and pass. The name "keep" marks codes that pass the rule but have
    // no account, so the name box must stay untouched.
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
        QTest::newRow("4000, absent") << "4000" << false << "keep";
        QTest::newRow("A1") << "A1" << false << "暫付款";
        QTest::newRow("4101") << "4101" << false << "銷貨收入";
        QTest::newRow("name with a quote") << "4991" << false << "O'Brien 顧問費";
        QTest::newRow("chinese first character") << "銷貨" << false << "keep";
    }

    void typedCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, rejected);
        QFETCH(QString, name);
        harness::Form form;
        // A planted text tells the three outcomes apart: cleared on rejection, replaced when the
        // account is found, left alone when it is absent.
        form->bsSkinEdit2->setText(QStringLiteral("keep"));
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        // toLatin1 and toUtf8 give the same bytes only for pure ASCII, so "銷貨" takes the setText
        // branch.
        if (code.toLatin1() == code.toUtf8())
            QTest::keyClicks(form->Ed_AccNo, code);
        else
            form->Ed_AccNo->setText(code); // the key simulator types Latin-1 only
        // The answerer must exist before Tab is pressed, since the warning is modal and would
        // otherwise wait for an answer.
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab);
        // The pause gives a late warning time to appear; without it, the check for no warnings
        // could pass too early.
        QTest::qWait(100);
        if (rejected) {
            QCOMPARE(warnings.texts(), QStringList{QStringLiteral("科目不合法..!")});
            // The focus may return to the box only after the warning has closed, so this check
            // retries instead of reading once.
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

    // Looks up an existing account first and an absent one afterwards. The second lookup raises no
    // objection and moves the focus on, but the name box still shows the first account's name.
    void anAbsentCodeKeepsTheLastName()
    {
        harness::Form form;
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("4101"));
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Return);
        QCOMPARE(form->bsSkinEdit2->text(), QStringLiteral("銷貨收入"));
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        // The old code has to go first, or the typed characters would be added to "4101".
        form->Ed_AccNo->clear();
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("4999"));
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("bsSkinEdit2"));
        QCOMPARE(form->bsSkinEdit2->text(), QStringLiteral("銷貨收入"));
    }

    // The targets cover two buttons whose action must not run, a plain edit box and a grid, whose
    // clicks land on its viewport.
    void theMouseCannotTakeTheFocusFromAnInvalidCode_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("query button") << "bsSkinButton1";
        QTest::newRow("exit button") << "bsSkinButton2";
        QTest::newRow("year box") << "bsSkinEdit1";
        QTest::newRow("grid") << "zebdbgrid1";
    }

    void theMouseCannotTakeTheFocusFromAnInvalidCode()
    {
        QFETCH(QString, target);
        harness::Form form;
        // A year is filled in so that a missing year cannot be the reason why the query does not
        // run.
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
        // The position is in window coordinates, and the same point is used again below for the
        // valid code.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
        // Long enough for a second warning to show up if returning the focus set off the rule
        // again.
        QTest::qWait(200);
        // One warning, no loop when it takes the focus and gives it back.
        QCOMPARE(warnings.texts(), QStringList{QStringLiteral("科目不合法..!")});
        QTRY_COMPARE(focusName(), QStringLiteral("Ed_AccNo"));
        QCOMPARE(form->Series1->count(), 0); // the query did not run
        QVERIFY(form->isVisible());          // nor did the exit
        // With a valid code the same click goes through.
        warnings.clear();
        // The rejection has emptied the box and given it the focus back, so the new code can be
        // typed without clearing or clicking first.
        QTest::keyClicks(form->Ed_AccNo, QStringLiteral("4101"));
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
        QTest::qWait(100);
        QCOMPARE(warnings.texts(), QStringList());
        QCOMPARE(form->bsSkinEdit2->text(), QStringLiteral("銷貨收入"));
    }

    // The two codes lie on either side of the first-character rule: 4101 passes it, 1101 does not.
    void pickingAnAccountFillsBothBoxes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("4101") << "4101" << "銷貨收入";
        QTest::newRow("1101") << "1101" << "現金";
    }

    // Picking in the lookup bypasses the first-character rule, so 1101 fills both boxes without a
    // warning. The rule catches up when the focus leaves the account box: 1101 is then refused and
    // both boxes are emptied, while 4101 stays.
    void pickingAnAccountFillsBothBoxes()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        harness::Form form;
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        pickInLookup(code);
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE(form->bsSkinEdit2->text(), name);
        QCOMPARE(form->Ed_AccNo->text(), code);
        QCOMPARE(warnings.texts(), QStringList());
        // The rule applies when the focus leaves the box afterwards.
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(form->Ed_AccNo, Qt::Key_Tab);
        QTest::qWait(100);
        // The same comparison the typed codes follow: '1' is at or below '3', '4' is not.
        if (code.at(0) <= QLatin1Char('3')) {
            QCOMPARE(warnings.texts(), QStringList{QStringLiteral("科目不合法..!")});
            QCOMPARE(form->Ed_AccNo->text(), QString());
            QCOMPARE(form->bsSkinEdit2->text(), QString());
        } else {
            QCOMPARE(warnings.texts(), QStringList());
        }
    }

    // The code is set by setText without the focus leaving the box, so no name has been looked up.
    // An empty name box after cancelling therefore shows that the dialog wrote nothing.
    void cancellingTheLookupChangesNothing()
    {
        harness::Form form;
        form->Ed_AccNo->setText(QStringLiteral("4101"));
        pickInLookup(QString());
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(form->Ed_AccNo->text(), QStringLiteral("4101"));
        QCOMPARE(form->bsSkinEdit2->text(), QString());
    }

    void aPickedCodeThatIsGoneIsReported()
    {
        // A database of its own, because the account deleted here must remain for the other tests.
        auto db = TestDatabase::sample(QStringLiteral("account-live"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(db);
        fixture::useDatabase(*db);
        harness::Form form;
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        // The list is read; then another desk deletes the account before it is confirmed.
        pickInLookup(QStringLiteral("4102"), [&] { db->execute(QStringLiteral("delete from ACC_KIND where ACC_NO = '4102'")); });
        // The old name makes the clearing visible; the box would otherwise be empty from the
        // start.
        form->bsSkinEdit2->setText(QStringLiteral("old"));
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE(warnings.texts(), QStringList{QStringLiteral("科目代號輸入錯誤..!")});
        QCOMPARE(form->bsSkinEdit2->text(), QString());
        // The code stays for correction while the name is cleared, unlike a code that is too long,
        // which empties both boxes.
        QCOMPARE(form->Ed_AccNo->text(), QStringLiteral("4102"));
        QTRY_COMPARE(focusName(), QStringLiteral("Ed_AccNo"));
    }

    // A picked code longer than the box holds is refused whole: neither the code nor the name of
    // the account shown before stays, so the next press queries no account.
    void aPickedCodeTooLongEmptiesBothBoxes()
    {
        harness::Form form;
        fixture::ModalAnswerer warnings(Warning, QStringLiteral("message"), QStringLiteral("buttonOK"));
        // The first pick leaves a valid code and name behind, which the refused second pick must
        // remove.
        pickInLookup(QStringLiteral("4101"));
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE(form->bsSkinEdit2->text(), QStringLiteral("銷貨收入"));
        QCOMPARE(form->Ed_AccNo->text(), QStringLiteral("4101"));

        pickInLookup(QStringLiteral("41011"));
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE(warnings.texts(), QStringList{QStringLiteral("科目代號輸入錯誤..!")});
        QCOMPARE(form->Ed_AccNo->text(), QString());
        QCOMPARE(form->bsSkinEdit2->text(), QString());
        QTRY_COMPARE(focusName(), QStringLiteral("Ed_AccNo"));

        // The press uses whatever the account box holds now, which is empty. Had 4101 survived,
        // March would read 700 instead of 0.
        harness::press(form.get(), QStringLiteral("2030"), form->Ed_AccNo->text());
        QCOMPARE(harness::gridAmounts(form.get()), harness::zeroMonths());
    }

    // Opens the lookup twice from the same form and adds an account in between. The second opening
    // shows the same number of rows and not the new account, so the list read for the first
    // opening is reused while the form lives.
    void theAccountListIsReadOncePerDialog()
    {
        auto db = TestDatabase::sample(QStringLiteral("account-once"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(db);
        fixture::useDatabase(*db);
        harness::Form form;
        // These starting values fail the final checks if a handler never runs: -1 is not 48, and
        // sawNew stays true until the second handler resets it.
        int first = -1, second = -1;
        bool sawNew = true;
        fixture::whenModal(QStringLiteral("資料查詢擷取"), [&](QWidget* dlg) {
            first = dlg->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"))->model()->rowCount();
            dlg->findChild<QAbstractButton*>(QStringLiteral("BDCMDNOT"))->click();
        });
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        // Inserted after the first lookup has closed and before the second opens; a fresh read
        // would give 49 rows.
        db->execute(QStringLiteral("insert into ACC_KIND values ('4998', '新增科目', '4', '營業收入')"));
        fixture::whenModal(QStringLiteral("資料查詢擷取"), [&](QWidget* dlg) {
            auto* grid = dlg->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
            second = grid->model()->rowCount();
            sawNew = false;
            for (int r = 0; r < second; ++r)
                sawNew = sawNew || grid->model()->index(r, 0).data().toString() == QLatin1String("4998");
            dlg->findChild<QAbstractButton*>(QStringLiteral("BDCMDNOT"))->click();
        });
        QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
        // Counts the accounts of a fresh sample; the rows added in initTestCase went into the
        // other database.
        QCOMPARE(first, 48);
        QCOMPARE(second, first);
        QVERIFY(!sawNew);
    }

    // Return leads from the year through the code and the name box to the query button, and Space
    // presses it. Keys go to whichever widget has the focus, so a wrong step in the chain fails at
    // the next check.
    void theWholeFlowFromTheKeyboard()
    {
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
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // One bar per month, including months without an amount.
        QCOMPARE(form->Series1->count(), 12);
        const QStringList amounts = harness::gridAmounts(form.get());
        // A January total other than zero shows that the query reached the account's data and did
        // not just fill in the twelve months.
        QVERIFY2(amounts[0] != QLatin1String("01=0"), qPrintable(amounts.join(QLatin1Char(' '))));
    }
};

FIXTURE_TEST_MAIN(TestAccount)
#include "tst_account.moc"
