#include "library/HostModality.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <algorithm>

HostModality* HostModality::s_current = nullptr;

namespace {

HWND handleOf(const QDialog* dialog)
{
    return dialog ? reinterpret_cast<HWND>(dialog->internalWinId()) : nullptr;
}

} // namespace

// The dialog's own window is watched: Qt clears a top-level window's owner every time it shows one
// that has no Qt window as its parent, so the owner is set as Windows shows it; and the host's
// windows are enabled again as it is about to hide.
HostModality::Cover::Cover(HostModality* host, QDialog* dialog) : m_host(host), m_dialog(dialog)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

HostModality::Cover::~Cover()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    m_host->enableAgain();
}

bool HostModality::Cover::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(eventType);
    Q_UNUSED(result);
    const auto* msg = static_cast<const MSG*>(message);
    const HWND mine = handleOf(m_dialog);
    if (!mine || msg->hwnd != mine)
        return false;
    if (msg->message == WM_SHOWWINDOW && msg->wParam) {
        own(mine);
    } else if (msg->message == WM_WINDOWPOSCHANGING && msg->lParam) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(msg->lParam);
        if (pos->flags & SWP_SHOWWINDOW)
            own(mine);
        if (pos->flags & SWP_HIDEWINDOW)
            m_host->enableAgain();
    }
    return false;
}

void HostModality::Cover::own(HWND mine)
{
    const HWND owner = m_host->m_owner;
    if (owner && IsWindow(owner) && GetWindow(mine, GW_OWNER) != owner)
        SetWindowLongPtrW(mine, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

HostModality::HostModality() : m_thread(GetCurrentThreadId())
{
    // The window the host was working in when it called: a dialog of its own, or its main window.
    m_owner = GetActiveWindow();
    if (!m_owner) {
        const HWND front = GetForegroundWindow();
        if (front && GetWindowThreadProcessId(front, nullptr) == m_thread)
            m_owner = front;
    }
    s_current = this;
    m_getMessage = SetWindowsHookExW(WH_GETMESSAGE, &HostModality::getMessageHook, nullptr, m_thread);
    m_cbt = SetWindowsHookExW(WH_CBT, &HostModality::cbtHook, nullptr, m_thread);
}

HostModality::~HostModality()
{
    enableAgain();
    if (m_getMessage)
        UnhookWindowsHookEx(m_getMessage);
    if (m_cbt)
        UnhookWindowsHookEx(m_cbt);
    s_current = nullptr;
    // The quit was the host's: it gets it once the call is over, as after a native modal loop.
    if (m_quit)
        PostQuitMessage(m_quitCode);
}

std::unique_ptr<HostModality::Cover> HostModality::cover(QDialog* dialog)
{
    m_dialog = dialog;
    auto c = std::make_unique<Cover>(this, dialog);
    EnumThreadWindows(m_thread, &HostModality::disableWindow, reinterpret_cast<LPARAM>(this));
    if (m_quit || m_endRequested) {
        m_endRequested = false;
        endDialog();
    }
    return c;
}

BOOL CALLBACK HostModality::disableWindow(HWND window, LPARAM self)
{
    auto* host = reinterpret_cast<HostModality*>(self);
    if (IsWindowVisible(window) && IsWindowEnabled(window) && window != handleOf(host->m_dialog)) {
        EnableWindow(window, FALSE);
        host->m_disabled.push_back(window);
    }
    return TRUE;
}

LRESULT CALLBACK HostModality::getMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Seen whoever takes the message out of the queue (Qt's loop, or a system dialog's, which posts
    // it again when it ends).
    if (code == HC_ACTION && wParam == PM_REMOVE && lParam && s_current) {
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == WM_QUIT)
            s_current->quitArrived(int(msg->wParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK HostModality::cbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_DESTROYWND && s_current)
        s_current->windowGoing(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void HostModality::quitArrived(int exitCode)
{
    if (!m_quit) {
        m_quit = true;
        m_quitCode = exitCode;
    }
    endDialog();
}

void HostModality::windowGoing(HWND window)
{
    m_disabled.erase(std::remove(m_disabled.begin(), m_disabled.end(), window), m_disabled.end());
    if (!window || window != m_owner)
        return;
    // Windows destroys a window's owned windows with it: ours must not go under Qt's feet.
    m_owner = nullptr;
    const HWND mine = handleOf(m_dialog);
    if (mine && GetWindow(mine, GW_OWNER) == window)
        SetWindowLongPtrW(mine, GWLP_HWNDPARENT, 0);
    endDialog();
}

void HostModality::endDialog()
{
    if (!m_dialog) {
        m_endRequested = true; // said when the dialog comes
        return;
    }
    if (m_ending)
        return;
    m_ending = true;
    // Not from inside the hook, which runs within the message loop's own call into Windows.
    QTimer::singleShot(0, m_dialog.data(), [this] {
        m_ending = false;
        const QPointer<QDialog> dialog = m_dialog;
        // The modal windows above the dialog first (a message box, the lookup), innermost first.
        for (int i = 0; i < 32 && dialog; ++i) {
            QWidget* top = QApplication::activeModalWidget();
            if (!top || top == dialog)
                break;
            if (auto* d = qobject_cast<QDialog*>(top))
                d->reject();
            else
                top->close();
            if (QApplication::activeModalWidget() == top)
                break; // it refused to go
        }
        if (dialog)
            dialog->reject();
    });
}

void HostModality::enableAgain()
{
    for (const HWND w : m_disabled)
        if (IsWindow(w))
            EnableWindow(w, TRUE);
    m_disabled.clear();
}
