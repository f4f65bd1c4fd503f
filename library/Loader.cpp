// Vantrel.dll, the library the host loads on Windows. It imports only the system's DLLs, so that a
// host can load it by full path from any folder; the dialog itself is VantrelCore.dll beside it,
// loaded on the first call with this folder searched first for its imports (Qt, the compiler's
// runtime). Loading and unloading this DLL runs no code of its own.
#include <windows.h>

#include <cstdint>

namespace {

using ShowDlgFn = std::int32_t (*)();

ShowDlgFn g_showDlg = nullptr; // constant-initialised

HMODULE ownModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModule), &module);
    return module;
}

ShowDlgFn loadDialog()
{
    static const wchar_t kCore[] = L"VantrelCore.dll";
    constexpr DWORD kCapacity = 32768; // the longest path Windows has
    static wchar_t path[kCapacity];
    const HMODULE self = ownModule();
    if (!self)
        return nullptr;
    const DWORD n = GetModuleFileNameW(self, path, kCapacity);
    if (n == 0 || n >= kCapacity)
        return nullptr;
    DWORD dir = n;
    while (dir > 0 && path[dir - 1] != L'\\' && path[dir - 1] != L'/')
        --dir;
    if (dir + sizeof kCore / sizeof kCore[0] > kCapacity)
        return nullptr;
    for (DWORD i = 0; i < sizeof kCore / sizeof kCore[0]; ++i)
        path[dir + i] = kCore[i];
    // A missing DLL is our failure to report (ShowDlg returns 0), not a box for the user.
    DWORD oldMode = 0;
    const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    // Kept loaded for the life of the process, as Qt keeps its own DLLs.
    const HMODULE core = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (modeSet)
        SetThreadErrorMode(oldMode, nullptr);
    if (!core)
        return nullptr;
    return reinterpret_cast<ShowDlgFn>(reinterpret_cast<void*>(GetProcAddress(core, "ShowDlg")));
}

} // namespace

extern "C" std::int32_t ShowDlg(void)
{
    if (!g_showDlg)
        g_showDlg = loadDialog();
    return g_showDlg ? g_showDlg() : 0;
}
