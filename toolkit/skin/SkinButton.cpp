/*
 * Draws a push button from the current skin element and keeps it from acting as a dialog's default
 * button. A skin or font-option change goes through skinChanged, which refreshes font, layout and
 * picture; painting then reads the element afresh and picks colours by state. Enter is handled by
 * the focused button itself.
 */
#include "toolkit/skin/SkinButton.h"

#include "toolkit/app/Guard.h"
#include "toolkit/skin/SkinPaint.h"

#include <QKeyEvent>
#include <QPainter>

namespace toolkit {

SkinButton::SkinButton(QWidget* parent)
    : SkinButton(QString(), parent)
{
}

SkinButton::SkinButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), SkinControl(this, QStringLiteral("button"))
{
    // Makes Qt repaint when the pointer enters or leaves, which the hover face depends on.
    setAttribute(Qt::WA_Hover);
    keepNonDefault();
    skinChanged();
}

SkinButton::~SkinButton() = default;

void SkinButton::setUseSkinFont(bool on)
{
    if (m_useSkinFont == on)
        return;
    m_useSkinFont = on;
    skinChanged();
}

void SkinButton::keepNonDefault()
{
    if (autoDefault())
        setAutoDefault(false);
    if (isDefault())
        setDefault(false);
}

// The flags are cleared before the base class sees the event, because QPushButton makes an
// autoDefault button the default when it gains focus.
bool SkinButton::event(QEvent* event)
{
    // A form file may turn autoDefault back on after construction: take it off again before the
    // dialog looks for its default button.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange
        || event->type() == QEvent::FocusIn)
        keepNonDefault();
    return QPushButton::event(event);
}

void SkinButton::skinChanged()
{
    const SkinElement e = skinElement();
    if (m_useSkinFont && e.hasFont())
        setFont(e.font());
    // The size hints depend on the font, so the layout must ask for them again.
    updateGeometry();
    update();
}

namespace {
int textWidth(const QFontMetrics& fm, QString text)
{
    // The mnemonic mark is not drawn as a character, so it must not widen the button.
    text.remove(u'&');
    return fm.horizontalAdvance(text);
}
} // namespace

QSize SkinButton::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    QSize s(textWidth(fm, text()) + 24, fm.height() + 10);
    if (!icon().isNull())
        s.rwidth() += iconSize().width() + 4;
    // A 30 pixel label in a 15 pixel high font gives 54 by 25 and is widened to 75 by 25; a 60
    // pixel label with a 16 pixel icon needs 104.
    return s.expandedTo({75, 25});
}

QSize SkinButton::minimumSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + 4;
    return {textWidth(fm, text()) + iconWidth + 10, fm.height() + 4};
}

void SkinButton::keyPressEvent(QKeyEvent* event)
{
    // The numeric pad's Enter carries the keypad modifier; masking it lets both Enter keys count
    // as unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // The focused button answers Enter itself, as on Windows; nothing reaches the dialog.
        event->accept();
        guard(this, [this] { click(); });
        return;
    }
    QPushButton::keyPressEvent(event);
}

void SkinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const SkinElement e = skinElement();
    const QRect r = rect();
    const bool enabled = isEnabled();
    // A checked button is painted like a pressed one.
    const bool down = isDown() || isChecked();
    const bool hover = enabled && underMouse() && skinEffects();
    const bool focused = enabled && hasFocus();

    const QGradientStops* face = &e.face;
    QColor border = e.border;
    // Disabled wins over pressed, and pressed over hover. Focus is applied afterwards and replaces
    // only the border, not the face.
    if (!enabled) {
        face = &e.disabledFace;
        border = e.disabledBorder;
    } else if (down) {
        face = &e.downFace;
        border = e.focusBorder;
    } else if (hover) {
        face = &e.hoverFace;
        border = e.hoverBorder;
    }
    if (focused)
        border = e.focusBorder;
    skinpaint::box(p, r, *face, border, e.radius);

    // A lit top edge gives the raised look; none while pressed.
    if (enabled && !down && e.light.isValid()) {
        // Without antialiasing the line stays one crisp pixel. It stops short of the rounded
        // corners: at width 80 and radius 3 it runs from x 4 to 75.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(e.light);
        p.drawLine(r.left() + e.radius + 1, r.top() + 1, r.right() - e.radius - 1, r.top() + 1);
    }
    if (focused)
        skinpaint::ring(p, r, 1, e.focusRing, e.radius);

    QRect content = r.adjusted(4, 2, -4, -2);
    // The label and icon move down one pixel to follow the pressed look.
    if (down)
        content.translate(0, 1);
    p.setPen(enabled ? e.text : e.disabledText);
    p.setFont(font());
    if (!icon().isNull()) {
        const QSize is = iconSize();
        const int labelWidth = text().isEmpty() ? 0 : textWidth(fontMetrics(), text()) + 4;
        // Icon and label are centred as one group. At width 100 the content is 92 wide; a 16 pixel
        // icon and a 40 pixel label plus its gap of 4 leave 32, so the icon starts at 4 + 16 = 20.
        // When they do not fit, the icon stays at the left edge.
        const int x = content.left() + qMax(0, (content.width() - is.width() - labelWidth) / 2);
        const QRect iconRect(x, content.top() + (content.height() - is.height()) / 2, is.width(), is.height());
        icon().paint(&p, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        // QRect's right is the last pixel inside, so adding 5 leaves the 4 pixel gap counted in
        // labelWidth.
        content.setLeft(iconRect.right() + 5);
        skinpaint::text(p, content, text(), Qt::AlignLeft, true);
    } else {
        skinpaint::text(p, content, text(), Qt::AlignHCenter, true);
    }
}

} // namespace toolkit
