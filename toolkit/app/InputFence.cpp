#include "toolkit/app/InputFence.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace toolkit {

namespace {

bool isKey(QEvent::Type t)
{
    return t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride;
}

// Mouse moves are not listed, so they pass even over fenced widgets.
bool isPointer(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

InputFence::InputFence(QWidget* window, const QList<QWidget*>& fenced, const QList<QWidget*>& open,
                       std::function<void()> onEscape, QObject* parent)
    : QObject(parent), m_window(window), m_onEscape(std::move(onEscape))
{
    // Held as QPointer, so a widget deleted while the fence lives reads as null and is skipped.
    for (QWidget* w : fenced)
        m_fenced.append(w);
    for (QWidget* w : open)
        m_open.append(w);
    QCoreApplication::instance()->installEventFilter(this);
}

InputFence::~InputFence()
{
    // The application object may already be gone when the fence is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool InputFence::belongsToWindow(const QObject* o) const
{
    if (!m_window || !o)
        return false;
    if (o->isWidgetType())
        return static_cast<const QWidget*>(o)->window() == m_window;
    if (o->isWindowType())
        return o == m_window->windowHandle();
    return false;
}

bool InputFence::isFenced(const QWidget* w) const
{
    // Open widgets are tested first, so a stop button inside a fenced panel still takes clicks. A
    // widget under neither list is not fenced.
    for (const QPointer<QWidget>& open : m_open)
        if (open && (w == open || open->isAncestorOf(w)))
            return false;
    for (const QPointer<QWidget>& fenced : m_fenced)
        if (fenced && (w == fenced || fenced->isAncestorOf(w)))
            return true;
    return false;
}

bool InputFence::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (!(isKey(t) || isPointer(t)) || !belongsToWindow(watched))
        return false;
    if (isKey(t)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Taken here, so that no shortcut of the window fires either.
        if (t == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            if (t == QEvent::KeyPress && !key->isAutoRepeat() && m_onEscape)
                m_onEscape();
        } else if (m_keepKeys && m_keepKeys()) {
            // Where it was held: at the window (typed) or at a widget (sent to it), never both.
            m_kept.push_back(std::unique_ptr<QKeyEvent>(key->clone()));
        }
        return true;
    }
    // Clicks come to the window first and then to the widget under the pointer: both are looked at,
    // so that neither the window's own filters nor the widget see a fenced one.
    if (watched->isWindowType()) {
        if (!m_window)
            return false;
        QPoint pos;
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick
            || t == QEvent::Wheel)
            pos = static_cast<QSinglePointEvent*>(event)->position().toPoint();
        else
            return true; // other pointer input to the window (touch, tablet, context menu): held back
        const QWidget* under = m_window->childAt(pos);
        return under && isFenced(under);
    }
    return isFenced(static_cast<QWidget*>(watched));
}

void InputFence::replay(std::vector<std::unique_ptr<QKeyEvent>> keys)
{
    for (std::unique_ptr<QKeyEvent>& key : keys) {
        // Each goes where a key typed at that moment would go.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [event = std::shared_ptr<QKeyEvent>(std::move(key))] {
                // As the window system's keys are routed: a grab, then an open popup menu, then
                // the focus. (Sent, not typed: Qt tries the shortcuts first, as for typed keys.)
                QWidget* target = QWidget::keyboardGrabber();
                if (!target) {
                    if (QWidget* popup = QApplication::activePopupWidget())
                        target = popup->focusWidget() ? popup->focusWidget() : popup;
                }
                if (!target)
                    target = QApplication::focusWidget();
                if (target)
                    QCoreApplication::sendEvent(target, event.get());
            },
            Qt::QueuedConnection);
    }
}

} // namespace toolkit
