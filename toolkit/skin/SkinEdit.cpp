#include "toolkit/skin/SkinEdit.h"

#include "toolkit/app/Accessibility.h"
#include "toolkit/skin/SkinPaint.h"

#include <QInputMethodEvent>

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
    // A read-only box is read-only for assistive tools too, not editable.
    accessibility::reportReadOnly(this);
    // The length limit counts UTF-16 units and may cut a character beyond the BMP in half: the
    // stray half goes, so the box never holds text that is not text.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        QString whole;
        bool stray = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                whole += c;
                whole += text.at(++i);
            } else if (c.isSurrogate()) {
                stray = true;
            } else {
                whole += c;
            }
        }
        if (stray) {
            const int cursor = cursorPosition();
            setText(whole);
            setCursorPosition(qMin(cursor, int(whole.size())));
        }
    });
}

void SkinEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // QLineEdit lets an input method write into a read-only box.
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

SkinEdit::~SkinEdit() = default;

void SkinEdit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ReadOnlyChange)
        accessibility::readOnlyChanged(this);
    QLineEdit::changeEvent(event);
}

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
