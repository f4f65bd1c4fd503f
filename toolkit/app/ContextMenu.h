#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QMenu;
class QWidget;

namespace toolkit {

// A widget's context menu, opened by the right mouse button, the context-menu key and Shift+F10.
// From the keyboard it opens at the keyboard point (in the widget's coordinates; the middle unless
// set), so that it comes up beside what the keys act on, not wherever the mouse was left.
class ContextMenu : public QObject {
    Q_OBJECT

public:
    explicit ContextMenu(QWidget* widget);
    ~ContextMenu() override;

    QWidget* widget() const { return m_widget; }
    QMenu* menu() const { return m_menu; }
    // Another widget whose clicks open the menu too (a scroll area's viewport).
    void watch(QWidget* other);
    void setKeyboardPoint(std::function<QPoint()> point);

    void popup(const QPoint& globalPos);
    void popupFromKeyboard();

    // Whether a key press asks for a context menu: the context-menu key, Shift+F10.
    static bool isMenuKey(const QEvent* event);

Q_SIGNALS:
    // Before the menu shows: time to bring its items up to date.
    void aboutToPopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    QMenu* m_menu;
    std::function<QPoint()> m_keyboardPoint;
};

} // namespace toolkit
