/*
 * Turns the text of a skin section into typed paint values and supplies palette-based values for
 * when there are none. An element normally starts from builtIn(), which fills in the colours,
 * fills and sizes; set() then overwrites one member per key, so keys that are absent or fail to
 * parse leave the earlier value standing. Tables of member pointers tie key names to members, and
 * parseColor() and parseFill() do the parsing without touching any element. Nothing is cached
 * between calls.
 */
#include "toolkit/skin/SkinElement.h"

#include "toolkit/app/Color.h"
#include "toolkit/skin/DesignFont.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace toolkit {

namespace {

// Pairs a key with a pointer to the member it sets, so set() can loop over a table instead of
// testing each name. Keys must be written in lower case here, because set() lower-cases its key
// before comparing.
struct FillKey {
    const char16_t* key;
    QGradientStops SkinElement::*member;
};
struct ColorKey {
    const char16_t* key;
    QColor SkinElement::*member;
};
struct SizeKey {
    const char16_t* key;
    int SkinElement::*member;
};

constexpr FillKey fillKeys[] = {
    {u"face", &SkinElement::face},
    {u"hoverface", &SkinElement::hoverFace},
    {u"downface", &SkinElement::downFace},
    {u"disabledface", &SkinElement::disabledFace},
    {u"readonlyface", &SkinElement::readOnlyFace},
    {u"buttonface", &SkinElement::buttonFace},
    {u"buttonhoverface", &SkinElement::buttonHoverFace},
    {u"buttondownface", &SkinElement::buttonDownFace},
    {u"captionface", &SkinElement::captionFace},
    {u"inactivecaptionface", &SkinElement::inactiveCaptionFace},
    {u"closehoverface", &SkinElement::closeHoverFace},
    {u"closedownface", &SkinElement::closeDownFace},
    {u"buttonbarface", &SkinElement::buttonBarFace},
};

constexpr ColorKey colorKeys[] = {
    {u"border", &SkinElement::border},
    {u"hoverborder", &SkinElement::hoverBorder},
    {u"focusborder", &SkinElement::focusBorder},
    {u"disabledborder", &SkinElement::disabledBorder},
    {u"focusring", &SkinElement::focusRing},
    {u"light", &SkinElement::light},
    {u"shadow", &SkinElement::shadow},
    {u"text", &SkinElement::text},
    {u"disabledtext", &SkinElement::disabledText},
    {u"selectionback", &SkinElement::selectionBack},
    {u"selectiontext", &SkinElement::selectionText},
    {u"glyph", &SkinElement::glyph},
    {u"captiontext", &SkinElement::captionText},
    {u"inactivecaptiontext", &SkinElement::inactiveCaptionText},
    {u"frame", &SkinElement::frame},
    {u"inactiveframe", &SkinElement::inactiveFrame},
    {u"outline", &SkinElement::outline},
    {u"inactiveoutline", &SkinElement::inactiveOutline},
    {u"warningcolor", &SkinElement::warningColor},
    {u"errorcolor", &SkinElement::errorColor},
    {u"informationcolor", &SkinElement::informationColor},
    {u"confirmationcolor", &SkinElement::confirmationColor},
};

constexpr SizeKey sizeKeys[] = {
    {u"buttonwidth", &SkinElement::buttonWidth},
    {u"radius", &SkinElement::radius},
    {u"captionheight", &SkinElement::captionHeight},
    {u"borderwidth", &SkinElement::borderWidth},
};

QGradientStops solid(const QColor& c)
{
    return {{0.0, c}, {1.0, c}};
}

QGradientStops ramp(const QColor& top, const QColor& bottom)
{
    return {{0.0, top}, {1.0, bottom}};
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

QStringList defaultFamilies()
{
    return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
}

} // namespace

// Builds the font anew from the three font members. Check hasFont() first, as the family list may
// be empty.
QFont SkinElement::font() const
{
    return designFont(fontFamilies, fontHeight, fontBold);
}

// Lower-cases the key to match the way set() stores it, but does not trim it. A key that was never
// set gives a null string; an element fresh from builtIn() has no values at all.
QString SkinElement::value(const QString& key) const
{
    return values.value(key.toLower());
}

// Stores the trimmed text first, so even a key no table knows can be read back through value().
// Then the fill, colour and size tables are searched in turn, and the three font keys are tested
// last. Each branch parses into a local and assigns only on success, which is what keeps the old
// member on bad text.
bool SkinElement::set(const QString& key, const QString& written)
{
    const QString k = key.trimmed().toLower();
    const QString v = written.trimmed();
    values.insert(k, v);

    for (const FillKey& f : fillKeys) {
        if (k == QStringView(f.key)) {
            QGradientStops stops = parseFill(v);
            if (stops.isEmpty())
                return false;
            this->*f.member = std::move(stops);
            return true;
        }
    }
    for (const ColorKey& c : colorKeys) {
        if (k == QStringView(c.key)) {
            const QColor color = parseColor(v);
            if (!color.isValid())
                return false;
            this->*c.member = color;
            return true;
        }
    }
    for (const SizeKey& s : sizeKeys) {
        if (k == QStringView(s.key)) {
            bool ok = false;
            const int n = v.toInt(&ok);
            // Sizes run from 0 to 200 inclusive: "200" is taken, while "-1", "201" and "3px" are
            // refused.
            if (!ok || n < 0 || n > 200)
                return false;
            this->*s.member = n;
            return true;
        }
    }
    if (k == u"font") {
        QStringList families;
        // Empty parts are dropped: "Arial, , Liberation Sans" gives two families. A list with
        // nothing but commas gives none and is refused, so the earlier families stay.
        for (const QString& part : v.split(u',')) {
            const QString family = part.trimmed();
            if (!family.isEmpty())
                families.append(family);
        }
        if (families.isEmpty())
            return false;
        fontFamilies = families;
        return true;
    }
    if (k == u"fontheight") {
        bool ok = false;
        const int n = v.toInt(&ok);
        // Unlike the sizes above, a font height may be negative; the sign is kept and handed on to
        // designFont().
        if (!ok || n < -200 || n > 200)
            return false;
        fontHeight = n;
        return true;
    }
    if (k == u"fontbold") {
        const QString b = v.toLower();
        if (b == u"1" || b == u"true" || b == u"yes")
            fontBold = true;
        else if (b == u"0" || b == u"false" || b == u"no")
            fontBold = false;
        else
            return false;
        return true;
    }
    return false;
}

// The first character decides the notation. Text starting with neither '$' nor '#' is refused
// before QColor sees it, so a colour name such as "red" is invalid here although
// QColor::fromString() would accept it.
QColor SkinElement::parseColor(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.startsWith(u'$')) {
        bool ok = false;
        const uint value = t.mid(1).toUInt(&ok, 16);
        // The size includes the '$', so one to eight hex digits pass. "$FF" gives the value 255,
        // which is full red because red is the lowest byte.
        if (!ok || t.size() < 2 || t.size() > 9)
            return QColor();
        return toQColor(TColor(value));
    }
    if (!t.startsWith(u'#'))
        return QColor();
    return QColor::fromString(t);
}

// Works in two passes: the loop parses every part and counts those with a position, then the count
// decides how the stops are placed. One bad part, even the empty one after a trailing comma,
// discards the whole fill. Either all parts carry a position or none does; a mixture is refused.
QGradientStops SkinElement::parseFill(QStringView text)
{
    const QList<QStringView> parts = text.split(u',');
    QGradientStops stops;
    int positioned = 0;
    for (QStringView part : parts) {
        part = part.trimmed();
        const qsizetype colon = part.indexOf(u':');
        qreal pos = 0;
        if (colon >= 0) {
            bool ok = false;
            pos = part.left(colon).trimmed().toDouble(&ok);
            if (!ok || pos < 0.0 || pos > 1.0)
                return {};
            part = part.mid(colon + 1);
            ++positioned;
        }
        const QColor c = parseColor(part);
        if (!c.isValid())
            return {};
        stops.append({pos, c});
    }
    if (stops.isEmpty() || (positioned != 0 && positioned != stops.size()))
        return {};
    // A single colour becomes two equal stops and loses its position, if it had one. Returning
    // here also keeps the division below from having size() - 1 equal to zero.
    if (stops.size() == 1)
        return solid(stops.first().second);
    if (positioned == 0) {
        // Three colours land at 0/2, 1/2 and 2/2, that is 0, 0.5 and 1.
        for (qsizetype i = 0; i < stops.size(); ++i)
            stops[i].first = qreal(i) / qreal(stops.size() - 1);
    } else {
        // Positions may be written in any order. The stable sort keeps stops with equal positions
        // in the order they were written.
        std::stable_sort(stops.begin(), stops.end(),
                         [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
    }
    return stops;
}

// Fills in the general values for every name first, then lets the branches at the end replace what
// differs for that element. A new default therefore belongs in the general part unless one element
// needs its own. The palette is read at each call, so a later call picks up a changed application
// palette.
SkinElement SkinElement::builtIn(const QString& name)
{
    const QPalette pal = QGuiApplication::palette();
    const auto c = [&pal](QPalette::ColorRole role) { return pal.color(QPalette::Active, role); };
    const QColor window = c(QPalette::Window);
    const QColor base = c(QPalette::Base);
    const QColor button = c(QPalette::Button);
    const QColor mid = c(QPalette::Mid);
    const QColor dark = c(QPalette::Dark);
    const QColor highlight = c(QPalette::Highlight);
    const QColor highlightedText = c(QPalette::HighlightedText);

    SkinElement e;
    e.name = name.toLower();

    // The arguments are percentages of brightness: lighter(104) multiplies it by 1.04 and
    // darker(112) divides it by 1.12, taking a grey of 224 to about 200.
    e.face = ramp(window.lighter(104), window);
    e.hoverFace = ramp(window.lighter(110), window.lighter(103));
    e.downFace = ramp(window.darker(112), window.darker(105));
    e.disabledFace = solid(window);
    e.readOnlyFace = solid(window);
    e.border = mid;
    e.hoverBorder = highlight.lighter(130);
    e.focusBorder = highlight;
    e.disabledBorder = mid.lighter(115);
    e.focusRing = withAlpha(highlight, 0x80);
    e.light = c(QPalette::Light);
    e.shadow = mid;
    e.text = c(QPalette::WindowText);
    e.disabledText = pal.color(QPalette::Disabled, QPalette::WindowText);
    e.selectionBack = highlight;
    e.selectionText = highlightedText;
    e.glyph = c(QPalette::ButtonText);

    e.buttonFace = ramp(button.lighter(106), button);
    e.buttonHoverFace = ramp(button.lighter(112), button.lighter(104));
    e.buttonDownFace = ramp(button.darker(112), button.darker(104));
    e.buttonWidth = 17;
    e.radius = 2;

    e.captionFace = ramp(highlight.lighter(115), highlight);
    e.inactiveCaptionFace = ramp(window.lighter(103), window.darker(104));
    e.closeHoverFace = solid(QColor(0xc4, 0x2b, 0x1c));
    e.closeDownFace = solid(QColor(0x9e, 0x22, 0x16));
    e.captionText = highlightedText;
    e.inactiveCaptionText = dark;
    e.frame = highlight;
    e.inactiveFrame = window.darker(108);
    e.outline = highlight.darker(140);
    e.inactiveOutline = dark;
    e.captionHeight = 26;
    e.borderWidth = 3;

    e.buttonBarFace = solid(window.darker(103));
    e.warningColor = QColor(0xe3, 0xa2, 0x1a);
    e.errorColor = QColor(0xc9, 0x30, 0x2c);
    e.informationColor = highlight;
    e.confirmationColor = highlight;

    // Text colours switch to the Text role here because the face is now Base; the general part
    // pairs WindowText with Window.
    if (e.name == u"edit" || e.name == u"buttonedit") {
        e.face = solid(base);
        e.text = c(QPalette::Text);
        e.disabledText = pal.color(QPalette::Disabled, QPalette::Text);
        e.shadow = mid;
    } else if (e.name == u"button") {
        e.face = ramp(button.lighter(108), button);
        e.hoverFace = ramp(button.lighter(114), button.lighter(104));
        e.downFace = ramp(button.darker(114), button.darker(106));
        e.disabledFace = solid(button);
        e.border = dark;
        e.light = withAlpha(c(QPalette::Light), 0xa0);
        e.text = c(QPalette::ButtonText);
        e.disabledText = pal.color(QPalette::Disabled, QPalette::ButtonText);
        e.radius = 3;
    } else if (e.name == u"form") {
        e.glyph = highlightedText;
        // Translucent white and black, about 25% and 19% opaque, tint what is already painted
        // underneath instead of covering it.
        e.buttonHoverFace = solid(QColor(0xff, 0xff, 0xff, 0x40));
        e.buttonDownFace = solid(QColor(0, 0, 0, 0x30));
        e.fontFamilies = defaultFamilies();
        e.fontHeight = 14;
        e.fontBold = true;
    } else if (e.name == u"message") {
        e.face = solid(window.lighter(103));
        e.fontFamilies = defaultFamilies();
        e.fontHeight = 14;
    }
    return e;
}

} // namespace toolkit
