/*
 * Paints one caption button by hand: a rounded face while hovered or pressed, then the window's
 * icon or a line glyph on top. Colours are read from the SkinForm on each paint, so a skin or
 * activation change needs only a repaint. The glyph kind decides both the drawing and the choice
 * of face, with Close having faces of its own.
 */
#include "toolkit/skin/SkinCaptionButton.h"

#include "toolkit/skin/SkinForm.h"
#include "toolkit/skin/SkinPaint.h"

#include <QPainter>
#include <QPainterPath>

namespace toolkit {

SkinCaptionButton::SkinCaptionButton(const SkinForm* skinForm, Glyph glyph, QWidget* parent)
    : QAbstractButton(parent), m_skinForm(skinForm), m_glyph(glyph)
{
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint when the mouse enters or leaves, which keeps the underMouse() test in
    // paintEvent() current.
    setAttribute(Qt::WA_Hover);
}

SkinCaptionButton::~SkinCaptionButton() = default;

void SkinCaptionButton::setGlyph(Glyph glyph)
{
    if (m_glyph == glyph)
        return;
    m_glyph = glyph;
    update();
}

void SkinCaptionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const SkinElement e = m_skinForm->skinElement();
    const bool active = window()->isActiveWindow();
    const bool close = m_glyph == Glyph::Close;
    const bool hover = underMouse();
    const bool down = isDown();
    const QRect r = rect();

    if (down || hover) {
        const QGradientStops& face = close ? (down ? e.closeDownFace : e.closeHoverFace)
                                           : (down ? e.buttonDownFace : e.buttonHoverFace);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(skinpaint::fill(face, r));
        p.drawRoundedRect(QRectF(r), 3, 3);
    }

    QColor color = active ? e.glyph : m_skinForm->captionTextColor(false);
    if (close && (down || hover))
        color = Qt::white;
    // At most 10 pixels, with at least 2 free on each side: a 24 by 18 button gives 10, a 16 by 12
    // one gives 8.
    const int side = qMin(10, qMin(r.width(), r.height()) - 4);
    QRect box(0, 0, side, side);
    box.moveCenter(r.center());
    if (down)
        box.translate(0, 1);

    // The window icon replaces the glyph only if the form shows icons and the window has one. It
    // is centred on the button itself, so unlike box it does not shift down when pressed.
    if (m_glyph == Glyph::SystemMenu && m_skinForm->showIcon() && !window()->windowIcon().isNull()) {
        const int is = qMin(16, r.height() - 2);
        QRect iconRect(0, 0, is, is);
        iconRect.moveCenter(r.center());
        window()->windowIcon().paint(&p, iconRect);
        return;
    }
    paintGlyph(p, box, color);
}

void SkinCaptionButton::paintGlyph(QPainter& p, const QRect& b, const QColor& color) const
{
    p.setRenderHint(QPainter::Antialiasing, false);
    const int x = b.left();
    const int y = b.top();
    const int s = b.width();
    switch (m_glyph) {
    case Glyph::Minimize:
        p.fillRect(QRect(x, y + s - 2, s, 2), color);
        break;
    case Glyph::Maximize:
        p.setPen(color);
        // With a one-pixel pen drawRect() covers one pixel more than the given size, hence s - 1.
        p.drawRect(QRect(x, y, s - 1, s - 1));
        p.fillRect(QRect(x, y, s, 2), color);
        break;
    case Glyph::Restore: {
        // With s = 10, w is 7: the back window spans columns x + 3 to x + 9 and rows y to y + 6,
        // the front one columns x to x + 6 and rows y + 3 to y + 9. The back one's left and bottom
        // lines stop where the front one begins.
        const int w = s - 3;
        p.setPen(color);
        // Back window, then the front one over it.
        p.fillRect(QRect(x + 3, y, w, 2), color);
        p.drawLine(x + s - 1, y, x + s - 1, y + w - 1);
        p.drawLine(x + 3, y, x + 3, y + 2);
        p.drawLine(x + w, y + w - 1, x + s - 1, y + w - 1);
        p.drawRect(QRect(x, y + 3, w - 1, w - 1));
        p.fillRect(QRect(x, y + 3, w, 2), color);
        break;
    }
    case Glyph::Close: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QRectF f = QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawLine(f.topLeft(), f.bottomRight());
        p.drawLine(f.topRight(), f.bottomLeft());
        break;
    }
    case Glyph::RollUp:
    case Glyph::RollDown: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A box of 10 shrinks to 9 wide and 5 high, giving a flat chevron that points up for
        // RollUp and down for RollDown.
        const QRectF f = QRectF(b).adjusted(0.5, 2.5, -0.5, -2.5);
        QPainterPath path;
        if (m_glyph == Glyph::RollUp) {
            path.moveTo(f.left(), f.bottom());
            path.lineTo(f.center().x(), f.top());
            path.lineTo(f.right(), f.bottom());
        } else {
            path.moveTo(f.left(), f.top());
            path.lineTo(f.center().x(), f.bottom());
            path.lineTo(f.right(), f.top());
        }
        p.drawPath(path);
        break;
    }
    case Glyph::SystemMenu: {
        // A small window: outline with a filled title strip.
        const QRect w(x, y + 1, s, s - 2);
        p.setPen(color);
        p.drawRect(w.adjusted(0, 0, -1, -1));
        p.fillRect(QRect(w.left(), w.top(), w.width(), 3), color);
        break;
    }
    }
}

} // namespace toolkit
