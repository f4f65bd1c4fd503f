#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;

class QWidget;

namespace toolkit {

// While it lives, the user's clicks and keys do not reach the fenced parts of one window, so that a
// long action which processes events between its steps (to repaint, to be stopped) starts nothing
// else meanwhile. Widgets let through (and their children) still take clicks; every key to the
// window is held back except Esc, which is handed to onEscape. Everything that is not input (paint,
// move, resize, timers) goes on as usual, as does input to other windows.
class InputFence : public QObject {
public:
    InputFence(QWidget* window, const QList<QWidget*>& fenced, const QList<QWidget*>& open,
               std::function<void()> onEscape, QObject* parent = nullptr);
    ~InputFence() override;

    // Keys held back are kept (instead of dropped) while keep() says so, and replay() hands them,
    // in order, to whatever has the focus when each comes up: typing ahead through a short wait
    // loses nothing.
    void setKeepKeys(std::function<bool()> keep) { m_keepKeys = std::move(keep); }
    void replay() { replay(takeKept()); }
    std::vector<std::unique_ptr<QKeyEvent>> takeKept() { return std::move(m_kept); }
    static void replay(std::vector<std::unique_ptr<QKeyEvent>> keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isFenced(const QWidget* w) const;
    bool belongsToWindow(const QObject* o) const;

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_fenced;
    QList<QPointer<QWidget>> m_open;
    std::function<void()> m_onEscape;
    std::function<bool()> m_keepKeys;
    std::vector<std::unique_ptr<QKeyEvent>> m_kept;
};

} // namespace toolkit
