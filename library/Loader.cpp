// Vantrel.dll, the library the host loads on Windows. It imports only the system's DLLs, so that a
// host can load it by full path from any folder; the dialog itself is VantrelCore.dll beside it,
// loaded on the first call with only this folder and the system folder searched for its imports
// (Qt, the compiler's runtime): never the host's folder, the current folder or PATH. When that
// fails, the Windows debug output says which file of the folder is missing or broken, and ShowDlg
// returns 0. Loading and unloading this DLL runs no code of its own.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ShowDlgFn = std::int32_t (*)();

ShowDlgFn g_showDlg = nullptr; // constant-initialised

constexpr wchar_t kCore[] = L"VantrelCore.dll";

HMODULE ownModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModule), &module);
    return module;
}

// This DLL's folder, ending in a backslash; empty when Windows cannot tell.
std::wstring ownFolder()
{
    const HMODULE self = ownModule();
    if (!self)
        return std::wstring();
    std::vector<wchar_t> path(32768); // the longest path Windows has
    const DWORD n = GetModuleFileNameW(self, path.data(), DWORD(path.size()));
    if (n == 0 || n >= path.size())
        return std::wstring();
    std::wstring dir(path.data(), n);
    const std::size_t slash = dir.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : dir.substr(0, slash + 1);
}

std::wstring systemFolder()
{
    wchar_t path[MAX_PATH + 1];
    const UINT n = GetSystemDirectoryW(path, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(path, n) + L"\\";
}

std::wstring lower(std::wstring s)
{
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    return s;
}

std::wstring systemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring out = n ? std::wstring(text, n) : std::wstring();
    if (text)
        LocalFree(text);
    while (!out.empty() && (out.back() == L'\r' || out.back() == L'\n' || out.back() == L' ' || out.back() == L'.'))
        out.pop_back();
    return out + L" (Windows error " + std::to_wstring(code) + L")";
}

bool isFile(const std::wstring& path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A file mapped for reading, for its import table.
class MappedFile {
public:
    explicit MappedFile(const std::wstring& path)
    {
        m_file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            return;
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(m_file, &size) || size.QuadPart == 0 || size.QuadPart > 0x7FFFFFFF)
            return;
        m_mapping = CreateFileMappingW(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!m_mapping)
            return;
        m_data = static_cast<const unsigned char*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
        if (m_data)
            m_size = std::size_t(size.QuadPart);
    }
    ~MappedFile()
    {
        if (m_data)
            UnmapViewOfFile(m_data);
        if (m_mapping)
            CloseHandle(m_mapping);
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // n bytes at offset, or nullptr when the file is shorter.
    const unsigned char* at(std::size_t offset, std::size_t n) const
    {
        return m_data && offset <= m_size && n <= m_size - offset ? m_data + offset : nullptr;
    }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_mapping = nullptr;
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

#if defined(_WIN64)
constexpr WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
using NtHeaders = IMAGE_NT_HEADERS64;
#else
constexpr WORD kMachine = IMAGE_FILE_MACHINE_I386;
using NtHeaders = IMAGE_NT_HEADERS32;
#endif

// The names a DLL imports; false when the file is no DLL of this bitness.
bool importsOf(const std::wstring& path, std::vector<std::wstring>* names, std::wstring* why)
{
    const MappedFile file(path);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.at(0, sizeof(IMAGE_DOS_HEADER)));
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) {
        *why = L"is not a DLL (damaged, or not a Windows program file)";
        return false;
    }
    const auto* nt = reinterpret_cast<const NtHeaders*>(file.at(std::size_t(dos->e_lfanew), sizeof(NtHeaders)));
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE) {
        *why = L"is not a DLL (damaged, or not a Windows program file)";
        return false;
    }
    if (nt->FileHeader.Machine != kMachine) {
        *why = sizeof(void*) == 8 ? L"is not a 64-bit DLL (it belongs in the 32-bit folder)"
                                  : L"is not a 32-bit DLL (it belongs in the 64-bit folder)";
        return false;
    }
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const std::size_t sectionsAt = std::size_t(dos->e_lfanew) + offsetof(NtHeaders, OptionalHeader)
                                   + nt->FileHeader.SizeOfOptionalHeader;
    const WORD count = nt->FileHeader.NumberOfSections;
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(file.at(sectionsAt, count * sizeof(IMAGE_SECTION_HEADER)));
    if (!sections) {
        *why = L"is damaged (its section table is cut off)";
        return false;
    }
    auto offsetOf = [&](DWORD rva, std::size_t* out) {
        for (WORD i = 0; i < count; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            const DWORD size = s.SizeOfRawData > s.Misc.VirtualSize ? s.SizeOfRawData : s.Misc.VirtualSize;
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) {
                *out = std::size_t(s.PointerToRawData) + (rva - s.VirtualAddress);
                return true;
            }
        }
        return false;
    };
    if (dir.VirtualAddress == 0)
        return true;
    std::size_t at = 0;
    if (!offsetOf(dir.VirtualAddress, &at)) {
        *why = L"is damaged (its import table is outside the file)";
        return false;
    }
    for (;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(file.at(at, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (!d) {
            *why = L"is damaged (its import table is cut off)";
            return false;
        }
        if (d->Name == 0)
            return true;
        std::size_t nameAt = 0;
        if (!offsetOf(d->Name, &nameAt)) {
            *why = L"is damaged (an imported name is outside the file)";
            return false;
        }
        std::wstring name;
        for (const unsigned char* c = file.at(nameAt, 1); c && *c; c = file.at(++nameAt, 1))
            name += wchar_t(*c);
        names->push_back(name);
    }
}

// The first file of the folder's import tree below dll that is missing or is no DLL of ours:
// "<path> <what is wrong> (needed by <dll>)". Empty when every file is there.
std::wstring firstProblem(const std::wstring& folder, const std::wstring& dll, const std::wstring& neededBy,
                          std::vector<std::wstring>* seen)
{
    seen->push_back(lower(dll));
    const std::wstring path = folder + dll;
    const std::wstring by = neededBy.empty() ? std::wstring() : L" (needed by " + neededBy + L")";
    if (!isFile(path)) {
        const std::wstring name = lower(dll);
        // Windows' own DLLs and its API sets are the system's to provide.
        if (name.rfind(L"api-ms-", 0) == 0 || name.rfind(L"ext-ms-", 0) == 0 || isFile(systemFolder() + dll))
            return std::wstring();
        return path + L" is missing" + by;
    }
    std::vector<std::wstring> imports;
    std::wstring why;
    if (!importsOf(path, &imports, &why))
        return path + L" " + why + by;
    for (const std::wstring& i : imports) {
        bool known = false;
        for (const std::wstring& s : *seen)
            known = known || s == lower(i);
        if (known)
            continue;
        const std::wstring problem = firstProblem(folder, i, dll, seen);
        if (!problem.empty())
            return problem;
    }
    return std::wstring();
}

// Said on the Windows debug output, which a site reads with a debug viewer.
void say(const std::wstring& text)
{
    OutputDebugStringW((L"Vantrel: " + text + L"\n").c_str());
}

ShowDlgFn loadDialog()
{
    const std::wstring folder = ownFolder();
    if (folder.empty()) {
        say(L"the dialog cannot be shown: Windows does not tell where Vantrel.dll is; ShowDlg returns 0");
        return nullptr;
    }
    const std::wstring path = folder + kCore;
    // A missing DLL is our failure to report (ShowDlg returns 0), not a box for the user.
    DWORD oldMode = 0;
    const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    // Kept loaded for the life of the process, as Qt keeps its own DLLs.
    const HMODULE core = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    const DWORD error = core ? 0 : GetLastError();
    if (modeSet)
        SetThreadErrorMode(oldMode, nullptr);
    if (!core) {
        std::vector<std::wstring> seen;
        std::wstring problem = firstProblem(folder, kCore, std::wstring(), &seen);
        if (problem.empty())
            problem = path + L" does not load: " + systemMessage(error);
        say(L"the dialog cannot be shown: " + problem + L"; ShowDlg returns 0");
        return nullptr;
    }
    const auto fn = reinterpret_cast<ShowDlgFn>(reinterpret_cast<void*>(GetProcAddress(core, "ShowDlg")));
    if (!fn)
        say(L"the dialog cannot be shown: " + path + L" has no ShowDlg (it belongs to another version); ShowDlg returns 0");
    return fn;
}

} // namespace

extern "C" std::int32_t ShowDlg(void)
{
    if (!g_showDlg)
        g_showDlg = loadDialog();
    return g_showDlg ? g_showDlg() : 0;
}
