/*
 * Shows modal message boxes that share one set of skin names and fonts. The setters only store
 * values and messageDlg() copies them into a Look for each box, so a change takes effect with the
 * next message. The box is placed over the window found by ownerWindow().
 */
#include "toolkit/skin/SkinMessage.h"

#include "toolkit/skin/DesignFont.h"
#include "toolkit/skin/SkinData.h"
#include "toolkit/skin/SkinMessageBox.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace toolkit {

namespace {
QStringList arial()
{
    return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
}
} // namespace

SkinMessage::SkinMessage(QObject* parent)
    : QObject(parent),
      m_buttonSkinDataName(QStringLiteral("button")),
      m_labelSkinDataName(QStringLiteral("stdlabel")),
      m_font(designFont(arial(), 14)),
      m_captionFont(designFont(arial(), 14, true))
{
}

SkinMessage::~SkinMessage() = default;

SkinData* SkinMessage::skinData() const
{
    return m_data;
}

void SkinMessage::setSkinData(SkinData* data)
{
    m_data = data;
}

void SkinMessage::setButtonSkinDataName(const QString& name)
{
    m_buttonSkinDataName = name;
}

void SkinMessage::setMessageLabelSkinDataName(const QString& name)
{
    m_labelSkinDataName = name;
}

void SkinMessage::setFont(const QFont& font)
{
    m_font = font;
}

void SkinMessage::setCaptionFont(const QFont& font)
{
    m_captionFont = font;
}

// A value outside the enumeration gives a null string. Without a default case, compilers can warn
// when a new type has no caption.
QString SkinMessage::caption(MessageType type)
{
    switch (type) {
    case Warning: return QStringLiteral("警告");
    case Error: return QStringLiteral("錯誤");
    case Information: return QStringLiteral("資訊");
    case Confirmation: return QStringLiteral("確認");
    }
    return QString();
}

// The nearest widget among the parents decides the window. Without one the active window is used,
// which may be null.
QWidget* SkinMessage::ownerWindow() const
{
    for (QObject* o = parent(); o; o = o->parent()) {
        if (auto* w = qobject_cast<QWidget*>(o))
            return w->window();
    }
    return QApplication::activeWindow();
}

int SkinMessage::messageDlg(const QString& text, MessageType type, Buttons buttons)
{
    SkinMessageBox::Look look;
    look.data = m_data;
    look.buttonSkinDataName = m_buttonSkinDataName;
    look.labelSkinDataName = m_labelSkinDataName;
    look.font = m_font;
    look.captionFont = m_captionFont;

    QPointer<QWidget> owner = ownerWindow();
    int result = 0;
    {
        // exec() blocks until the box is closed. The inner scope destroys the box before the owner
        // is activated; a missing or hidden owner is not activated.
        SkinMessageBox box(text, type, buttons, look, owner);
        box.placeOver(owner);
        result = box.exec();
    }
    // The window the box stood over takes the keyboard back (a window manager may not give it).
    if (owner && owner->isVisible())
        owner->activateWindow();
    return result;
}

void SkinMessage::warning(const QString& text)
{
    messageDlg(text, Warning, OK);
}

} // namespace toolkit
