// guest-host: a Windows host with a window of its own, as the accounting programs are. It shows its
// main window, calls ShowDlg from its own message loop (as a menu command would), and says what it
// saw: the clicks its window received while the call ran, whether the window was disabled and the
// dialog owned by it and above it, whether the window was enabled and active again afterwards, and
// how it ended. A second thread watches the dialog's windows and can close the main window while
// the dialog is up.
//
//   guest-host [--preload DLL]... [--close wmclose|sysmenu|quit[@N]] [--native] [--modules] LIBRARY
//   --preload  load DLL first (as a host that has its own copies of some DLLs)
//   --close    once the dialog is up (with @N: once N of its windows are, say a message box over
//              it): post WM_CLOSE to the main window, or WM_SYSCOMMAND SC_CLOSE (its system menu's
//              Close), or a quit message to the thread
//   --native   a native modal dialog box instead of ShowDlg, for comparison
//   --modules  after the call, list the process's modules ("module: PATH")
//   --heartbeat while the call runs, ask the main window for an answer every 50 ms from another
//              thread (as Windows does before it calls a program "Not Responding") and say after
//              the call how many answers came and the longest wait for one
//
// Lines it prints: "watch: shown enabled=E owner=O above=A raised-above=R", "watch: windows=N
// enabled=E" when the number of the dialog's windows changes, "ShowDlg returned N", "after:
// enabled=E active=A window=W clicks-during=C", "click after the call", "ended: quit N" (exit code
// N), or "ended: no quit message" (exit code 4) when no quit came within 20 s of the call; with
// --heartbeat, "heartbeat: answers=N longest=M" (milliseconds) after the call.
#include <windows.h>
// after windows.h
#include <psapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using ShowDlgFn = std::int32_t (*)();

constexpr wchar_t kTitle[] = L"Vantrel guest host";
const std::wstring kDialogTitle = L"\u6536\u5165\u8cbb\u7528\u5206\u6790"; // 收入費用分析
constexpr UINT kCallMessage = WM_APP + 1;

HWND g_main = nullptr;
DWORD g_mainThread = 0;
ShowDlgFn g_showDlg = nullptr;
bool g_native = false;
bool g_modules = false;
bool g_heartbeat = false;
volatile LONG g_answers = 0;
volatile LONG g_longestAnswer = 0;
std::wstring g_close;
volatile LONG g_inCall = 0;
LONG g_clicksDuring = 0;
bool g_called = false;
UINT_PTR g_noQuitTimer = 0;

void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

std::wstring titleOf(HWND w)
{
    wchar_t text[256];
    const int n = GetWindowTextW(w, text, 256);
    return std::wstring(text, n > 0 ? std::size_t(n) : 0);
}

// The visible top-level windows of the main thread that carry the dialog's title (the dialog, and
// the message boxes it shows, which carry its caption), in z-order.
BOOL CALLBACK addDialogWindow(HWND w, LPARAM list)
{
    if (w != g_main && IsWindowVisible(w) && titleOf(w) == kDialogTitle)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
    return TRUE;
}

std::vector<HWND> dialogWindows()
{
    std::vector<HWND> out;
    EnumThreadWindows(g_mainThread, addDialogWindow, reinterpret_cast<LPARAM>(&out));
    return out;
}

// Whether window a comes before b in the z-order (is shown above it).
bool above(HWND a, HWND b)
{
    for (HWND w = GetWindow(a, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == b)
            return true;
    return false;
}

void closeMainWindow()
{
    const std::wstring mode = g_close.substr(0, g_close.find(L'@'));
    if (mode == L"wmclose")
        PostMessageW(g_main, WM_CLOSE, 0, 0);
    else if (mode == L"sysmenu")
        PostMessageW(g_main, WM_SYSCOMMAND, SC_CLOSE, 0);
    else if (mode == L"quit")
        PostThreadMessageW(g_mainThread, WM_QUIT, 5, 0);
}

DWORD WINAPI watch(void*)
{
    // The close comes when this many of the dialog's windows are up (1: the dialog itself).
    const std::size_t at = g_close.find(L'@') == std::wstring::npos ? 1 : std::wcstoul(g_close.c_str() + g_close.find(L'@') + 1, nullptr, 10);
    bool shown = false;
    bool closed = g_close.empty();
    std::size_t count = 0;
    for (;;) {
        const std::vector<HWND> windows = dialogWindows();
        if (!shown && !windows.empty()) {
            shown = true;
            const HWND dialog = windows.back(); // the first one shown
            const HWND owner = GetWindow(dialog, GW_OWNER);
            const bool wasAbove = above(dialog, g_main);
            // Brought to the front by someone else (another program, the taskbar): an owned window
            // stays above its owner.
            SetWindowPos(g_main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            Sleep(200);
            say("watch: shown enabled=%d owner=%s above=%d raised-above=%d\n", IsWindowEnabled(g_main) ? 1 : 0,
                owner == g_main ? "main" : owner ? "other" : "none", wasAbove ? 1 : 0, above(dialog, g_main) ? 1 : 0);
        }
        if (shown && windows.size() != count) {
            count = windows.size();
            say("watch: windows=%d enabled=%d\n", int(count), IsWindow(g_main) ? (IsWindowEnabled(g_main) ? 1 : 0) : -1);
        }
        if (shown && !closed && count == at) {
            closed = true;
            Sleep(500);
            closeMainWindow();
        }
        if (shown && windows.empty())
            return 0;
        Sleep(20);
    }
}

INT_PTR CALLBACK nativeDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SetWindowTextW(dialog, kDialogTitle.c_str());
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

std::int32_t showNative()
{
    // A dialog template: a caption, a system menu, one OK button.
    struct alignas(DWORD) {
        DLGTEMPLATE t;
        WORD menu, cls, title;
    } tpl{};
    tpl.t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    tpl.t.cx = 200;
    tpl.t.cy = 100;
    return std::int32_t(DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &tpl.t, g_main, nativeDialog, 0));
}

std::string utf8(const std::wstring& t)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, t.c_str(), int(t.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, t.c_str(), int(t.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void printModules()
{
    std::vector<HMODULE> modules(1024);
    DWORD needed = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules.data(), DWORD(modules.size() * sizeof(HMODULE)), &needed))
        return;
    const std::size_t count = std::min<std::size_t>(needed / sizeof(HMODULE), modules.size());
    std::vector<wchar_t> path(32768);
    for (std::size_t i = 0; i < count; ++i) {
        const DWORD n = GetModuleFileNameW(modules[i], path.data(), DWORD(path.size()));
        if (n > 0)
            say("module: %s\n", utf8(std::wstring(path.data(), n)).c_str());
    }
}

// The main window's answers to a message sent from this thread while the call runs.
DWORD WINAPI heartbeat(void*)
{
    for (;;) {
        if (g_inCall) {
            const ULONGLONG t0 = GetTickCount64();
            DWORD_PTR result = 0;
            if (SendMessageTimeoutW(g_main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result)) {
                const LONG waited = LONG(GetTickCount64() - t0);
                if (g_inCall) {
                    InterlockedIncrement(&g_answers);
                    if (waited > g_longestAnswer)
                        InterlockedExchange(&g_longestAnswer, waited);
                }
            }
        }
        Sleep(50);
    }
}

void call()
{
    InterlockedExchange(&g_inCall, 1);
    const std::int32_t result = g_native ? showNative() : g_showDlg();
    InterlockedExchange(&g_inCall, 0);
    g_called = true;
    say("ShowDlg returned %d\n", int(result));
    const bool alive = IsWindow(g_main);
    say("after: enabled=%d active=%d window=%d clicks-during=%d\n", alive && IsWindowEnabled(g_main) ? 1 : 0,
        alive && GetActiveWindow() == g_main ? 1 : 0, alive ? 1 : 0, int(g_clicksDuring));
    if (g_modules)
        printModules();
    if (g_heartbeat)
        say("heartbeat: answers=%ld longest=%ld\n", long(g_answers), long(g_longestAnswer));
    g_noQuitTimer = SetTimer(nullptr, 0, 20000, nullptr);
}

LRESULT CALLBACK windowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kCallMessage:
        call();
        return 0;
    case WM_LBUTTONDOWN:
        if (g_inCall) {
            InterlockedIncrement(&g_clicksDuring);
        } else if (g_called) {
            say("click after the call\n");
            PostMessageW(w, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_DESTROY:
        // Closed while the dialog was up: the quit must reach this loop once ShowDlg has returned.
        PostQuitMessage(g_inCall ? 3 : 0);
        return 0;
    default:
        return DefWindowProcW(w, message, wParam, lParam);
    }
}

} // namespace

int wmain()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring library;
    for (int i = 1; argv && i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--preload" && i + 1 < argc) {
            if (!LoadLibraryW(argv[++i])) {
                say("guest-host: cannot preload (error %lu)\n", GetLastError());
                return 2;
            }
        } else if (a == L"--close" && i + 1 < argc) {
            g_close = argv[++i];
        } else if (a == L"--native") {
            g_native = true;
        } else if (a == L"--modules") {
            g_modules = true;
        } else if (a == L"--heartbeat") {
            g_heartbeat = true;
        } else {
            library = a;
        }
    }
    LocalFree(argv);
    if (!g_native) {
        const HMODULE lib = LoadLibraryW(library.c_str());
        g_showDlg = lib ? reinterpret_cast<ShowDlgFn>(reinterpret_cast<void*>(GetProcAddress(lib, "ShowDlg"))) : nullptr;
        if (!g_showDlg) {
            say("guest-host: cannot load the library (error %lu)\n", GetLastError());
            return 2;
        }
    }
    g_mainThread = GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"VantrelGuestHost";
    RegisterClassW(&wc);
    g_main = CreateWindowW(wc.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW, 20, 20, 400, 300, nullptr, nullptr,
                           wc.hInstance, nullptr);
    ShowWindow(g_main, SW_SHOWNORMAL);
    SetForegroundWindow(g_main);
    UpdateWindow(g_main);
    PostMessageW(g_main, kCallMessage, 0, 0);
    CloseHandle(CreateThread(nullptr, 0, watch, nullptr, 0, nullptr));
    if (g_heartbeat)
        CloseHandle(CreateThread(nullptr, 0, heartbeat, nullptr, 0, nullptr));
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0)
            break;
        if (got < 0)
            return 1;
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && g_noQuitTimer && msg.wParam == g_noQuitTimer) {
            say("ended: no quit message\n");
            return 4;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    say("ended: quit %d\n", int(msg.wParam));
    return int(msg.wParam);
}
