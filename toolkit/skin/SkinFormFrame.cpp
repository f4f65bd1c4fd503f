#include "toolkit/skin/SkinFormFrame.h"

#include "toolkit/skin/SkinForm.h"

#include <QPainter>

namespace toolkit {

SkinFormFrame::SkinFormFrame(const SkinForm* skinForm, QWidget* form)
    : QWidget(form), m_skinForm(skinForm)
{
    setObjectName(QStringLiteral("formFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

SkinFormFrame::~SkinFormFrame() = default;

void SkinFormFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const SkinElement e = m_skinForm->skinElement();
    const bool active = window()->isActiveWindow();
    const QRect r = rect();
    const int b = m_skinForm->borderWidth();
    const int c = m_skinForm->captionHeight();

    // Only the border: the client area stays transparent, so the form's own painting shows.
    const QRect client = r.adjusted(b, c, -b, -b);
    QRegion border(r);
    if (client.isValid())
        border -= QRegion(client);
    p.setClipRegion(border);
    p.fillRect(r, active ? e.frame : e.inactiveFrame);
    const QColor outline = active ? e.outline : e.inactiveOutline;
    p.setPen(outline);
    p.drawRect(r.adjusted(0, 0, -1, -1));

    // A thin line round the client area separates it from the frame.
    if (client.isValid()) {
        QColor inner = outline;
        inner.setAlpha(0x70);
        p.setPen(inner);
        p.drawRect(client.adjusted(-1, -1, 0, 0));
    }
}

} // namespace toolkit
