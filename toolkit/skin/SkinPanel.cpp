#include "toolkit/skin/SkinPanel.h"

#include "toolkit/app/Accessibility.h"
#include "toolkit/skin/SkinPaint.h"

#include <QPainter>

namespace toolkit {

SkinPanel::SkinPanel(QWidget* parent)
    : QFrame(parent), SkinControl(this, QStringLiteral("panel"))
{
    setFrameStyle(QFrame::NoFrame);
    // A panel inside a window, not a window of its own ("frame"), and what it hides is not there.
    accessibility::showShownChildrenOnly(this, QAccessible::Pane);
}

SkinPanel::~SkinPanel() = default;

void SkinPanel::setBevel(Bevel bevel)
{
    if (m_bevel == bevel)
        return;
    m_bevel = bevel;
    // The frame width keeps the children (and layouts) off the bevel; the painting is ours.
    if (bevel == Bevel::None) {
        setFrameStyle(QFrame::NoFrame);
    } else {
        setFrameStyle(QFrame::Panel | (bevel == Bevel::Raised ? QFrame::Raised : QFrame::Sunken));
        // For a Panel frame the line width is the frame width, which QFrame takes off the contents
        // on each side.
        setLineWidth(2);
    }
    update();
}

void SkinPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const SkinElement e = skinElement();
    const QRect r = rect();
    p.fillRect(r, skinpaint::fill(e.face, r));
    // A panel under four pixels in either direction shows only its face.
    if (m_bevel == Bevel::None || r.width() < 4 || r.height() < 4)
        return;

    // Outer line, then a lit and a shaded edge inside it.
    const bool raised = m_bevel == Bevel::Raised;
    const QColor topLeft = raised ? e.light : e.shadow;
    const QColor bottomRight = raised ? e.shadow : e.light;
    p.setPen(e.border);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect in = r.adjusted(1, 1, -2, -2);
    p.setPen(topLeft);
    p.drawLine(in.topLeft(), in.topRight());
    p.drawLine(in.topLeft(), in.bottomLeft());
    p.setPen(bottomRight);
    // Both lines start one pixel in, so the bottom-left and top-right corners keep the colour of
    // the top-left edges.
    p.drawLine(in.bottomLeft() + QPoint(1, 0), in.bottomRight());
    p.drawLine(in.topRight() + QPoint(0, 1), in.bottomRight());
}

} // namespace toolkit
