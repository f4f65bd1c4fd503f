// vantrel-host: stands in for the accounting program. Loads the library (the one beside this
// program, or the path given), finds ShowDlg by name, calls it and prints what it returned.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace {

using ShowDlgFn = std::int32_t (*)();

std::string exeDir()
{
#if defined(_WIN32)
    char path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, path, DWORD(sizeof path));
    std::string s(path, n);
#else
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string s(path, std::size_t(n));
#endif
    const std::size_t slash = s.find_last_of("/\\");
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

void usage()
{
    std::fprintf(stderr,
                 "usage: vantrel-host [--times N] [LIBRARY]\n"
                 "  LIBRARY  the library to load (default: the one beside this program)\n"
                 "  --times  call ShowDlg N times in a row (default 1)\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string library;
    long times = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--times") == 0 && i + 1 < argc) {
            times = std::strtol(argv[++i], nullptr, 10);
            if (times < 1) {
                usage();
                return 2;
            }
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        } else if (library.empty() && argv[i][0] != '-') {
            library = argv[i];
        } else {
            usage();
            return 2;
        }
    }
#if defined(_WIN32)
    if (library.empty())
        library = exeDir() + "\\Vantrel.dll";
    HMODULE handle = LoadLibraryA(library.c_str());
    if (!handle) {
        std::fprintf(stderr, "vantrel-host: cannot load %s (error %lu)\n", library.c_str(), GetLastError());
        return 1;
    }
    auto showDlg = reinterpret_cast<ShowDlgFn>(reinterpret_cast<void*>(GetProcAddress(handle, "ShowDlg")));
#else
    if (library.empty())
        library = exeDir() + "/libVantrel.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "vantrel-host: cannot load %s: %s\n", library.c_str(), dlerror());
        return 1;
    }
    auto showDlg = reinterpret_cast<ShowDlgFn>(dlsym(handle, "ShowDlg"));
#endif
    if (!showDlg) {
        std::fprintf(stderr, "vantrel-host: %s has no ShowDlg\n", library.c_str());
        return 1;
    }
    for (long i = 0; i < times; ++i) {
        const std::int32_t result = showDlg();
        std::printf("ShowDlg returned %d\n", int(result));
        std::fflush(stdout);
    }
#if defined(_WIN32)
    FreeLibrary(handle);
#else
    dlclose(handle);
#endif
    return 0;
}
