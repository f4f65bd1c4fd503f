// The skinned window frame and the skinned message box.

#include "toolkit/app/Color.h"
#include "toolkit/skin/CompressedStoredSkin.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinCaptionBar.h"
#include "toolkit/skin/SkinData.h"
#include "toolkit/skin/SkinForm.h"
#include "toolkit/skin/SkinMessage.h"

#include "tests/fixture/Accessible.h"
#include "tests/fixture/Fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace toolkit;

namespace {

// The client size each test form starts with. The frame has to be added around this area and never
// taken out of it, so the tests compare the content widget with these two numbers after skinning,
// rolling and restoring.
constexpr int clientWidth = 770;
constexpr int clientHeight = 446;

// A dialog laid out like the analysis form: one content widget filling the client area.
struct Form {
    // Owns the widgets behind the raw pointers below through Qt parentage: content is a child of
    // the dialog and the edits are children of content. Those pointers are valid only while the
    // dialog lives.
    std::unique_ptr<QDialog> dialog;
    QWidget* content = nullptr;
    QLineEdit* edit1 = nullptr;
    QLineEdit* edit2 = nullptr;
    // A test may delete the frame before the dialog, as frameDeletedBeforeForm does. The pointer
    // is not cleared then and must not be used again.
    SkinForm* frame = nullptr;

    // Searched by object name on each call rather than cached, so the result is null once the
    // caption bar is gone.
    SkinCaptionBar* caption() const { return dialog->findChild<SkinCaptionBar*>(QStringLiteral("captionBar")); }
    // Takes an object name such as "captionClose" and returns null if no button of that name
    // exists below the dialog. Callers that only click go straight on with the result, so the name
    // has to match exactly.
    QAbstractButton* button(const char* name) const
    {
        return dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
};

// withLayout false: the content is placed by hand, as a form file without a top-level layout does.
Form makeForm(bool fixedSize, bool withLayout = true)
{
    Form f;
    f.dialog = std::make_unique<QDialog>();
    f.dialog->setWindowTitle(QStringLiteral("收入費用分析"));
    f.content = new QWidget(f.dialog.get());
    f.content->setObjectName(QStringLiteral("content"));
    // The layout has zero margins, so content fills exactly the area the frame leaves to it and
    // its geometry can be compared to the pixel.
    if (withLayout) {
        auto* layout = new QVBoxLayout(f.dialog.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(f.content);
    } else {
        // Nothing resizes or moves content in this case, so it ends up beside the border and below
        // the caption only if the frame shifts it itself.
        f.content->setGeometry(0, 0, clientWidth, clientHeight);
    }
    auto* inner = new QVBoxLayout(f.content);
    f.edit1 = new QLineEdit(f.content);
    f.edit2 = new QLineEdit(f.content);
    inner->addWidget(f.edit1);
    inner->addWidget(f.edit2);
    inner->addStretch();
    // The size is set before the frame exists, so the frame finds a bare client area to wrap. With
    // setFixedSize the minimum and maximum are both that size, and the window can grow by the
    // frame only if these limits are changed too.
    if (fixedSize)
        f.dialog->setFixedSize(clientWidth, clientHeight);
    else
        f.dialog->resize(clientWidth, clientHeight);
    f.frame = new SkinForm(f.dialog.get());
    // There is no flag for closing here: the close button is expected whatever the set holds, as
    // the "none: close only" row of borderIcons shows.
    f.frame->setBorderIcons(SkinForm::SystemMenu | SkinForm::Minimize | SkinForm::Maximize | SkinForm::RollUp);
    // Moving the struct out moves only the owning pointer. The dialog stays at the same address,
    // so the raw pointers remain good in the caller.
    return f;
}

// Returns false if the window does not become active in time. Tests that look at the keyboard
// focus need an active window, because QApplication::focusWidget() reports a widget only once its
// window has the focus.
bool showAndActivate(QWidget* w)
{
    w->move(120, 80);
    w->show();
    return QTest::qWaitForWindowActive(w);
}

// Runs check on the modal window named objectName once it is up: a timer queued before the modal
// loop starts polls for it. A window that never shows is closed after a while so the test ends.
void whenModal(const QString& objectName, std::function<void(QWidget*)> check)
{
    // The caller arms this before the blocking call, and the nested event loop of the modal window
    // then drives the timer. As check usually captures locals of the test by reference, the modal
    // call has to finish before those locals go out of scope.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // The counter is shared through a pointer because values captured by a lambda are const inside
    // it, and the count has to survive from one poll to the next.
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, objectName, check, polls] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == objectName) {
            // The timer is stopped before check runs, because check waits for events itself and a
            // further tick would start it a second time. deleteLater is used since the running
            // lambda belongs to the connection of this very timer, which must not be destroyed
            // under it.
            timer->stop();
            timer->deleteLater();
            check(w);
            return;
        }
        // At 10 ms a poll this gives up after about 5 seconds. It closes whatever modal window is
        // up, even one of another name, so that the blocking call returns and the test fails on
        // its own checks instead of hanging.
        if (++*polls > 500) {
            timer->stop();
            timer->deleteLater();
            if (w)
                w->close();
        }
    });
    timer->start();
}

void clickMenuAction(QMenu* menu, const char* name)
{
    // An unknown name clicks nothing and leaves the menu open, so the failure shows up in the
    // caller's next check.
    QAction* action = menu->findChild<QAction*>(QString::fromLatin1(name));
    if (!action)
        return;
    // actionGeometry is in the menu's own coordinates, as mouseClick expects, and is meaningful
    // only once the menu is laid out. The click takes the same path as a user's instead of
    // triggering the action directly.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

QMenu* openSystemMenu(const Form& f)
{
    // The popup is waited for rather than expected at once. The result is null if no QMenu becomes
    // the active popup in time, and a popup of another class does not count.
    f.frame->showSystemMenu();
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }))
        return nullptr;
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Exact match over the whole image, stopping at the first hit. It suits flat areas and large
// glyphs; for small smoothed text hasTextColor is the one to use.
bool hasColor(const QImage& img, const QColor& c)
{
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixelColor(x, y) == c)
                return true;
        }
    }
    return false;
}

// Text in colour c on the background bg: a pixel of c itself, or, where the glyphs never cover a
// pixel whole (Windows renders small text unhinted and gamma-corrected), one that is c blended into
// bg by at least 90 %, in the same proportion in every channel.
bool hasTextColor(const QImage& img, const QColor& c, const QColor& bg)
{
    const int want[3] = {c.red(), c.green(), c.blue()};
    const int back[3] = {bg.red(), bg.green(), bg.blue()};
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p == c)
                return true;
            const int got[3] = {p.red(), p.green(), p.blue()};
            // Start values outside the useful range, so the first measured channel replaces both.
            // If no channel has a large enough span they stay as they are and pass the final test,
            // and the match then rests on the tolerance of 8 alone.
            double lo = 2, hi = -1;
            bool ok = true;
            for (int i = 0; i < 3 && ok; ++i) {
                const int span = back[i] - want[i];
                // Where text and background are nearly alike in a channel, the proportion would be
                // mostly rounding error, or a division by zero. Such a channel only has to be
                // within 8 of the wanted value.
                if (std::abs(span) < 32) {
                    ok = std::abs(got[i] - want[i]) <= 8;
                    continue;
                }
                // 0 is pure background and 1 pure text; the sign of span cancels out, so dark on
                // light and light on dark work alike. Example: text (180,30,30) on (30,30,200)
                // with pixel (168,30,44) gives 138/150 = 0.92 in red and 156/170 = 0.918 in blue,
                // while green goes by the tolerance.
                const double cover = double(back[i] - got[i]) / span;
                lo = std::min(lo, cover);
                hi = std::max(hi, cover);
            }
            // The limit on the spread is what ties the pixel to this one colour. With the same
            // text and background, (180,30,44) gives 1.0 in red and 0.918 in blue, a spread of
            // 0.082, and is refused although each channel alone would pass.
            if (ok && lo >= 0.9 && hi <= 1.05 && hi - lo <= 0.06)
                return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the one it is named after. The tests share no members: each builds its own form or
// message, so any one can run alone. The first group exercises the window frame, the second the
// message box, which is driven from inside its modal loop by whenModal.
class TestSkinForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clientAreaKept_data();
    void clientAreaKept();
    void skinMetricsChangeKeepsClient_data();
    void skinMetricsChangeKeepsClient();
    void captionFollowsTitle();
    void inactiveCaptionText();
    void borderIcons_data();
    void borderIcons();
    void captionButtonsTakeNoFocus_data();
    void captionButtonsTakeNoFocus();
    void rollUpAndDown_data();
    void rollUpAndDown();
    void maximizeToggles_data();
    void maximizeToggles();
    void minimize();
    void closeRejects_data();
    void closeRejects();
    void dragMovesWindow();
    void systemMenuFromKeyboard();
    void frameDeletedBeforeForm();

    void warningBox();
    void messageDlg_data();
    void messageDlg();
    void messageUsesSkin();
};

void TestSkinForm::clientAreaKept_data()
{
    // Columns are fetched by name and type in the test function, so a renamed column or a changed
    // type has to be changed in both places.
    QTest::addColumn<bool>("fixedSize");
    QTest::addColumn<bool>("withLayout");
    QTest::addColumn<bool>("storedSkin");
    QTest::newRow("resized, built-in frame") << false << true << false;
    QTest::newRow("fixed size, built-in frame") << true << true << false;
    QTest::newRow("resized, stored skin") << false << true << true;
    QTest::newRow("fixed size, stored skin") << true << true << true;
    QTest::newRow("placed by hand, stored skin") << true << false << true;
}

void TestSkinForm::clientAreaKept()
{
    QFETCH(bool, fixedSize);
    QFETCH(bool, withLayout);
    QFETCH(bool, storedSkin);

    Form f = makeForm(fixedSize, withLayout);
    // Declared before data, which is handed its address, so that data is destroyed first. Both go
    // before the form, which means the frame outlives the skin data it was given.
    CompressedStoredSkin stored;
    SkinData data;
    if (storedSkin) {
        data.setCompressedStoredSkin(&stored);
        f.frame->setSkinData(&data);
        // The frame's metrics are compared with the skin's own "form" element rather than with
        // fixed numbers, so the stored skin can change without touching this test.
        const SkinElement e = data.element(QStringLiteral("form"));
        QCOMPARE(f.frame->captionHeight(), e.captionHeight);
        QCOMPARE(f.frame->borderWidth(), e.borderWidth);
    }
    QVERIFY(showAndActivate(f.dialog.get()));
    // The skinned frame is drawn inside the window, so the native one must be gone. The window
    // type is checked as well because it shares the same flags value and must survive the change.
    QVERIFY(f.dialog->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.dialog->windowType(), Qt::Dialog);

    const int c = f.frame->captionHeight();
    const int b = f.frame->borderWidth();
    QVERIFY(c > 0 && b > 0);
    // The caption stands in for the top border, so the content starts at (b, c) and the window
    // grows by two borders in width but by caption plus one border in height.
    QCOMPARE(f.content->geometry(), QRect(b, c, clientWidth, clientHeight));
    QCOMPARE(f.dialog->size(), QSize(clientWidth + 2 * b, clientHeight + c + b));
    QCOMPARE(f.caption()->geometry(), QRect(0, 0, f.dialog->width(), c));
}

void TestSkinForm::skinMetricsChangeKeepsClient_data()
{
    QTest::addColumn<bool>("withLayout");
    QTest::newRow("layout") << true;
    QTest::newRow("placed by hand") << false;
}

void TestSkinForm::skinMetricsChangeKeepsClient()
{
    QFETCH(bool, withLayout);
    // Fixed size is the harder case: each change of metrics has to move the size limits along with
    // the window.
    Form f = makeForm(true, withLayout);
    SkinData data;
    data.setSkinText("[form]\nCaptionHeight=40\nBorderWidth=2\n");
    f.frame->setSkinData(&data);
    QVERIFY(showAndActivate(f.dialog.get()));
    QCOMPARE(f.content->geometry(), QRect(2, 40, clientWidth, clientHeight));

    // The skin is changed in place while the form is visible, with no new setSkinData call, so the
    // frame has to notice the change by itself. The content may move a little later, hence the
    // retrying compare.
    data.setSkinText("[form]\nCaptionHeight=24\nBorderWidth=5\n");
    QTRY_COMPARE(f.content->geometry(), QRect(5, 24, clientWidth, clientHeight));
    // 770 + 2 * 5 = 780 wide and 446 + 24 + 5 = 475 high. The size is measured from the client
    // area, not added to the earlier frame of 40 and 2.
    QCOMPARE(f.dialog->size(), QSize(clientWidth + 10, clientHeight + 29));

    // A skin that does not skin forms leaves the built-in frame.
    data.setSkinnableForm(false);
    QCOMPARE(f.frame->captionHeight(), SkinElement::builtIn(QStringLiteral("form")).captionHeight);
    QTRY_COMPARE(f.content->size(), QSize(clientWidth, clientHeight));
}

void TestSkinForm::captionFollowsTitle()
{
    Form f = makeForm(false);
    SkinCaptionBar* caption = f.caption();
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("收入費用分析"));
    QVERIFY(showAndActivate(f.dialog.get()));

    int paints = 0;
    // Counts paint events only and returns false, so each event still reaches the caption bar and
    // is handled as usual.
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    // Installed after the window is up, so that the count is about the title change and not about
    // the first showing.
    caption->installEventFilter(&counter);
    f.dialog->setWindowTitle(QStringLiteral("另一個標題"));
    // The text has to be right at once, while the repaint comes later through the event loop and
    // is therefore waited for.
    QCOMPARE(caption->text(), QStringLiteral("另一個標題"));
    QTRY_VERIFY(paints > 0);
    caption->removeEventFilter(&counter);
}

void TestSkinForm::inactiveCaptionText()
{
    Form f = makeForm(false);
    f.frame->setInactiveCaptionTextColor(colors::Red);
    // hasColor wants an exact match, so at least one pixel must be wholly covered by a glyph; the
    // broad strokes of these letters help with that.
    f.dialog->setWindowTitle(QStringLiteral("WWWW"));
    // Never shown, so never active: the caption text is drawn in the colour given.
    QVERIFY(!f.dialog->isActiveWindow());
    // grab() renders the bar although the window is hidden, which is what allows the inactive
    // state to be tested without taking the focus away from a shown window.
    QVERIFY(hasColor(f.caption()->grab().toImage(), QColor(255, 0, 0)));
}

void TestSkinForm::borderIcons_data()
{
    QTest::addColumn<int>("icons");
    QTest::addColumn<QStringList>("visible");

    const QStringList all{"captionSystemMenu", "captionRollUp", "captionMinimize", "captionMaximize", "captionClose"};
    // An empty set still leaves the close button, so the user is never left with a caption that
    // offers no way out.
    QTest::newRow("none: close only") << 0 << QStringList{"captionClose"};
    QTest::newRow("all") << int(SkinForm::SystemMenu | SkinForm::Minimize | SkinForm::Maximize | SkinForm::RollUp)
                         << all;
    QTest::newRow("menu and minimise") << int(SkinForm::SystemMenu | SkinForm::Minimize)
                                       << QStringList{"captionSystemMenu", "captionMinimize", "captionClose"};
    QTest::newRow("roll-up") << int(SkinForm::RollUp) << QStringList{"captionRollUp", "captionClose"};
}

void TestSkinForm::borderIcons()
{
    QFETCH(int, icons);
    QFETCH(QStringList, visible);

    Form f = makeForm(false);
    // Replaces the full set given by makeForm, so buttons that were on before have to be hidden
    // again.
    f.frame->setBorderIcons(SkinForm::BorderIcons(icons));
    for (const char* name : {"captionSystemMenu", "captionRollUp", "captionMinimize", "captionMaximize", "captionClose"}) {
        QAbstractButton* b = f.button(name);
        QVERIFY2(b, name);
        // isHidden() is asked because the form is not shown here, and isVisible() would be false
        // for every button.
        QCOMPARE(!b->isHidden(), visible.contains(QString::fromLatin1(name)));
    }
    // Visible buttons do not overlap, and all sit inside the caption.
    QList<QRect> rects;
    // Each button is compared with those already collected, so every pair is checked once; the
    // "all" row makes 10 pairs of its 5 buttons.
    for (const QString& name : visible) {
        // Geometry is relative to the parent, and it is compared with the bar's own rectangle, so
        // this holds only for buttons that are direct children of the bar.
        const QRect r = f.button(name.toLatin1().constData())->geometry();
        QVERIFY(f.caption()->rect().contains(r));
        for (const QRect& other : rects)
            QVERIFY(!r.intersects(other));
        rects.append(r);
    }
}

void TestSkinForm::captionButtonsTakeNoFocus_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"captionSystemMenu", "captionRollUp", "captionMinimize", "captionMaximize", "captionClose"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestSkinForm::captionButtonsTakeNoFocus()
{
    QFETCH(QString, name);
    Form f = makeForm(false);
    QAbstractButton* b = f.button(name.toLatin1().constData());
    QVERIFY(b);
    // A button that took the focus when clicked would pull it out of the edit the user was typing
    // in. The roll-up and maximise tests depend on this when they expect the focus back in the
    // edit.
    QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QVERIFY(!b->accessibleName().isEmpty());
    QVERIFY(!b->toolTip().isEmpty());
}

void TestSkinForm::rollUpAndDown_data()
{
    QTest::addColumn<bool>("fixedSize");
    QTest::addColumn<bool>("withLayout");
    QTest::addColumn<QString>("trigger");
    // Two kinds of size times three triggers make six rows, with names such as "fixed size, menu".
    // The row placed by hand is added separately with one trigger only.
    for (bool fixed : {false, true}) {
        for (const char* trigger : {"call", "button", "menu"}) {
            QTest::addRow("%s, %s", fixed ? "fixed size" : "resized", trigger)
                << fixed << true << QString::fromLatin1(trigger);
        }
    }
    QTest::newRow("placed by hand, button") << true << false << "button";
}

void TestSkinForm::rollUpAndDown()
{
    QFETCH(bool, fixedSize);
    QFETCH(bool, withLayout);
    QFETCH(QString, trigger);

    Form f = makeForm(fixedSize, withLayout);
    QVERIFY(showAndActivate(f.dialog.get()));
    // The second edit is used on purpose of the check: it is not the first in the tab order, so
    // focus found there later was really restored and not just given to the first widget.
    f.edit2->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.edit2);
    const QRect before = f.dialog->geometry();
    QSignalSpy spy(f.frame, &SkinForm::rolledUpChanged);

    // Covers both directions, since each trigger acts on the present state. A failing check in
    // here leaves only the lambda, and the test carries on to the checks after the call.
    const auto toggle = [&] {
        if (trigger == u"call") {
            if (f.frame->isRolledUp())
                f.frame->rollDown();
            else
                f.frame->rollUp();
        } else if (trigger == u"button") {
            QTest::mouseClick(f.button("captionRollUp"), Qt::LeftButton);
        } else {
            QMenu* menu = openSystemMenu(f);
            QVERIFY(menu);
            clickMenuAction(menu, "menuRollUp");
            // The menu must be closed before the next toggle, or the second openSystemMenu could
            // pick up the old popup.
            QTRY_VERIFY(!menu->isVisible());
        }
    };

    toggle();
    QVERIFY(f.frame->isRolledUp());
    // Rolled up, the window is the caption and nothing else, without even the bottom border. For a
    // fixed-size form this also means the minimum height has to give way.
    QTRY_COMPARE(f.dialog->height(), f.frame->captionHeight());
    QCOMPARE(f.dialog->width(), before.width());
    // Hiding the content takes the focus from the edit inside it, so the frame has to bring it
    // back when it rolls down.
    QVERIFY(!f.content->isVisible());
    QVERIFY(f.caption()->isVisible());
    // The tool tip names what the next click will do, so it differs between the two states.
    QCOMPARE(f.button("captionRollUp")->toolTip(), QStringLiteral("展開"));
    QCOMPARE(spy.count(), 1);

    toggle();
    QVERIFY(!f.frame->isRolledUp());
    // Position as well as size must return, including the frame around the client area.
    QTRY_COMPARE(f.dialog->geometry(), before);
    QVERIFY(f.content->isVisible());
    QCOMPARE(f.content->size(), QSize(clientWidth, clientHeight));
    QTRY_COMPARE(QApplication::focusWidget(), f.edit2);
    QCOMPARE(f.button("captionRollUp")->toolTip(), QStringLiteral("捲起"));
    // Exactly one signal for each change of state, whichever trigger caused it.
    QCOMPARE(spy.count(), 2);
}

void TestSkinForm::maximizeToggles_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("button") << "button";
    QTest::newRow("double click on the caption") << "doubleClick";
    QTest::newRow("system menu") << "menu";
}

void TestSkinForm::maximizeToggles()
{
    QFETCH(QString, trigger);

    Form f = makeForm(false);
    QVERIFY(showAndActivate(f.dialog.get()));
    f.edit1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.edit1);
    const QRect before = f.dialog->geometry();

    // The argument matters only for the menu, which has separate actions for maximising and
    // restoring. The button and the double click are the same gesture both ways.
    const auto toggle = [&](const char* menuAction) {
        if (trigger == u"button") {
            QTest::mouseClick(f.button("captionMaximize"), Qt::LeftButton);
        } else if (trigger == u"doubleClick") {
            QTest::mouseDClick(f.caption(), Qt::LeftButton, {}, QPoint(200, f.frame->captionHeight() / 2));
        } else {
            QMenu* menu = openSystemMenu(f);
            QVERIFY(menu);
            clickMenuAction(menu, menuAction);
        }
    };

    toggle("menuMaximize");
    // The window system may confirm a new window state later, so the state is polled here and
    // after the restore.
    QTRY_VERIFY(f.dialog->isMaximized());
    QCOMPARE(f.button("captionMaximize")->toolTip(), QStringLiteral("還原"));
    // The frame stays in place when maximised, so the content still starts inside the border and
    // below the caption.
    QTRY_COMPARE(f.content->geometry().topLeft(), QPoint(f.frame->borderWidth(), f.frame->captionHeight()));

    toggle("menuRestore");
    QTRY_VERIFY(!f.dialog->isMaximized());
    QTRY_COMPARE(f.dialog->geometry(), before);
    QCOMPARE(f.button("captionMaximize")->toolTip(), QStringLiteral("最大化"));
    QTRY_COMPARE(QApplication::focusWidget(), f.edit1);
}

void TestSkinForm::minimize()
{
    Form f = makeForm(false);
    QVERIFY(showAndActivate(f.dialog.get()));
    QTest::mouseClick(f.button("captionMinimize"), Qt::LeftButton);
    // Ends with the window minimised; the form is simply destroyed in that state when the test
    // returns.
    QTRY_VERIFY(f.dialog->isMinimized());
}

void TestSkinForm::closeRejects_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("close button") << "button";
    QTest::newRow("system menu") << "menu";
}

void TestSkinForm::closeRejects()
{
    QFETCH(QString, trigger);

    Form f = makeForm(false);
    QDialog* dialog = f.dialog.get();
    bool seen = false;
    whenModal(QString(), [&](QWidget* w) {
        // makeForm gives the dialog no name of its own, so it is recognised by its address.
        if (w != dialog)
            return;
        seen = true;
        if (!QTest::qWaitForWindowActive(w))
            return;
        // Runs inside the loop of exec() below. The click closes the dialog, which is what lets
        // exec() return.
        if (trigger == u"button") {
            QTest::mouseClick(f.button("captionClose"), Qt::LeftButton);
        } else if (QMenu* menu = openSystemMenu(f)) {
            clickMenuAction(menu, "menuClose");
        }
    });
    dialog->move(100, 100);
    // Blocks until the check has closed the dialog, so the locals captured by reference are still
    // alive while it runs. Closing from the frame must give the same result as cancelling.
    const int result = dialog->exec();
    QVERIFY(seen);
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestSkinForm::dragMovesWindow()
{
    Form f = makeForm(false);
    QVERIFY(showAndActivate(f.dialog.get()));
    const QPoint start = f.dialog->pos();
    SkinCaptionBar* caption = f.caption();
    const QPoint grip(300, f.frame->captionHeight() / 2);

    // Positions are relative to the caption, which travels with the window. If the window has
    // already followed the move, the release lies a further (60,30) away on the screen, yet the
    // window must have moved by one step only.
    QTest::mousePress(caption, Qt::LeftButton, {}, grip);
    QTest::mouseMove(caption, grip + QPoint(60, 30));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, grip + QPoint(60, 30));
    QTRY_COMPARE(f.dialog->pos(), start + QPoint(60, 30));

    // A press on a caption button does not drag.
    const QPoint moved = f.dialog->pos();
    QAbstractButton* menuButton = f.button("captionSystemMenu");
    QTest::mousePress(menuButton, Qt::LeftButton);
    QTest::mouseMove(menuButton, QPoint(40, 20));
    QTest::mouseRelease(menuButton, Qt::LeftButton, {}, QPoint(40, 20));
    QCOMPARE(f.dialog->pos(), moved);
}

void TestSkinForm::systemMenuFromKeyboard()
{
    Form f = makeForm(false);
    QVERIFY(showAndActivate(f.dialog.get()));
    f.edit1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.edit1);
    // Sent to the edit and not to the dialog, because the shortcut has to work while a child
    // widget has the focus.
    QTest::keyClick(f.edit1, Qt::Key_Space, Qt::AltModifier);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QCOMPARE(menu->objectName(), QStringLiteral("systemMenu"));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    // Escape must close the menu without choosing anything and leave the user in the same edit.
    QTRY_COMPARE(QApplication::focusWidget(), f.edit1);
}

void TestSkinForm::frameDeletedBeforeForm()
{
    Form f = makeForm(false);
    // A QPointer turns null when its object is destroyed, which shows that deleting the frame
    // takes the caption bar with it.
    QPointer<SkinCaptionBar> caption = f.caption();
    QVERIFY(showAndActivate(f.dialog.get()));
    delete f.frame;
    QVERIFY(caption.isNull());
    f.dialog->setWindowTitle(QStringLiteral("x")); // no frame left to follow it
    // The title change and the resize send events to the dialog that the frame would have handled.
    // An event filter or connection left behind would now reach a deleted object; the short wait
    // lets queued events arrive too.
    f.dialog->resize(300, 200);
    QTest::qWait(10);
}

void TestSkinForm::warningBox()
{
    QWidget owner;
    owner.resize(600, 400);
    QVERIFY(showAndActivate(&owner));
    // Parented to a child of the window: the box still belongs to the window.
    auto* child = new QWidget(&owner);
    // Created after the owner and so destroyed before it, while the child is deleted by the owner.
    SkinMessage message(child);

    // Findings are stored here and compared after the box has closed. A failing QCOMPARE inside
    // the check would return before the key press that ends the modal loop, and the box would stay
    // open.
    struct {
        bool found = false;
        QString text;
        QString title;
        QStringList buttons;
        QString focus;
        bool modal = false;
        QWidget* parent = nullptr;
        QPoint centre;
    } seen;
    whenModal(QStringLiteral("SkinMessageBox"), [&](QWidget* box) {
        seen.found = true;
        if (!QTest::qWaitForWindowActive(box))
            return;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("message")))
            seen.text = label->text();
        seen.title = box->windowTitle();
        for (SkinButton* b : box->findChildren<SkinButton*>()) {
            // Hidden buttons are skipped, so only what the user can see is counted.
            if (!b->isHidden())
                seen.buttons.append(b->objectName());
        }
        QWidget* focus = QApplication::focusWidget();
        seen.focus = focus ? focus->objectName() : QString();
        seen.modal = box->isModal();
        seen.parent = box->parentWidget();
        seen.centre = box->frameGeometry().center();
        // Return goes to the focused widget, as a real key press would, and ends the blocking
        // warning() call.
        QTest::keyClick(focus ? focus : box, Qt::Key_Return);
    });
    message.warning(QStringLiteral("科目不合法..!"));

    QVERIFY(seen.found);
    QCOMPARE(seen.text, QStringLiteral("科目不合法..!"));
    QCOMPARE(seen.title, QStringLiteral("警告"));
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("buttonOK")});
    QCOMPARE(seen.focus, QStringLiteral("buttonOK"));
    QVERIFY(seen.modal);
    QCOMPARE(seen.parent, &owner);
    // The sum of the horizontal and vertical distance may be 2 pixels, which leaves room for
    // rounding when odd sizes are halved.
    const QPoint offset = seen.centre - owner.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestSkinForm::messageDlg_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("caption");

    // Plain int copies, so that single values and combinations such as ok | cancel both fit the
    // int columns.
    const int ok = SkinMessage::OK;
    const int cancel = SkinMessage::Cancel;
    const int yes = SkinMessage::Yes;
    const int no = SkinMessage::No;
    const QStringList okOnly{"buttonOK"};
    const QStringList okCancel{"buttonOK", "buttonCancel"};
    const QStringList yesNo{"buttonYes", "buttonNo"};
    const QStringList yesNoCancel{"buttonYes", "buttonNo", "buttonCancel"};

    // Esc and the close button give the mildest answer on offer: Cancel if there is one, otherwise
    // No, otherwise OK. The focus starts on the first button shown, and the lists of shown buttons
    // keep the order Yes, No, OK, Cancel.
    QTest::newRow("OK, Enter") << int(SkinMessage::Warning) << ok << "Enter" << ok << "buttonOK" << okOnly << "警告";
    QTest::newRow("OK, Space") << int(SkinMessage::Warning) << ok << "Space" << ok << "buttonOK" << okOnly << "警告";
    QTest::newRow("OK, Esc") << int(SkinMessage::Warning) << ok << "Escape" << ok << "buttonOK" << okOnly << "警告";
    QTest::newRow("OK, close button") << int(SkinMessage::Error) << ok << "close" << ok << "buttonOK" << okOnly << "錯誤";
    // With no button asked for, the box would have nothing to press, so it falls back to OK.
    QTest::newRow("no buttons means OK") << int(SkinMessage::Information) << 0 << "Enter" << ok << "buttonOK" << okOnly
                                         << "資訊";
    QTest::newRow("OK/Cancel, Esc") << int(SkinMessage::Confirmation) << (ok | cancel) << "Escape" << cancel
                                    << "buttonOK" << okCancel << "確認";
    QTest::newRow("OK/Cancel, click Cancel") << int(SkinMessage::Confirmation) << (ok | cancel) << "click:buttonCancel"
                                             << cancel << "buttonOK" << okCancel << "確認";
    QTest::newRow("Yes/No, Enter") << int(SkinMessage::Confirmation) << (yes | no) << "Enter" << yes << "buttonYes"
                                   << yesNo << "確認";
    QTest::newRow("Yes/No, Esc") << int(SkinMessage::Confirmation) << (yes | no) << "Escape" << no << "buttonYes"
                                 << yesNo << "確認";
    QTest::newRow("Yes/No, close button") << int(SkinMessage::Confirmation) << (yes | no) << "close" << no
                                          << "buttonYes" << yesNo << "確認";
    QTest::newRow("Yes/No/Cancel, click No") << int(SkinMessage::Confirmation) << (yes | no | cancel)
                                             << "click:buttonNo" << no << "buttonYes" << yesNoCancel << "確認";
    QTest::newRow("Yes/No/Cancel, Esc") << int(SkinMessage::Confirmation) << (yes | no | cancel) << "Escape"
                                        << cancel << "buttonYes" << yesNoCancel << "確認";
    // Tab goes from Yes to No, so the answer No shows that Enter presses the focused button and
    // not a fixed default.
    QTest::newRow("Yes/No, Tab then Enter") << int(SkinMessage::Confirmation) << (yes | no) << "Tab+Enter" << no
                                            << "buttonYes" << yesNo << "確認";
}

void TestSkinForm::messageDlg()
{
    QFETCH(int, type);
    QFETCH(int, buttons);
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(QString, focus);
    QFETCH(QStringList, shown);
    QFETCH(QString, caption);

    SkinMessage message; // no parent: over the active window, or the screen
    struct {
        bool found = false;
        QString title;
        QStringList buttons;
        QString focus;
        // What a screen reader finds: the alert, its name and message, the objects with the focus,
        // the buttons' names, anything there that is not shown.
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QString description;
        QStringList focused;
        QStringList buttonNames;
        int invisible = 0;
    } seen;
    // Has to exist before the box opens, since the alert is announced while the box is being
    // shown.
    fixture::AccessibleEvents heard;
    whenModal(QStringLiteral("SkinMessageBox"), [&](QWidget* box) {
        seen.found = true;
        if (!QTest::qWaitForWindowActive(box))
            return;
        seen.title = box->windowTitle();
        QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box);
        seen.role = alert->role();
        seen.name = alert->text(QAccessible::Name);
        seen.description = alert->text(QAccessible::Description);
        for (QAccessibleInterface* i : fixture::focusedIn(alert))
            seen.focused << i->text(QAccessible::Name);
        for (QAccessibleInterface* i : fixture::accessibleTree(alert)) {
            // Adds up the objects a screen reader would find although they are not on screen; the
            // total has to be 0.
            seen.invisible += i->state().invisible ? 1 : 0;
            // The cast keeps the list to the message buttons, leaving out a button of any other
            // class. Names are gathered in tree order, so the tree must also present the buttons
            // in the expected order.
            if (i->role() == QAccessible::Button && qobject_cast<SkinButton*>(i->object()))
                seen.buttonNames << i->text(QAccessible::Name);
        }
        // Asking for the names in a fixed order makes the result independent of the order in which
        // the buttons were created. The "shown" column has to follow this same order.
        for (const QString& name : {QStringLiteral("buttonYes"), QStringLiteral("buttonNo"), QStringLiteral("buttonOK"),
                                    QStringLiteral("buttonCancel")}) {
            if (auto* b = box->findChild<SkinButton*>(name); b && !b->isHidden())
                seen.buttons.append(name);
        }
        QWidget* f = QApplication::focusWidget();
        seen.focus = f ? f->objectName() : QString();
        QWidget* target = f ? f : box;
        if (action == u"Enter") {
            QTest::keyClick(target, Qt::Key_Return);
        } else if (action == u"Space") {
            QTest::keyClick(target, Qt::Key_Space);
        } else if (action == u"Escape") {
            QTest::keyClick(target, Qt::Key_Escape);
        } else if (action == u"Tab+Enter") {
            QTest::keyClick(target, Qt::Key_Tab);
            // The focus is read again, since Tab has just moved it and target still points at the
            // first button.
            QWidget* next = QApplication::focusWidget();
            QTest::keyClick(next ? next : box, Qt::Key_Return);
        } else if (action == u"close") {
            QTest::mouseClick(box->findChild<QAbstractButton*>(QStringLiteral("captionClose")), Qt::LeftButton);
        } else if (action.startsWith(u"click:")) {
            // mid(6) drops the prefix "click:", so "click:buttonNo" becomes the object name
            // "buttonNo".
            QTest::mouseClick(box->findChild<QAbstractButton*>(action.mid(6)), Qt::LeftButton);
        }
    });
    const int answer = message.messageDlg(QStringLiteral("要繼續嗎?"), SkinMessage::MessageType(type),
                                          SkinMessage::Buttons(buttons));
    QVERIFY(seen.found);
    QCOMPARE(answer, result);
    QCOMPARE(seen.title, caption);
    QCOMPARE(seen.buttons, shown);
    QCOMPARE(seen.focus, focus);
    // Heard as an alert with its caption and message, once; one object has the focus, the first
    // button; the buttons without their keys; nothing hidden is there.
    QCOMPARE(seen.role, QAccessible::AlertMessage);
    QCOMPARE(seen.name, caption);
    QCOMPARE(seen.description, QStringLiteral("要繼續嗎?"));
    const QMap<QString, QString> names{{"buttonYes", "是"}, {"buttonNo", "否"}, {"buttonOK", "確定"}, {"buttonCancel", "取消"}};
    QCOMPARE(seen.focused, QStringList{names.value(focus)});
    QStringList expectedNames;
    for (const QString& b : shown)
        expectedNames << names.value(b);
    QCOMPARE(seen.buttonNames, expectedNames);
    QCOMPARE(seen.invisible, 0);
    // Only alerts with this caption are counted, so unrelated events cannot add to the total. Two
    // would mean the message is read out twice.
    int alerts = 0;
    for (const auto& e : heard.of(QAccessible::Alert))
        alerts += e.role == QAccessible::AlertMessage && e.name == caption ? 1 : 0;
    QCOMPARE(alerts, 1);
}

void TestSkinForm::messageUsesSkin()
{
    SkinData data;
    // With effects off the faces are expected in their plain skin colours, which the exact pixel
    // comparisons below need.
    data.setSkinEffects(false);
    // Four sections with four different colours, so a part drawn from the wrong section is
    // noticed. The button and label sections are chosen by name below, while "message" and "form"
    // are found without being named.
    data.setSkinText("[button]\nFace=#1ec81e\n[stdlabel]\nText=#b41e1e\n[message]\nFace=#1e1ec8\n"
                     "[form]\nCaptionFace=#c8c81e\n");
    SkinMessage message;
    message.setSkinData(&data);
    message.setButtonSkinDataName(QStringLiteral("button"));
    message.setMessageLabelSkinDataName(QStringLiteral("stdlabel"));

    struct {
        QColor button;
        bool labelColor = false;
        QColor body;
        QColor caption;
        int labelPixelSize = 0;
    } seen;
    whenModal(QStringLiteral("SkinMessageBox"), [&](QWidget* box) {
        if (!QTest::qWaitForWindowActive(box))
            return;
        auto* ok = box->findChild<SkinButton*>(QStringLiteral("buttonOK"));
        auto* label = box->findChild<QLabel*>(QStringLiteral("message"));
        auto* caption = box->findChild<QWidget*>(QStringLiteral("captionBar"));
        if (!ok || !label || !caption)
            return;
        // Near the left edge at half height, a point that must show the bare face, inside the
        // button's edge and clear of its text.
        seen.button = ok->grab().toImage().pixelColor(8, ok->height() / 2);
        const QImage text = label->grab().toImage();
        // The background is read from the label's own corner, so the check works with whatever is
        // drawn behind the text.
        seen.labelColor = hasTextColor(text, QColor(0xb4, 0x1e, 0x1e), text.pixelColor(0, 0));
        seen.labelPixelSize = label->font().pixelSize();
        const QImage img = box->grab().toImage();
        // contentsRect() leaves out the frame's margins, and 4 pixels further in the point lies on
        // the body of the box.
        seen.body = img.pixelColor(box->contentsRect().topLeft() + QPoint(4, 4));
        seen.caption = caption->grab().toImage().pixelColor(caption->width() / 2, caption->height() / 2 + 2);
        // The key comes last because it closes the box, and everything above needs it still open.
        QTest::keyClick(ok, Qt::Key_Return);
    });
    // The whole check runs within this call; the comparisons after it see either its findings or
    // the invalid default colours, which match nothing.
    QCOMPARE(message.messageDlg(QStringLiteral("WWWW 科目"), SkinMessage::Information, SkinMessage::OK),
             int(SkinMessage::OK));
    QCOMPARE(seen.button, QColor(0x1e, 0xc8, 0x1e));
    QVERIFY(seen.labelColor);
    QCOMPARE(seen.labelPixelSize, 12); // Arial, height 14
    QCOMPARE(seen.body, QColor(0x1e, 0x1e, 0xc8));
    QCOMPARE(seen.caption, QColor(0xc8, 0xc8, 0x1e));
}

FIXTURE_TEST_MAIN(TestSkinForm)
#include "tst_skinform.moc"
