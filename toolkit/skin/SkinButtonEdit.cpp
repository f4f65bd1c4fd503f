/*
 * Adds a push button inside the right end of a skinned edit box. A click on the button and the F4
 * or Alt+Down keys meet in emitButtonClicked(), which sends buttonClicked() through guard(). One
 * width, reservedRight(), sets both the button's geometry and the text margin, so the two stay in
 * step when the skin changes.
 */
#include "toolkit/skin/SkinButtonEdit.h"

#include "toolkit/app/Guard.h"
#include "toolkit/skin/SkinEditButton.h"

#include <QKeyEvent>

namespace toolkit {

SkinButtonEdit::SkinButtonEdit(QWidget* parent)
    : SkinEdit(parent, QStringLiteral("buttonedit")), m_button(new SkinEditButton(this, this))
{
    m_button->setObjectName(QStringLiteral("editButton"));
    m_button->setAccessibleName(QStringLiteral("選取"));
    m_button->setToolTip(QStringLiteral("選取 (F4)"));
    connect(m_button, &QAbstractButton::clicked, this, &SkinButtonEdit::emitButtonClicked);
    // The SkinEdit constructor already set margins, but virtual calls made there do not reach this
    // class's reservedRight(), so they are set again.
    updateTextMargins();
    placeButton();
}

SkinButtonEdit::~SkinButtonEdit() = default;

QAbstractButton* SkinButtonEdit::button() const
{
    return m_button;
}

int SkinButtonEdit::reservedRight() const
{
    return qMax(12, skinElement().buttonWidth);
}

void SkinButtonEdit::placeButton()
{
    if (!m_button)
        return;
    const int w = reservedRight();
    // At width 120 and w 18 the button covers columns 101 to 118, leaving the last one for the
    // border.
    m_button->setGeometry(width() - 1 - w, 1, w, qMax(0, height() - 2));
}

void SkinButtonEdit::skinChanged()
{
    SkinEdit::skinChanged();
    placeButton();
    if (m_button)
        m_button->update();
}

void SkinButtonEdit::resizeEvent(QResizeEvent* event)
{
    SkinEdit::resizeEvent(event);
    placeButton();
}

void SkinButtonEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_F4 && mods == Qt::NoModifier)
        || (event->key() == Qt::Key_Down && mods == Qt::AltModifier)) {
        event->accept();
        emitButtonClicked();
        return;
    }
    SkinEdit::keyPressEvent(event);
}

void SkinButtonEdit::emitButtonClicked()
{
    guard(this, [this] { Q_EMIT buttonClicked(); });
}

} // namespace toolkit
