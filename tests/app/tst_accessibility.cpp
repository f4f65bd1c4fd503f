// What assistive tools are told of the widgets we mark: names without mnemonics, only what is
// shown, alerts with exactly one focused object, read-only boxes that are not editable.
#include <QApplication>

#include "tests/fixture/Accessible.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/app/Accessibility.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace a11y = toolkit::accessibility;

// Each case builds its widgets on the stack, marks them through the toolkit's accessibility
// functions, then reads the result back from QAccessible::queryAccessibleInterface, the way an
// assistive tool gets it. No state is shared between cases, so they can run in any order; within a
// case the order of marking, showing and querying matters.
class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutMnemonic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        // After Chinese text the key letter is no part of the word, so letter and ampersand both
        // go; in "&Save" below the letter belongs to the word and only the ampersand goes.
        QTest::newRow("key letter after Chinese") << QStringLiteral("確定&Y") << QStringLiteral("確定");
        QTest::newRow("the other") << QStringLiteral("取消&C") << QStringLiteral("取消");
        QTest::newRow("key in brackets") << QStringLiteral("是(&Y)") << QStringLiteral("是");
        QTest::newRow("key in full-width brackets") << QStringLiteral("否（&N）") << QStringLiteral("否");
        // Only the bracketed key is cut out; the full-width colon behind it stays.
        QTest::newRow("brackets before a colon") << QStringLiteral("檔名(&N)：") << QStringLiteral("檔名：");
        QTest::newRow("key letter before a space") << QStringLiteral("全選&A 其他") << QStringLiteral("全選 其他");
        QTest::newRow("letter of an English word") << QStringLiteral("&Save") << QStringLiteral("Save");
        QTest::newRow("inside an English word") << QStringLiteral("Save &As") << QStringLiteral("Save As");
        // A doubled ampersand stands for one literal ampersand, so exactly one is left.
        QTest::newRow("a doubled ampersand") << QStringLiteral("收入&&費用") << QStringLiteral("收入&費用");
        QTest::newRow("no mnemonic") << QStringLiteral("開始尋找") << QStringLiteral("開始尋找");
        QTest::newRow("a lone ampersand at the end") << QStringLiteral("確定&") << QStringLiteral("確定");
        // The character after the ampersand is itself Chinese and counts as text: only the
        // ampersand is dropped, which leaves 定 twice.
        QTest::newRow("a Chinese key") << QStringLiteral("確定&定") << QStringLiteral("確定定");
    }
    void withoutMnemonic()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(a11y::withoutMnemonic(text), name);
        // The same row is checked again on a real button, so the name a tool reads must agree with
        // the plain string function.
        QPushButton b(text);
        a11y::nameWithoutMnemonic(&b);
        QCOMPARE(QAccessible::queryAccessibleInterface(&b)->text(QAccessible::Name), name);
    }

    // A glyph button keeps the name it was given.
    void glyphButtonKeepsItsName()
    {
        QPushButton b;
        b.setAccessibleName(QStringLiteral("關閉"));
        a11y::nameWithoutMnemonic(&b);
        QCOMPARE(b.accessibleName(), QStringLiteral("關閉"));
    }

    // What is not shown is not there; once shown, it is.
    void onlyShownChildren()
    {
        QWidget panel;
        panel.resize(300, 100);
        auto* shown = new QPushButton(QStringLiteral("開始尋找"), &panel);
        shown->setGeometry(10, 10, 80, 24);
        auto* hidden = new QPushButton(QStringLiteral("First record"), &panel);
        hidden->hide();
        auto* empty = new QWidget(&panel);
        // Never hidden explicitly, but with no area there is nothing of it to see, so it must not
        // be listed either.
        empty->setGeometry(100, 10, 0, 0);
        new QMenu(&panel);
        // An interface Qt made before the mark is replaced.
        QAccessibleInterface* before = QAccessible::queryAccessibleInterface(&panel);
        QVERIFY(before);
        // The two buttons and the empty widget: Qt counts hidden children too, but not the menu,
        // which is a window of its own.
        QCOMPARE(before->childCount(), 3);
        a11y::showShownChildrenOnly(&panel, QAccessible::Pane);
        // Children are not visible until their parent is, so the panel has to be on screen before
        // its shown children are counted.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&panel);
        QCOMPARE(iface->role(), QAccessible::Pane);
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->child(0)->object(), shown);
        QCOMPARE(iface->child(0)->parent(), iface);
        // Child, parent and index must agree with each other; a filtered-out child has index -1,
        // and an index past the last shown child gives null.
        QCOMPARE(iface->indexOfChild(iface->child(0)), 0);
        QCOMPARE(iface->indexOfChild(QAccessible::queryAccessibleInterface(hidden)), -1);
        QCOMPARE(iface->child(1), nullptr);
        for (QAccessibleInterface* i : fixture::accessibleTree(iface))
            QVERIFY(!i->state().invisible);

        hidden->setGeometry(100, 40, 80, 24);
        hidden->show();
        // The interface fetched before the button was shown is asked again, so the list of
        // children has to follow visibility rather than be fixed at the first query.
        QCOMPARE(iface->childCount(), 2);
        QCOMPARE(iface->child(1)->object(), hidden);
    }

    // The box as an alert: its caption, its message, and one object with the focus, its button;
    // the button box that hands the focus to its button does not claim it too.
    void alertHasOneFocus_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::newRow("error, OK") << int(QMessageBox::Critical) << int(QMessageBox::Ok);
        QTest::newRow("information, OK") << int(QMessageBox::Information) << int(QMessageBox::Ok);
        // With two buttons there is more than one candidate, yet still just one may report the
        // focus.
        QTest::newRow("question, Yes and No") << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No);
    }
    void alertHasOneFocus()
    {
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QMessageBox box(QMessageBox::Icon(icon), QStringLiteral("收入費用分析"), QStringLiteral("找不到該條件資料!"),
                        QMessageBox::StandardButtons(buttons));
        QAccessible::queryAccessibleInterface(&box); // made by Qt first: replaced
        a11y::makeAlert(&box);
        box.show();
        // Being exposed is not enough here: QApplication::focusWidget() is compared below, and it
        // needs the window to be active.
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
        QCOMPARE(iface->role(), QAccessible::AlertMessage);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("收入費用分析"));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("找不到該條件資料!"));
        const QList<QAccessibleInterface*> focused = fixture::focusedIn(iface);
        QCOMPARE(focused.size(), 1);
        QCOMPARE(focused.at(0)->role(), QAccessible::Button);
        QCOMPARE(focused.at(0)->object(), QApplication::focusWidget());
        for (QAbstractButton* b : box.findChildren<QAbstractButton*>())
            QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), a11y::withoutMnemonic(b->text()));
        // The message is also there as the label the box shows.
        bool label = false;
        // The walk covers the whole tree, because the label need not be a direct child of the box.
        for (QAccessibleInterface* i : fixture::accessibleTree(iface))
            label = label || (i->role() == QAccessible::StaticText && i->text(QAccessible::Name) == box.text());
        QVERIFY(label);
    }

    // Read-only: not editable, and its text still read with the caret and the selection; editable
    // again, Qt's own.
    void readOnlyBox()
    {
        QLineEdit edit;
        edit.resize(215, 20);
        edit.setText(QStringLiteral("銷貨收入 Sales"));
        a11y::reportReadOnly(&edit);
        edit.setReadOnly(true);
        // The call follows each setReadOnly in this test, here and again when the box is made
        // editable.
        a11y::readOnlyChanged(&edit);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&edit);
        QVERIFY(iface->state().readOnly);
        QVERIFY(!iface->state().editable);
        // The role stays that of a text box; only the state and the missing editing interface tell
        // that it cannot be changed.
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QCOMPARE(iface->text(QAccessible::Value), edit.text());
        QCOMPARE(iface->editableTextInterface(), nullptr);
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(edit.text().size()));
        QCOMPARE(text->text(0, 4), QStringLiteral("銷貨收入"));
        // Start 5 and length 5 select "Sales"; the interface reports start and end instead, with
        // the end exclusive, hence 5 and 10.
        edit.setSelection(5, 5);
        QCOMPARE(text->selectionCount(), 1);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 5);
        QCOMPARE(end, 10);
        // Moving the caret through the interface must move the box's real cursor, and it drops the
        // selection.
        text->setCursorPosition(2);
        QCOMPARE(edit.cursorPosition(), 2);
        QCOMPARE(text->selectionCount(), 0);
        const QRect second = text->characterRect(1);
        QVERIFY(second.isValid());
        // QRect::right() is the last pixel inside, so neighbours normally differ by one; the check
        // also allows a shared pixel column. If the second character starts at 20, the first may
        // end at 20 but not at 21.
        QVERIFY(text->characterRect(0).right() < second.left() + 1);
        // Character rectangles are in screen coordinates, so the box is mapped to the screen
        // before comparing.
        QVERIFY(QRect(edit.mapToGlobal(QPoint(0, 0)), edit.size()).contains(second));
        const int at = text->offsetAtPoint(second.center());
        // The centre of character 1 lies between caret positions 1 and 2, and rounding may pick
        // either.
        QVERIFY2(at == 1 || at == 2, qPrintable(QString::number(at)));

        edit.setReadOnly(false);
        a11y::readOnlyChanged(&edit);
        // Fetched anew after the switch instead of reusing the earlier pointer, as the interface
        // may have been replaced.
        iface = QAccessible::queryAccessibleInterface(&edit);
        QVERIFY(iface->state().editable);
        QVERIFY(!iface->state().readOnly);
        QVERIFY(iface->editableTextInterface());
    }
};

FIXTURE_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
