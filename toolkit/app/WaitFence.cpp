/*
 * Puts a dialog behind a fence while its database connection is in a long wait, and takes the
 * fence down when the wait ends. Showing the dialog makes eventFilter() call watch(), which
 * subscribes to the connection's waitingChanged signal, and that signal drives the rest: true
 * builds the input fence and the wait cursor, false passes on or holds the typed keys and removes
 * both. A close asked for through deferClose() is only noted and is carried out after the wait by
 * a queued call.
 */
#include "toolkit/app/WaitFence.h"

#include "toolkit/app/InputFence.h"
#include "toolkit/app/WaitCursor.h"
#include "toolkit/db/SqlConnection.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>

#include <utility>

namespace toolkit {

WaitFence::WaitFence(QDialog* dialog, const QList<QWidget*>& fenced, const QList<QWidget*>& open,
                     std::function<SqlConnection*()> connection)
    : QObject(dialog), m_dialog(dialog), m_dialogObject(dialog), m_connection(std::move(connection))
{
    for (QWidget* w : fenced)
        m_fenced.append(w);
    for (QWidget* w : open)
        m_open.append(w);
    dialog->installEventFilter(this);
}

WaitFence::~WaitFence() = default;

void WaitFence::watch()
{
    // Asked again at every show, since the function may hand out another connection than last
    // time; the same one is not connected twice, which would deliver each signal twice.
    SqlConnection* c = m_connection ? m_connection() : nullptr;
    if (!c || c == m_watched)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = c;
    connect(c, &SqlConnection::waitingChanged, this, &WaitFence::waitingChanged);
}

bool WaitFence::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dialogObject && event->type() == QEvent::Show)
        watch();
    // Only looks on: returning false lets the dialog handle its own events.
    return false;
}

bool WaitFence::isUsersDialog() const
{
    if (!m_dialog || !m_dialog->isVisible())
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == m_dialogObject;
}

void WaitFence::waitingChanged(bool waiting)
{
    if (waiting) {
        // A fence already up covers this wait too. A dialog that is hidden, or has another modal
        // window over it, stays out, so m_fence also records whether this dialog took part.
        if (m_fence || !isUsersDialog())
            return;
        QList<QWidget*> fenced;
        QList<QWidget*> open;
        for (const QPointer<QWidget>& w : std::as_const(m_fenced))
            if (w)
                fenced << w;
        for (const QPointer<QWidget>& w : std::as_const(m_open))
            if (w)
                open << w;
        m_fence = std::make_unique<InputFence>(m_dialog, fenced, open, [this] {
            m_onEscapeCancelled = true;
            if (m_watched)
                m_watched->cancelWait();
            if (m_onEscape)
                m_onEscape();
        });
        // After Esc no more keys are kept for this wait, whatever the owner's own test says.
        m_fence->setKeepKeys([this] { return !m_onEscapeCancelled && (!m_keepKeys || m_keepKeys()); });
        m_cursor = std::make_unique<WaitCursor>();
        if (m_onWaiting)
            m_onWaiting(true);
        return;
    }
    if (m_fence) {
        // What was typed meanwhile, unless the user stopped the action or closes the dialog.
        if (!m_onEscapeCancelled && !m_closePending) {
            std::vector<std::unique_ptr<QKeyEvent>> kept = m_fence->takeKept();
            if (m_holdKeys && m_holdKeys()) {
                for (auto& k : kept)
                    m_held.push_back(std::move(k));
            } else {
                InputFence::replay(std::move(kept));
            }
        }
        m_onEscapeCancelled = false;
        m_fence.reset();
        m_cursor.reset();
        if (m_onWaiting)
            m_onWaiting(false);
    }
    if (m_closePending) {
        // After the action that waited: when control is back in the event loop.
        m_closePending = false;
        const int result = m_closeResult;
        // Queued, so that done() does not run inside the signal, with the waiting action still on
        // the stack. The result is captured by value because m_closeResult may change before the
        // call runs.
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                if (m_dialog)
                    m_dialog->done(result);
            },
            Qt::QueuedConnection);
    }
}

void WaitFence::releaseKeys()
{
    InputFence::replay(std::move(m_held));
    m_held.clear();
}

bool WaitFence::deferClose(int result)
{
    // False tells the caller to close the dialog in the usual way at once.
    if (!m_watched || !m_watched->isBusy())
        return false;
    m_closePending = true;
    m_closeResult = result;
    m_watched->cancelWait();
    return true;
}

} // namespace toolkit
