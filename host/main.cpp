// vantrel-host: stands in for the accounting program. Loads the library (the one beside this
// program, or the path given), finds ShowDlg by name (or by ordinal), calls it and prints what it
// returned.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// after windows.h
#include <psapi.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace {

using ShowDlgFn = std::int32_t (*)();

#if defined(_WIN32)
using Text = std::wstring;
// Gives a literal the character type of Text, so that the same comparisons serve wide and narrow
// builds.
#define T(s) L##s
#else
using Text = std::string;
#define T(s) s
#endif

Text exeDir()
{
#if defined(_WIN32)
    // Room for the longest path Windows allows, 32767 characters, and its terminator.
    std::vector<wchar_t> path(32768);
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    Text s(path.data(), n);
#else
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string below is made from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string s(path, std::size_t(n));
#endif
    // "/opt/app/vantrel-host" gives "/opt/app". A program directly in the root gives an empty
    // string, which still works because callers add a separator.
    const std::size_t slash = s.find_last_of(T("/\\"));
    return slash == Text::npos ? Text(T(".")) : s.substr(0, slash);
}

// Called only in a non-Windows build that defines VANTREL_INSTALLED_LIBRARY, hence the attribute.
[[maybe_unused]] bool exists(const Text& path)
{
#if defined(_WIN32)
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    return access(path.c_str(), F_OK) == 0;
#endif
}

// Beside this program (the build tree, a Windows folder), else where an install puts it.
Text defaultLibrary()
{
#if defined(_WIN32)
    return exeDir() + L"\\Vantrel.dll";
#else
    // The copy beside the program wins whenever it exists. Without an installed path this one is
    // returned unchecked, and a missing file shows up when main tries to load it.
    std::string beside = exeDir() + "/libVantrel.so";
#if defined(VANTREL_INSTALLED_LIBRARY)
    if (!exists(beside))
        return exeDir() + "/" VANTREL_INSTALLED_LIBRARY;
#endif
    return beside;
#endif
}

// Turns a path into UTF-8 for printf. The first call on Windows only measures, the second
// converts; the explicit length keeps the terminator out of the result. Empty text or a failed
// conversion gives an empty string.
std::string shown(const Text& t)
{
#if defined(_WIN32)
    const int n = WideCharToMultiByte(CP_UTF8, 0, t.c_str(), int(t.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, t.c_str(), int(t.size()), out.data(), n, nullptr, nullptr);
    return out;
#else
    return t;
#endif
}

#if defined(_WIN32)
// Every module of the process, by path: which copies of Qt and of the plugins were taken.
void printModules()
{
    std::vector<HMODULE> modules(1024);
    DWORD needed = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules.data(), DWORD(modules.size() * sizeof(HMODULE)), &needed))
        return;
    // needed is in bytes and covers all modules, even those that did not fit: with 1500 loaded,
    // only the first 1024 entries are filled and listed.
    const std::size_t count = std::min<std::size_t>(needed / sizeof(HMODULE), modules.size());
    std::vector<wchar_t> path(32768);
    for (std::size_t i = 0; i < count; ++i) {
        const DWORD n = GetModuleFileNameW(modules[i], path.data(), DWORD(path.size()));
        if (n > 0)
            std::printf("module: %s\n", shown(Text(path.data(), n)).c_str());
    }
}
#endif

void usage()
{
    std::fprintf(stderr,
                 "usage: vantrel-host [--times N] [--cycles N] [--ordinal] [--modules] [LIBRARY]\n"
                 "  LIBRARY    the library to load (default: the one beside this program)\n"
                 "  --times    call ShowDlg N times in a row (default 1)\n"
                 "  --cycles   load, call and unload the library N times (default 1)\n"
                 "  --ordinal  find ShowDlg by its ordinal, 1, instead of by name (Windows)\n"
                 "  --modules  after each call, list the modules the process has loaded (Windows)\n");
}

// Text that is no number reads as 0 and is refused, like 0 itself and negative numbers. out is
// written even then, so a caller must not go on with it after false.
bool count(const Text& arg, long& out)
{
#if defined(_WIN32)
    out = std::wcstol(arg.c_str(), nullptr, 10);
#else
    out = std::strtol(arg.c_str(), nullptr, 10);
#endif
    return out >= 1;
}

} // namespace

// Exits with 0 when all calls were made, 1 when the library or ShowDlg cannot be had, and 2 for
// wrong arguments. What ShowDlg returns is printed but does not change the exit code.
int main(int argc, char** argv)
{
    std::vector<Text> args;
#if defined(_WIN32)
    // Wide arguments: a folder of the library may have any name.
    (void)argv;
    int wargc = 0;
    // One block holds the array and its strings, so a single LocalFree ends it, after the
    // arguments have been copied. Entry 0 is the program itself.
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    for (int i = 1; wargv && i < wargc; ++i)
        args.emplace_back(wargv[i]);
    LocalFree(wargv);
#else
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
#endif
    Text library;
    long times = 1, cycles = 1;
    bool byOrdinal = false, modules = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Text& a = args[i];
        // An option that lacks its value fails this test, matches nothing below because of its
        // dash, and ends in the usage text. So does a second library path.
        if (a == T("--times") && i + 1 < args.size()) {
            if (!count(args[++i], times)) {
                usage();
                return 2;
            }
        } else if (a == T("--cycles") && i + 1 < args.size()) {
            if (!count(args[++i], cycles)) {
                usage();
                return 2;
            }
        } else if (a == T("--ordinal")) {
            byOrdinal = true;
        } else if (a == T("--modules")) {
            modules = true;
        } else if (a == T("--help") || a == T("-h")) {
            usage();
            return 0;
        } else if (library.empty() && !a.empty() && a[0] != T('-')) {
            library = a;
        } else {
            usage();
            return 2;
        }
    }
    (void)argc;
    if (library.empty())
        library = defaultLibrary();
    // Every round loads the library again after the previous round gave up its handle, which
    // exercises start-up and shutdown within one process.
    for (long c = 0; c < cycles; ++c) {
#if defined(_WIN32)
        HMODULE handle = LoadLibraryW(library.c_str());
        if (!handle) {
            std::fprintf(stderr, "vantrel-host: cannot load %s (error %lu)\n", shown(library).c_str(), GetLastError());
            return 1;
        }
        // GetProcAddress takes an ordinal in place of the name pointer; MAKEINTRESOURCEA packs it
        // that way.
        FARPROC proc = byOrdinal ? GetProcAddress(handle, MAKEINTRESOURCEA(1)) : GetProcAddress(handle, "ShowDlg");
        auto showDlg = reinterpret_cast<ShowDlgFn>(reinterpret_cast<void*>(proc));
#else
        if (byOrdinal || modules) {
            std::fprintf(stderr, "vantrel-host: --ordinal and --modules are for Windows libraries\n");
            return 2;
        }
        // RTLD_NOW resolves every function at load time, so a missing one is reported here and not
        // in the middle of ShowDlg. RTLD_LOCAL keeps the library's symbols from serving others
        // loaded later.
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "vantrel-host: cannot load %s: %s\n", library.c_str(), dlerror());
            return 1;
        }
        auto showDlg = reinterpret_cast<ShowDlgFn>(dlsym(handle, "ShowDlg"));
#endif
        if (!showDlg) {
            std::fprintf(stderr, "vantrel-host: %s has no ShowDlg\n", shown(library).c_str());
            return 1;
        }
        for (long i = 0; i < times; ++i) {
            const std::int32_t result = showDlg();
            std::printf("ShowDlg returned %d\n", int(result));
#if defined(_WIN32)
            if (modules)
                printModules();
#endif
            // Puts the result out before the next call or the unloading, so that it is not lost in
            // a buffer if one of these crashes.
            std::fflush(stdout);
        }
#if defined(_WIN32)
        FreeLibrary(handle);
#else
        dlclose(handle);
#endif
    }
    return 0;
}
