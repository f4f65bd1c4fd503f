#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>

#include <memory>
#include <vector>

#include <windows.h>

class QDialog;

// The dialog inside a Windows host, as a native modal dialog on the host's thread behaves: Qt's
// modal loop blocks only Qt's own windows and eats the thread's quit message.
//
// For the whole call: a quit message (WM_QUIT) that arrives ends the dialog (and the modal windows
// above it) and is posted again for the host when this object goes, after everything else of the
// call; a window the dialog is owned by that the host destroys meanwhile ends the dialog too, which
// is first let go of, so that it is not destroyed under Qt.
class HostModality {
public:
    HostModality();
    ~HostModality();
    HostModality(const HostModality&) = delete;
    HostModality& operator=(const HostModality&) = delete;

    // While the returned object lives and the dialog is shown: the thread's other top-level windows
    // are disabled and the dialog is owned by the window that was active when the call began, so
    // that it stays above it. They are enabled again just before the dialog hides (so that Windows
    // hands the activation back to the host's window), or when the object goes, whichever is first.
    class Cover : public QAbstractNativeEventFilter {
    public:
        Cover(HostModality* host, QDialog* dialog);
        ~Cover() override;
        Cover(const Cover&) = delete;
        Cover& operator=(const Cover&) = delete;
        bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    private:
        void own(HWND mine);
        HostModality* m_host;
        QPointer<QDialog> m_dialog;
    };
    std::unique_ptr<Cover> cover(QDialog* dialog);

    bool quitReceived() const { return m_quit; }

private:
    static BOOL CALLBACK disableWindow(HWND window, LPARAM self);
    static LRESULT CALLBACK getMessageHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK cbtHook(int code, WPARAM wParam, LPARAM lParam);
    void quitArrived(int exitCode);
    void windowGoing(HWND window);
    void endDialog();
    void enableAgain();

    static HostModality* s_current;
    DWORD m_thread = 0;
    HWND m_owner = nullptr;
    HHOOK m_getMessage = nullptr;
    HHOOK m_cbt = nullptr;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_endRequested = false;
    bool m_ending = false;
    QPointer<QDialog> m_dialog;
    std::vector<HWND> m_disabled;
};
