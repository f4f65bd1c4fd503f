// The stored skin, skin data, and the skinned controls.

#include "toolkit/skin/CompressedStoredSkin.h"
#include "toolkit/skin/DesignFont.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinData.h"
#include "toolkit/skin/SkinEdit.h"
#include "toolkit/skin/SkinPanel.h"
#include "toolkit/skin/SkinStdLabel.h"

#include "tests/fixture/Fixture.h"
#include "tests/fixture/PaintCount.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace toolkit;

namespace {


// Takes the literal's bytes up to its terminating zero without decoding them, so a row can hold a
// byte order mark, CR characters or UTF-8 text just as the parser will receive them.
QByteArray ini(const char* text)
{
    return QByteArray(text);
}

// A control of the given kind, with a sample point that shows its face (away from text, border
// and the inner button), and the skin key that sets that face.
struct Sample {
    // Owns the control. The pointer below is a second view of the same object, so it is valid only
    // while this one lives.
    std::unique_ptr<QWidget> widget;
    SkinControl* control = nullptr;
    QPoint point;
};

// Builds the control without a parent and hands it to the returned Sample. A kind that matches no
// branch gives a null widget and a null control, so a new data row needs a branch here first. Two
// kinds can share a class and differ only in state or in the sampled point.
Sample makeControl(const QString& kind)
{
    Sample s;
    if (kind == u"panel" || kind == u"panelRaised") {
        auto* p = new SkinPanel();
        if (kind == u"panelRaised")
            p->setBevel(SkinPanel::Bevel::Raised);
        p->resize(120, 40);
        s.widget.reset(p);
        s.control = p;
        s.point = {60, 20};
    } else if (kind == u"edit" || kind == u"editReadOnly" || kind == u"editDisabled") {
        auto* e = new SkinEdit();
        e->setReadOnly(kind == u"editReadOnly");
        e->setEnabled(kind != u"editDisabled");
        e->resize(120, 20);
        s.widget.reset(e);
        s.control = e;
        s.point = {60, 10};
    } else if (kind == u"buttonedit" || kind == u"buttoneditButton") {
        auto* e = new SkinButtonEdit();
        e->resize(137, 20);
        (void)e->grab(); // delivers the pending resize, which places the inner button
        s.widget.reset(e);
        s.control = e;
        // The inner button's geometry is read after the grab above, since its place is not known
        // earlier. The small offset from its top-left corner steps past the edge but stays clear
        // of the middle of the button.
        s.point = kind == u"buttonedit" ? QPoint(40, 10) : e->button()->geometry().topLeft() + QPoint(4, 3);
    } else if (kind == u"button") {
        auto* b = new SkinButton(QStringLiteral("查詢"));
        b->resize(75, 25);
        s.widget.reset(b);
        s.control = b;
        s.point = {8, 12};
    }
    return s;
}

// Renders the widget and its children off screen, so it works on controls that were never shown.
// The point is used as an image pixel, which matches widget coordinates at a device pixel ratio of
// 1.
QColor pixel(QWidget* w, const QPoint& at)
{
    return w->grab().toImage().pixelColor(at);
}

} // namespace

// Qt Test calls each private slot by name and runs a test once for every row its matching "_data"
// slot adds. A new test must therefore be declared here as a slot, and its "_data" partner must
// carry the same name plus that suffix. Tests share no members: each one builds its own skin data
// and controls, so their order does not matter.
class TestSkin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedSkin();
    void storedSkinHasElement_data();
    void storedSkinHasElement();
    void parse_data();
    void parse();
    void colorsAndFills_data();
    void colorsAndFills();
    void invalidValueKeepsBuiltIn();
    void designFont_data();
    void designFont();

    void controlTakesSkinColor_data();
    void controlTakesSkinColor();
    void builtInLookWithoutSkin();
    void skinChangeRepaints_data();
    void skinChangeRepaints();
    void deletedSkinDataFallsBack();
    void labelTakesSkinTextAndFont();

    void buttonEditInnerButtonKeepsFocus();
    void buttonEditKeys_data();
    void buttonEditKeys();
    void buttonEditTextClearOfButton();
    void buttonEditMaxLength();

    void buttonKeys_data();
    void buttonKeys();
    void buttonNeverDefault_data();
    void buttonNeverDefault();
    void buttonStatesLookDifferent();

    void readOnlyEditIsNotEditable();
    void panelShowsOnlyWhatIsShown();
};

void TestSkin::storedSkin()
{
    CompressedStoredSkin skin;
    QCOMPARE(skin.fileName(), QStringLiteral("SKIN.INI"));
    const QByteArray text = skin.data();
    QVERIFY(!text.isEmpty());
    // A size of zero would pass the comparison below without showing that anything was stored, so
    // it is ruled out first.
    QVERIFY(skin.compressedSize() > 0);
    QVERIFY2(skin.compressedSize() < text.size(),
             qPrintable(QStringLiteral("%1 >= %2").arg(skin.compressedSize()).arg(text.size())));
}

void TestSkin::storedSkinHasElement_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"form", "panel", "edit", "buttonedit", "button", "stdlabel", "message"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestSkin::storedSkinHasElement()
{
    QFETCH(QString, name);
    CompressedStoredSkin skin;
    // Looks for the header in the raw text, in exactly this lower-case form, before the parsed
    // lookup. A failure here points at the skin's text, a later one at the parsing.
    QVERIFY(skin.data().contains(QByteArray("[" + name.toLatin1() + "]")));

    SkinData data;
    // The skin is declared before the data that is bound to it, so it is destroyed after it.
    data.setCompressedStoredSkin(&skin);
    QVERIFY(data.hasElement(name));
    // Every element the skin names gives its controls a face or a text colour.
    const SkinElement e = data.element(name);
    QVERIFY(!e.values.isEmpty());
}

// Each row gives a skin text, one section and key to look up, and the value expected. Where a rule
// concerns two keys, as with repeated sections, it takes two rows.
void TestSkin::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // General INI readers such as QSettings treat backslashes as escapes and commas as list
    // separators. This row and the next require values to come through as plain text, so paths and
    // font lists stay whole.
    QTest::newRow("backslashes kept") << ini("[panel]\nImage = C:\\skins\\blue\\face.bmp\n")
                                      << "panel" << "image" << "C:\\skins\\blue\\face.bmp";
    QTest::newRow("commas kept") << ini("[button]\nFont = Arial, Liberation Sans\n")
                                 << "button" << "font" << "Arial, Liberation Sans";
    // Only the first equals sign separates key from value: "Note=a=b" gives the key "note" and the
    // value "a=b".
    QTest::newRow("equals in value") << ini("[panel]\nNote=a=b\n") << "panel" << "note" << "a=b";
    QTest::newRow("CRLF") << ini("[panel]\r\nFace = #ff0000\r\n") << "panel" << "face" << "#ff0000";
    // If the three mark bytes were left in place, the first line would not begin with a bracket,
    // and Face would count as standing before any section.
    QTest::newRow("BOM") << ini("\xEF\xBB\xBF[panel]\nFace=#ff0000\n") << "panel" << "face" << "#ff0000";
    // Section and key match in any case, both in the text and in the lookup, but the value keeps
    // its own capitals.
    QTest::newRow("case-insensitive") << ini("[PANEL]\nFACE = #FF0000\n") << "Panel" << "Face" << "#FF0000";
    QTest::newRow("comments") << ini("[panel]\n; Face=#000000\n# Face=#111111\nFace=#ff0000\n")
                              << "panel" << "face" << "#ff0000";
    // A key ahead of the first header belongs to no section, so the later panel section must not
    // pick it up. The lookup of an absent key gives an empty string.
    QTest::newRow("before any section") << ini("Face=#000000\n[panel]\n") << "panel" << "face" << "";
    // Checks the key from the first panel block. If a second block replaced the first, "a" would
    // be lost; the next row checks that the second block is not ignored, which would lose "c".
    QTest::newRow("repeated section adds") << ini("[panel]\nA=1\n[edit]\nB=2\n[panel]\nC=3\n")
                                           << "panel" << "a" << "1";
    QTest::newRow("repeated section adds 2") << ini("[panel]\nA=1\n[edit]\nB=2\n[panel]\nC=3\n")
                                             << "panel" << "c" << "3";
    QTest::newRow("last value wins") << ini("[panel]\nA=1\nA=2\n") << "panel" << "a" << "2";
    QTest::newRow("no newline at end") << ini("[panel]\nA=1") << "panel" << "a" << "1";
    QTest::newRow("UTF-8 value") << ini("[panel]\nTitle=收入費用分析\n") << "panel" << "title"
                                 << QStringLiteral("收入費用分析");
}

void TestSkin::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // New skin data for each row, so no value from an earlier row can satisfy a later one.
    SkinData data;
    data.setSkinText(text);
    QCOMPARE(data.element(section).value(key), expected);
}

// Each row gives a fill text and the gradient stops it must produce. Two empty lists mean the text
// must be rejected as a whole.
void TestSkin::colorsAndFills_data()
{
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QList<qreal>>("positions");
    QTest::addColumn<QList<QColor>>("colors");

    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const QColor white(255, 255, 255);
    // A single colour still becomes a gradient, with the same colour at 0 and at 1, so painting
    // code can treat flat and graded fills alike.
    QTest::newRow("one colour") << "#ff0000" << QList<qreal>{0, 1} << QList<QColor>{red, red};
    // With eight digits the first pair is the alpha: 80 hex is 128, followed by ff0000 for red.
    QTest::newRow("alpha first") << "#80ff0000" << QList<qreal>{0, 1}
                                 << QList<QColor>{QColor(255, 0, 0, 128), QColor(255, 0, 0, 128)};
    // The dollar form holds its bytes as blue, green, red, the reverse of the "#" form. In $0000FF
    // the last byte is red, so it means the same as #ff0000; in $FF0000 the first byte is blue.
    QTest::newRow("design order red") << "$0000FF" << QList<qreal>{0, 1} << QList<QColor>{red, red};
    QTest::newRow("design order blue") << "$FF0000" << QList<qreal>{0, 1} << QList<QColor>{blue, blue};
    // Without positions the colours are spaced equally from 0 to 1, so the second of three lands
    // at 0.5.
    QTest::newRow("spread evenly") << "#ff0000, #ffffff, #0000ff" << QList<qreal>{0, 0.5, 1}
                                   << QList<QColor>{red, white, blue};
    // Stops may be written in any order but come back in ascending position, each colour moving
    // with its position: 1, 0, 0.25 becomes 0, 0.25, 1.
    QTest::newRow("positions sorted") << "1:#0000ff, 0:#ff0000, 0.25:#ffffff"
                                      << QList<qreal>{0, 0.25, 1} << QList<QColor>{red, white, blue};
    // Either every colour has a position or none has. One bad part discards the entire fill,
    // including the valid red before it.
    QTest::newRow("mixed forms") << "0:#ff0000, #ffffff" << QList<qreal>{} << QList<QColor>{};
    QTest::newRow("position out of range") << "0:#ff0000, 2:#ffffff" << QList<qreal>{} << QList<QColor>{};
    // QColor itself would accept this name, but the fill syntax takes only the numeric forms.
    QTest::newRow("colour name") << "red" << QList<qreal>{} << QList<QColor>{};
    QTest::newRow("bad hex") << "#zzzzzz" << QList<qreal>{} << QList<QColor>{};
    QTest::newRow("empty") << "" << QList<qreal>{} << QList<QColor>{};
}

void TestSkin::colorsAndFills()
{
    QFETCH(QString, fill);
    QFETCH(QList<qreal>, positions);
    QFETCH(QList<QColor>, colors);

    const QGradientStops stops = SkinElement::parseFill(fill);
    // Must come before the loop: QCOMPARE leaves the test on a mismatch, so the indexing below
    // cannot run past the expected lists. For a rejected fill this is the whole check.
    QCOMPARE(stops.size(), positions.size());
    for (qsizetype i = 0; i < stops.size(); ++i) {
        QCOMPARE(stops.at(i).first, positions.at(i));
        QCOMPARE(stops.at(i).second, colors.at(i));
    }
}

void TestSkin::invalidValueKeepsBuiltIn()
{
    SkinData data;
    // Two unusable values beside a good one. Each key falls back by itself, so Border and Radius
    // keep the built-in look while Face still takes effect.
    data.setSkinText(ini("[edit]\nBorder = nonsense\nRadius = -4\nFace = #123456\n"));
    const SkinElement e = data.element(QStringLiteral("edit"));
    const SkinElement builtIn = SkinElement::builtIn(QStringLiteral("edit"));
    QCOMPARE(e.border, builtIn.border);
    QCOMPARE(e.radius, builtIn.radius);
    QCOMPARE(e.face.first().second, QColor(0x12, 0x34, 0x56));
    // The raw text stays readable even though the border it names was not used.
    QCOMPARE(e.value(QStringLiteral("border")), QStringLiteral("nonsense"));
}

// A positive height is a cell height, which includes space beyond the characters, and a negative
// one is the character height itself. So 13 and -11 both give 11 pixels.
void TestSkin::designFont_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("pixelSize");

    QTest::newRow("cell 14") << 14 << true << 12;
    QTest::newRow("cell 13") << 13 << false << 11;
    QTest::newRow("character 11") << -11 << false << 11;
    QTest::newRow("character 15") << -15 << false << 15;
    // The result must not drop to zero after the cell's extra space is taken off, since QFont
    // accepts only pixel sizes above zero.
    QTest::newRow("cell 1") << 1 << false << 1;
}

void TestSkin::designFont()
{
    QFETCH(int, height);
    QFETCH(bool, bold);
    QFETCH(int, pixelSize);

    const QStringList families{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    // Qualified because inside this class the plain name finds the test slot, not the toolkit
    // function.
    const QFont f = toolkit::designFont(families, height, bold);
    QCOMPARE(f.pixelSize(), pixelSize);
    QCOMPARE(f.bold(), bold);
    QCOMPARE(f.families(), families);
}

void TestSkin::controlTakesSkinColor_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("skin");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("panel") << "panel" << ini("[panel]\nFace=#c81e1e\n") << QColor(0xc8, 0x1e, 0x1e);
    QTest::newRow("raised panel") << "panelRaised" << ini("[panel]\nFace=#1e64c8\n") << QColor(0x1e, 0x64, 0xc8);
    QTest::newRow("edit") << "edit" << ini("[edit]\nFace=#1ec81e\n") << QColor(0x1e, 0xc8, 0x1e);
    // Face is set to a different colour as well, so the row fails if a read-only edit paints its
    // ordinary face.
    QTest::newRow("read-only edit") << "editReadOnly" << ini("[edit]\nFace=#ffffff\nReadOnlyFace=#c8c81e\n")
                                    << QColor(0xc8, 0xc8, 0x1e);
    QTest::newRow("disabled edit") << "editDisabled" << ini("[edit]\nDisabledFace=#646464\n")
                                   << QColor(0x64, 0x64, 0x64);
    QTest::newRow("button edit") << "buttonedit" << ini("[buttonedit]\nFace=#1ec8c8\n")
                                 << QColor(0x1e, 0xc8, 0xc8);
    // Samples the inner button through a grab of the whole edit, which draws its children too.
    QTest::newRow("button edit's button") << "buttoneditButton" << ini("[buttonedit]\nButtonFace=#c81ec8\n")
                                          << QColor(0xc8, 0x1e, 0xc8);
    QTest::newRow("button") << "button" << ini("[button]\nFace=#c8641e\n") << QColor(0xc8, 0x64, 0x1e);
}

void TestSkin::controlTakesSkinColor()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, skin);
    QFETCH(QColor, expected);

    Sample s = makeControl(kind);
    QVERIFY(s.widget);
    SkinData data;
    data.setSkinText(skin);
    // No element name is set before this, so the first comparison also checks that each control
    // starts out with its own section's name.
    s.control->setSkinData(&data);
    QCOMPARE(pixel(s.widget.get(), s.point), expected);

    // The same control with another element name paints that element instead.
    data.setSkinText(skin + "\n[other]\nFace=#010203\nReadOnlyFace=#010203\nDisabledFace=#010203\n"
                            "ButtonFace=#010203\n");
    // The first section is still in the text, so a control that kept its old name would show the
    // old colour. The new section sets all four face keys because the rows read different ones.
    s.control->setSkinDataName(QStringLiteral("other"));
    QCOMPARE(pixel(s.widget.get(), s.point), QColor(1, 2, 3));
}

void TestSkin::builtInLookWithoutSkin()
{
    // Without skin data an edit shows the palette's base colour, as a plain edit would.
    SkinEdit edit;
    edit.resize(100, 20);
    QCOMPARE(pixel(&edit, {50, 10}), QApplication::palette().color(QPalette::Base));
    // A plain panel (no element name) ignores the skin it is bound to.
    SkinPanel panel;
    panel.resize(50, 50);
    SkinData data;
    data.setSkinText(ini("[panel]\nFace=#ff0000\n"));
    panel.setSkinData(&data);
    panel.setSkinDataName(QString());
    QVERIFY(pixel(&panel, {25, 25}) != QColor(255, 0, 0));
}

void TestSkin::skinChangeRepaints_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"panel", "edit", "buttonedit", "button"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestSkin::skinChangeRepaints()
{
    QFETCH(QString, kind);
    Sample s = makeControl(kind);
    SkinData data;
    data.setSkinText(ini("[panel]\nFace=#ff0000\n[edit]\nFace=#ff0000\n[buttonedit]\nFace=#ff0000\n"
                         "[button]\nFace=#ff0000\n"));
    data.setSkinEffects(false); // no hover face wherever the pointer is
    s.control->setSkinData(&data);
    s.widget->show();
    // Repaints are delivered only to an exposed window, so the count below would stay at zero
    // without this wait.
    QVERIFY(QTest::qWaitForWindowExposed(s.widget.get()));
    QCOMPARE(pixel(s.widget.get(), s.point), QColor(255, 0, 0));

    // Installed after the first picture is taken, so that only painting caused by the new skin
    // text is counted.
    fixture::PaintCount counter(s.widget.get());
    data.setSkinText(ini("[panel]\nFace=#0000ff\n[edit]\nFace=#0000ff\n[buttonedit]\nFace=#0000ff\n"
                         "[button]\nFace=#0000ff\n"));
    // Checked before the pixel is read, because grabbing the widget makes it paint as well. The
    // retry is needed as a requested update arrives later through the event loop.
    QTRY_VERIFY(counter.count > 0);
    QCOMPARE(pixel(s.widget.get(), s.point), QColor(0, 0, 255));

    // Clears the paints of the grab just above, so that the next check depends on the change of
    // name alone.
    counter.count = 0;
    // No section has this name. The test asks only that the change leads to a repaint, not which
    // colour results.
    s.control->setSkinDataName(QStringLiteral("missing"));
    QTRY_VERIFY(counter.count > 0);
}

void TestSkin::deletedSkinDataFallsBack()
{
    SkinEdit edit;
    edit.resize(100, 20);
    auto data = std::make_unique<SkinData>();
    data->setSkinText(ini("[edit]\nFace=#ff0000\n"));
    edit.setSkinData(data.get());
    QCOMPARE(pixel(&edit, {50, 10}), QColor(255, 0, 0));
    // Destroys the data while the edit is still bound to it. The edit must drop its pointer by
    // itself and return to the palette colour, with no call from the owner.
    data.reset();
    QCOMPARE(edit.skinData(), nullptr);
    QCOMPARE(pixel(&edit, {50, 10}), QApplication::palette().color(QPalette::Base));
}

void TestSkin::labelTakesSkinTextAndFont()
{
    // A full block character has a solid interior, so some pixels carry the exact text colour. A
    // thin letter might consist only of blended edge pixels.
    SkinStdLabel label(QStringLiteral("█"));
    label.resize(40, 30);
    SkinData data;
    data.setSkinText(ini("[stdlabel]\nText=#b41e1e\nFont=Liberation Sans\nFontHeight=-20\n"));
    label.setSkinData(&data);
    QCOMPARE(label.font().pixelSize(), 20);

    // Some pixel of the glyph is drawn in the skin's text colour.
    const QImage img = label.grab().toImage();
    bool found = false;
    for (int y = 0; y < img.height() && !found; ++y) {
        for (int x = 0; x < img.width() && !found; ++x)
            found = img.pixelColor(x, y) == QColor(0xb4, 0x1e, 0x1e);
    }
    QVERIFY(found);

    // With the skin font off, the label's own 9-pixel font must survive a later skin text that
    // asks for 30 pixels.
    label.setUseSkinFont(false);
    label.setFont(toolkit::designFont({QStringLiteral("Liberation Sans")}, -9));
    data.setSkinText(ini("[stdlabel]\nText=#000000\nFontHeight=-30\nFont=Liberation Sans\n"));
    QCOMPARE(label.font().pixelSize(), 9);
}

void TestSkin::buttonEditInnerButtonKeepsFocus()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* edit = new SkinButtonEdit(&window);
    layout->addWidget(other);
    layout->addWidget(edit);
    window.show();
    // Qt reports a focus widget only for the active window, so the focus checks depend on this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);

    QSignalSpy spy(edit, &SkinButtonEdit::buttonClicked);
    QAbstractButton* button = edit->button();
    // The button never takes the focus itself, which is why the edit still has it after the click.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(!button->accessibleName().isEmpty());
    QVERIFY(!button->toolTip().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(QApplication::focusWidget(), edit);

    // From another widget, the click brings the focus into the edit, as a click in its box would.
    other->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), other);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(QApplication::focusWidget(), edit);
}

// Each row gives a key, the clicks it must cause and the text left afterwards. A shortcut must not
// alter the text, and a key that is not a shortcut must still reach the edit.
void TestSkin::buttonEditKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("text");

    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << 1 << "41";
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << 1 << "41";
    // The keypad flag only tells where the key sits, so it must not stop Alt+Down from matching.
    // Control, in contrast, makes F4 a different key.
    QTest::newRow("keypad Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier | Qt::KeypadModifier) << 1 << "41";
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << 0 << "41";
    QTest::newRow("Ctrl+F4") << int(Qt::Key_F4) << int(Qt::ControlModifier) << 0 << "41";
    // Setting the text leaves the cursor at its end, so the letter is appended to "41".
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0 << "41a";
}

void TestSkin::buttonEditKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);
    QFETCH(QString, text);

    SkinButtonEdit edit;
    edit.setText(QStringLiteral("41"));
    QSignalSpy spy(&edit, &SkinButtonEdit::buttonClicked);
    QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(spy.count(), clicks);
    QCOMPARE(edit.text(), text);
}

void TestSkin::buttonEditTextClearOfButton()
{
    SkinButtonEdit edit;
    edit.resize(137, 20);
    (void)edit.grab(); // delivers the pending resize, which places the inner button
    const QRect button = edit.button()->geometry();
    // QRect::right() is the last column inside the rectangle. In an edit 137 wide the button ends
    // at column 135, which leaves column 136 for the border.
    QCOMPARE(button.right(), edit.width() - 2);

    // A text wider than the box, scrolled to its end, ends (cursor included) short of the button.
    edit.setText(QString(40, u'W'));
    edit.setCursorPosition(int(edit.text().size()));
    (void)edit.grab(); // the edit scrolls its text when it paints
    const QRect cursor = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(cursor.right() < button.left(), qPrintable(QStringLiteral("%1 >= %2").arg(cursor.right()).arg(button.left())));
    // The opposite limit: the cursor must also come within 10 pixels of the button, so reserving
    // far too much room for it fails as well.
    QVERIFY(cursor.right() > button.left() - 10);

    // The same with the text at the start: the first character clears the border.
    edit.setCursorPosition(0);
    (void)edit.grab();
    // Uses the middle of the reported rectangle, so any margin around the cursor does not affect
    // the result.
    QVERIFY(edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() >= 2);
}

void TestSkin::buttonEditMaxLength()
{
    SkinButtonEdit edit;
    edit.setMaxLength(4);
    QTest::keyClicks(&edit, QStringLiteral("12345"));
    QCOMPARE(edit.text(), QStringLiteral("1234"));
    SkinData data;
    // Binding skin data must not reset the limit: six characters set from code are still cut to
    // four, as typed ones were.
    edit.setSkinData(&data);
    edit.setText(QStringLiteral("ABCDEF"));
    QCOMPARE(edit.text(), QStringLiteral("ABCD"));
}

// Return and the keypad's Enter are separate key codes, and the latter carries the keypad flag, so
// each has its own row.
void TestSkin::buttonKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");

    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
}

void TestSkin::buttonKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);

    // A dialog is used because QDialog acts on Return and Enter when the focused child leaves them
    // unhandled.
    QDialog dialog;
    auto* button = new SkinButton(QStringLiteral("查詢"), &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(button);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button);

    QSignalSpy spy(button, &QAbstractButton::clicked);
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(spy.count(), clicks);
    QVERIFY(dialog.isVisible()); // Enter went to the button, not to the dialog
}

void TestSkin::buttonNeverDefault_data()
{
    QTest::addColumn<bool>("autoDefaultSetLater");
    QTest::newRow("as constructed") << false;
    QTest::newRow("autoDefault set by the form file") << true;
}

// Inside a QDialog, a push button has autoDefault on unless told otherwise, and the dialog may
// then click it when Return is pressed in another field. Both rows require that this never happens
// to a SkinButton.
void TestSkin::buttonNeverDefault()
{
    QFETCH(bool, autoDefaultSetLater);

    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* button = new SkinButton(QStringLiteral("查詢"), &dialog);
    layout->addWidget(edit);
    layout->addWidget(button);
    // Simulates a later call that turns the property on. The checks at the end still expect it to
    // read false.
    if (autoDefaultSetLater)
        button->setAutoDefault(true);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QSignalSpy finished(&dialog, &QDialog::finished);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Focus passing over the button does not make it the default either.
    button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button);
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);

    // Both Enter keys are sent to the line edit. Neither may click the button or finish the
    // dialog.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
}

void TestSkin::buttonStatesLookDifferent()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new SkinButton(QStringLiteral("查詢"), &window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Takes the focus off the button, which might otherwise receive it when the window becomes
    // active, so that the first picture really shows the unfocused state.
    other->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), other);

    const QImage normal = button->grab().toImage();
    button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button);
    const QImage focused = button->grab().toImage();
    // Still focused here, so the comparison with the focused picture isolates the pressed look.
    button->setDown(true);
    const QImage down = button->grab().toImage();
    button->setDown(false);
    // Disabling a widget takes away its focus, so this picture is compared with the unfocused one.
    button->setEnabled(false);
    const QImage disabled = button->grab().toImage();

    QVERIFY(focused != normal); // the focus ring shows
    QVERIFY(down != focused);
    QVERIFY(disabled != normal);
}

// Read-only for assistive tools too, whenever it becomes so, its text still there to read.
void TestSkin::readOnlyEditIsNotEditable()
{
    SkinEdit edit;
    edit.setText(QStringLiteral("銷貨收入"));
    edit.setAccessibleName(QStringLiteral("科目名稱"));
    // Asks the interface again at each call, because the returned state is a copy that would not
    // follow a later change of the edit.
    const auto state = [&] { return QAccessible::queryAccessibleInterface(&edit)->state(); };
    QVERIFY(state().editable);
    QVERIFY(!state().readOnly);
    edit.setReadOnly(true);
    QVERIFY(state().readOnly);
    QVERIFY(!state().editable);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&edit);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("科目名稱"));
    // The end offset is exclusive, so 0 to 4 covers all four characters.
    QCOMPARE(iface->textInterface()->text(0, 4), QStringLiteral("銷貨收入"));
    // Reading stays possible through the text interface, but no interface for editing may be
    // offered while the edit is read-only. It must come back once the edit is writable again.
    QCOMPARE(iface->editableTextInterface(), nullptr);
    edit.setReadOnly(false);
    QVERIFY(state().editable);
    QVERIFY(QAccessible::queryAccessibleInterface(&edit)->editableTextInterface());
}

// A panel inside a window is a panel, not a window; what it hides is not there.
void TestSkin::panelShowsOnlyWhatIsShown()
{
    SkinPanel panel;
    auto* shown = new SkinButton(QStringLiteral("查詢"), &panel);
    auto* hidden = new SkinButton(QStringLiteral("離開"), &panel);
    // The panel itself is never shown, so neither button is visible at this point. Only the
    // explicit hide() sets this one apart, and the child count must follow that.
    hidden->hide();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&panel);
    // Without a parent this panel is technically a top-level widget, yet its role must still be
    // that of a pane.
    QCOMPARE(iface->role(), QAccessible::Pane);
    QCOMPARE(iface->childCount(), 1);
    QCOMPARE(iface->child(0)->object(), shown);
}

FIXTURE_TEST_MAIN(TestSkin)
#include "tst_skin.moc"
