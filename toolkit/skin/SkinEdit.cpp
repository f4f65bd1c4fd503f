#include "toolkit/skin/SkinEdit.h"

#include "toolkit/skin/SkinPaint.h"

#include <QPainter>

namespace toolkit {

SkinEdit::SkinEdit(QWidget* parent)
    : SkinEdit(parent, QStringLiteral("edit"))
{
}

SkinEdit::SkinEdit(QWidget* parent, const QString& kind)
    : QLineEdit(parent), SkinControl(this, kind)
{
    // The box is ours; QLineEdit draws only text, cursor and selection over it.
    setFrame(false);
    setAttribute(Qt::WA_Hover);
    SkinEdit::skinChanged();
}

SkinEdit::~SkinEdit() = default;

void SkinEdit::updateTextMargins()
{
    setTextMargins(3, 0, 3 + reservedRight(), 0);
}

void SkinEdit::skinChanged()
{
    const SkinElement e = skinElement();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, e.text);
    pal.setColor(QPalette::Disabled, QPalette::Text, e.disabledText);
    pal.setColor(QPalette::Highlight, e.selectionBack);
    pal.setColor(QPalette::HighlightedText, e.selectionText);
    setPalette(pal);
    updateTextMargins();
    update();
}

void SkinEdit::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        const SkinElement e = skinElement();
        const bool enabled = isEnabled();
        const bool focused = hasFocus();
        const QGradientStops& face = !enabled ? e.disabledFace : isReadOnly() ? e.readOnlyFace : e.face;
        QColor border = e.border;
        if (!enabled)
            border = e.disabledBorder;
        else if (focused)
            border = e.focusBorder;
        else if (underMouse() && skinEffects())
            border = e.hoverBorder;
        skinpaint::box(p, rect(), face, border, e.radius);
        if (focused && enabled)
            skinpaint::ring(p, rect(), 1, e.focusRing, e.radius);
    }
    QLineEdit::paintEvent(event);
}

} // namespace toolkit
