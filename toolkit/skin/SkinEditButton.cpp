/*
 * Paints a small push button with the colours of another control's skin element. The element is
 * fetched at each paint, so no colours are stored here. QAbstractButton handles press and click;
 * this code turns its state into a face, a separator line and three dots.
 */
#include "toolkit/skin/SkinEditButton.h"

#include "toolkit/skin/SkinControl.h"
#include "toolkit/skin/SkinPaint.h"

#include <QPainter>

namespace toolkit {

SkinEditButton::SkinEditButton(const SkinControl* skin, QWidget* parent)
    : QAbstractButton(parent), m_skin(skin)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor); // not the edit's text cursor
    setAttribute(Qt::WA_Hover);
}

SkinEditButton::~SkinEditButton() = default;

QSize SkinEditButton::sizeHint() const
{
    return {17, 18};
}

void SkinEditButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const SkinElement e = m_skin->skinElement();
    const QRect r = rect();
    const bool enabled = isEnabled();
    // Pressed wins over hover, and a disabled button keeps the plain face.
    const QGradientStops* face = &e.buttonFace;
    if (enabled && isDown())
        face = &e.buttonDownFace;
    else if (enabled && underMouse() && m_skin->skinEffects())
        face = &e.buttonHoverFace;

    // Rounded at the right to follow the edit's border, square at the left.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(skinpaint::fill(*face, r));
    const qreal radius = qMax(0, e.radius - 1);
    p.drawRoundedRect(QRectF(r).adjusted(-radius, 0, 0, 0), radius, radius);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(e.shadow);
    p.drawLine(r.topLeft(), r.bottomLeft());

    // Three dots, the usual sign for "pick from a list".
    const QColor glyph = enabled ? e.glyph : e.disabledText;
    const int dot = 2;
    const int gap = 2;
    const int width = 3 * dot + 2 * gap;
    // At a width of 17 the dots span 10 pixels and x0 is 0 + 1 + (16 - 10) / 2 = 4, so they start
    // at 4, 8 and 12.
    const int x0 = r.left() + 1 + (r.width() - 1 - width) / 2;
    const int y0 = r.top() + (r.height() - dot) / 2 + (isDown() ? 1 : 0) + 1;
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRect(x0 + i * (dot + gap), y0, dot, dot), glyph);
}

} // namespace toolkit
