/*
 * Filters the events of a widget and opens one QMenu for them. Mouse requests go to popup() at the
 * pointer, while keyboard requests go through popupFromKeyboard(), which first picks a point in
 * the widget. Both end in popup(), where listeners of aboutToPopup run before the menu shows.
 */
#include "toolkit/app/ContextMenu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace toolkit {

ContextMenu::ContextMenu(QWidget* widget)
    : QObject(widget), m_widget(widget), m_menu(new QMenu(widget))
{
    // The widget's object name is read once, so it must be set before this object is built.
    m_menu->setObjectName(widget->objectName() + QStringLiteral("Menu"));
    widget->installEventFilter(this);
}

ContextMenu::~ContextMenu() = default;

void ContextMenu::watch(QWidget* other)
{
    if (other && other != m_widget)
        other->installEventFilter(this);
}

void ContextMenu::setKeyboardPoint(std::function<QPoint()> point)
{
    m_keyboardPoint = std::move(point);
}

void ContextMenu::popup(const QPoint& globalPos)
{
    Q_EMIT aboutToPopup();
    m_menu->popup(globalPos);
}

void ContextMenu::popupFromKeyboard()
{
    QPoint at = m_keyboardPoint ? m_keyboardPoint() : m_widget->rect().center();
    // A point outside the widget, such as an item scrolled out of view, is replaced by the centre.
    if (!m_widget->rect().contains(at))
        at = m_widget->rect().center();
    popup(m_widget->mapToGlobal(at));
}

bool ContextMenu::isMenuKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The keypad flag is dropped because the modifiers are compared exactly; Ctrl+Shift+F10 still
    // does not match.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Menu && mods == Qt::NoModifier)
        || (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

bool ContextMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The menu key can come twice, as a context-menu request from the window system and as the key
    // itself: the second finds the menu open and goes to it.
    if (event->type() == QEvent::ContextMenu) {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        if (request->reason() == QContextMenuEvent::Mouse)
            popup(request->globalPos());
        else
            popupFromKeyboard();
        return true;
    }
    if (watched == m_widget && isMenuKey(event)) {
        popupFromKeyboard();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace toolkit
