/* A stand-in for a runtime DLL of the compiler (built under its name: libstdc++-6.dll,
 * libgcc_s_seh-1.dll, libgcc_s_dw2-1.dll, libwinpthread-1.dll), as another program's copy of it that
 * does not fit ours: a few of the real entry points, each of which ends the process with exit code
 * 70. A host that preloads it shows whether the dialog is lent the host's copy. No C runtime: its
 * start-up code would look for libgcc itself. */
#include <windows.h>

BOOL WINAPI standinEntry(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}

static void notOurs(void)
{
    ExitProcess(70);
}

#define STANDIN(name) __declspec(dllexport) void name(void) { notOurs(); }
STANDIN(__register_frame_info)
STANDIN(__deregister_frame_info)
STANDIN(_Unwind_Resume)
STANDIN(__cxa_throw)
STANDIN(__cxa_begin_catch)
STANDIN(_ZdlPv)
STANDIN(_Znwm)
STANDIN(_Znwj)
STANDIN(pthread_mutex_lock)
STANDIN(pthread_mutex_unlock)
STANDIN(pthread_once)
