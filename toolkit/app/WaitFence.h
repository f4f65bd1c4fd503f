#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QKeyEvent;
class QWidget;

namespace toolkit {

class InputFence;
class SqlConnection;
class WaitCursor;

// A dialog's side of a long wait on the database (SqlConnection::waitingChanged): while one runs,
// the dialog takes only Esc, the widgets left open (its exit button) and its frame, as during a
// long press (InputFence), and shows the wait cursor; Esc cancels the wait. Other keys come
// through once the wait is over; clicks meanwhile are dropped. Closing the dialog
// meanwhile cancels it too, and the dialog closes once the action that waited is over
// (deferClose). Only the dialog the user acts in (the top modal one) takes part.
class WaitFence : public QObject {
public:
    WaitFence(QDialog* dialog, const QList<QWidget*>& fenced, const QList<QWidget*>& open,
              std::function<SqlConnection*()> connection);
    ~WaitFence() override;

    // Told when a long wait starts (true, the fence is up) and ends (false).
    void setOnWaiting(std::function<void(bool)> onWaiting) { m_onWaiting = std::move(onWaiting); }
    // Told when Esc cancelled a wait.
    void setOnEscape(std::function<void()> onEscape) { m_onEscape = std::move(onEscape); }
    // Keys typed meanwhile are kept and replayed once the wait is over while this says so (by
    // default always); otherwise they are dropped, as during a long press.
    void setKeepKeys(std::function<bool()> keep) { m_keepKeys = std::move(keep); }
    // While this says so, the keys kept are not replayed when a wait ends but held for
    // releaseKeys() (the action that waited is still running), or dropKeys().
    void setHoldKeys(std::function<bool()> hold) { m_holdKeys = std::move(hold); }
    void releaseKeys();
    void dropKeys() { m_held.clear(); }
    // From the dialog's done(): while a wait runs, cancels it and keeps the result to close with
    // once the action is over; true then, and the dialog stays open for now.
    bool deferClose(int result);
    // Follows the connection from now on (done by itself when the dialog is shown).
    void watch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void waitingChanged(bool waiting);
    bool isUsersDialog() const;

    QPointer<QDialog> m_dialog;
    QObject* const m_dialogObject; // compared only: the dialog may be half destroyed
    QList<QPointer<QWidget>> m_fenced;
    QList<QPointer<QWidget>> m_open;
    std::function<SqlConnection*()> m_connection;
    QPointer<SqlConnection> m_watched;
    std::function<void(bool)> m_onWaiting;
    std::function<void()> m_onEscape;
    std::function<bool()> m_keepKeys;
    std::function<bool()> m_holdKeys;
    std::vector<std::unique_ptr<QKeyEvent>> m_held;
    std::unique_ptr<InputFence> m_fence;
    std::unique_ptr<WaitCursor> m_cursor;
    bool m_closePending = false;
    bool m_onEscapeCancelled = false; // Esc stopped this wait: what was typed goes with it
    int m_closeResult = 0;
};

} // namespace toolkit
