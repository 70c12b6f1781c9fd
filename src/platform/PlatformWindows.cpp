// The Windows side of the platform layer.
//
// Paths are UTF-8 in the core's std::string and become UTF-16 at each call here; only the W functions of
// the system are used, so every file name Windows can hold can be named, whatever the ANSI code page.
// The executable's path comes back the same way, so what the core appends to it and hands back here
// round-trips unchanged.

#include "platform/Platform.h"

#include "base/Assert.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "platform/PlatformWindowsText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

namespace kv::platform {

int inOutCodeFromSystemError(int error)
{
    // As a Windows run-time library reports a failed file operation: the system's error code as it is
    // (2 file not found, 3 path not found, 4 too many open files, 5 access denied, 19 write-protected,
    // 32 sharing violation, 123 a name Windows does not allow...), except for a full disk, which the
    // library reports as its own 101 "Disk full" whether the system said ERROR_DISK_FULL (112) or
    // ERROR_HANDLE_DISK_FULL (39). The library never creates a file only when it is new, so it has no
    // code for "the file exists" (80, 183): that is 5 "File access denied", as on the POSIX side.
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return iocode::kDiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return iocode::kAccessDenied;
    default:
        return error;
    }
}

namespace {

PathKind kindFromAttributes(DWORD attributes)
{
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return PathKind::Directory;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return PathKind::Other;
    return PathKind::File;
}

} // namespace

std::string executablePath()
{
    // The buffer grows until the whole path fits: past MAX_PATH the system truncates and says so.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return toUtf8(buffer.data(), length);
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// The full path the system makes of `wide` (trailing dots and blanks of its parts dropped, "." and ".."
// resolved, relative to the current folder); empty when it cannot.
std::wstring fullPath(const std::wstring& wide)
{
    std::wstring full(MAX_PATH, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
    return {};
}

} // namespace

std::string absolutePath(const std::string& path)
{
    std::wstring wide;
    if (path.empty() || !toWide(path, wide))
        return path;
    const std::wstring full = fullPath(wide);
    return full.empty() ? path : toUtf8(full.data(), full.size());
}

PathKind pathKind(const std::string& path)
{
    std::wstring wide;
    if (path.empty() || !toWide(path, wide))
        return PathKind::Missing;
    return kindFromAttributes(::GetFileAttributesW(wide.c_str()));
}

bool sameFile(const std::string& first, const std::string& second)
{
    // The volume's serial number and the file's index name a file or folder however the path is written;
    // backup semantics let a folder be opened, and no access is asked for, so no one's hold is in the way.
    const auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        std::wstring wide;
        if (path.empty() || !toWide(path, wide))
            return false;
        const HANDLE handle = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
        ::CloseHandle(handle);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION one {};
    BY_HANDLE_FILE_INFORMATION other {};
    return identity(first, one) && identity(second, other) && one.dwVolumeSerialNumber == other.dwVolumeSerialNumber
        && one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

std::optional<FileState> fileState(const std::string& path)
{
    std::wstring wide;
    if (path.empty() || !toWide(path, wide))
        return std::nullopt;
    const HANDLE handle = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (!known)
        return std::nullopt;
    return stateOf(info);
}

std::optional<std::string> landingPath(const std::string& path)
{
    std::wstring wide;
    if (path.empty() || !toWide(path, wide))
        return path;
    std::wstring full = fullPath(wide);
    if (full.empty())
        return path;
    // A symbolic link (or junction) that names an existing file: the file it leads to, as the system
    // names it ("\\?\C:\..." without its prefix). A link whose target is missing is written through by no
    // one: it stays as it is.
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const HANDLE handle = ::CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return ::GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? std::nullopt
                                                                   : std::optional(toUtf8(full.data(), full.size()));
        std::wstring target(32768, L'\0');
        const DWORD length = ::GetFinalPathNameByHandleW(
            handle, target.data(), static_cast<DWORD>(target.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        ::CloseHandle(handle);
        if (length > 0 && length < target.size()) {
            target.resize(length);
            if (target.rfind(L"\\\\?\\UNC\\", 0) == 0)
                target = L"\\\\" + target.substr(8);
            else if (target.rfind(L"\\\\?\\", 0) == 0)
                target = target.substr(4);
            full = target;
        }
    }
    return toUtf8(full.data(), full.size());
}

bool isReservedDeviceName(const std::string& path)
{
    // The system takes these names for its devices in every folder, whatever follows them after a dot and
    // whatever trailing dots and blanks they have: "nul.sql" and "COM1 ." are devices too.
    std::string name = fileNameOf(path);
    if (name.size() >= 2 && name[1] == ':')
        name = name.substr(2); // "C:nul", in the current folder of drive C
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.resize(dot);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    static constexpr const char* kDevices[] = { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    for (const char* device : kDevices) {
        if (equalsIgnoringAsciiCase(name, device))
            return true;
    }
    // COM1..COM9 and LPT1..LPT9, also with the superscript digits 1, 2 and 3 (in UTF-8).
    if (name.size() < 4
        || !(equalsIgnoringAsciiCase(name.substr(0, 3), "COM") || equalsIgnoringAsciiCase(name.substr(0, 3), "LPT")))
        return false;
    const std::string digit = name.substr(3);
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2"
        || digit == "\xC2\xB3";
}

std::size_t absolutePathLength(const std::string& path)
{
    std::wstring wide;
    if (!toWide(path, wide))
        return path.size();
    const std::wstring full = fullPath(wide);
    return full.empty() ? wide.size() : full.size();
}

std::size_t longestPath()
{
    // With long paths enabled for the system (and the program's manifest saying it is aware of them), the
    // file calls take paths of up to 32,767 characters; else MAX_PATH, its terminating NUL counted.
    using AreLongPathsEnabled = BOOLEAN(WINAPI*)();
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto enabled = ntdll != nullptr ? reinterpret_cast<AreLongPathsEnabled>(
                             reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlAreLongPathsEnabled")))
                                          : nullptr;
    return (enabled != nullptr && enabled() != 0) ? 32767 : MAX_PATH - 1;
}

bool markedReadOnly(const std::string& path)
{
    std::wstring wide;
    if (path.empty() || !toWide(path, wide))
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
        && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool createDirectory(const std::string& path)
{
    std::wstring wide;
    if (path.empty() || !toWide(path, wide))
        return false;
    return ::CreateDirectoryW(wide.c_str(), nullptr) != 0;
}

std::vector<DirectoryEntry> findIgnoringCase(const std::string& folder, const std::string& name)
{
    // Windows would match the name without regard to case by itself; the folder is listed all the same,
    // so the entries come back with their names as stored and the comparison is the same ASCII one as on
    // every other system (and no character of the name is taken for a wildcard).
    std::vector<DirectoryEntry> matches;
    std::wstring pattern;
    if (!toWide(joinPath(folder.empty() ? "." : folder, "*"), pattern))
        return matches;
    WIN32_FIND_DATAW entry {};
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return matches;
    do {
        const std::string entryName = toUtf8(entry.cFileName, std::wcslen(entry.cFileName));
        if (!entryName.empty() && equalsIgnoringAsciiCase(entryName, name))
            matches.push_back({ entryName, kindFromAttributes(entry.dwFileAttributes) });
    } while (::FindNextFileW(find, &entry) != 0);
    ::FindClose(find);
    return matches;
}

std::uint64_t processId()
{
    return static_cast<std::uint64_t>(::GetCurrentProcessId());
}

namespace {

// Set before the handler is installed and cleared after it is gone. The handler runs on a thread of its
// own, while the export goes on: the lock keeps it from using the handle of the unfinished script while
// that is being closed.
wchar_t* g_removeOnInterrupt = nullptr;
CRITICAL_SECTION g_liveLock;
INIT_ONCE g_liveLockMade = INIT_ONCE_STATIC_INIT;
// The file created new that is open now (a live export's temporary), and its path.
HANDLE g_liveFile = INVALID_HANDLE_VALUE;
std::wstring* g_livePath = nullptr;

BOOL CALLBACK makeLiveLock(PINIT_ONCE /*once*/, PVOID /*parameter*/, PVOID* /*context*/)
{
    ::InitializeCriticalSection(&g_liveLock);
    return TRUE;
}

CRITICAL_SECTION& liveLock()
{
    ::InitOnceExecuteOnce(&g_liveLockMade, makeLiveLock, nullptr, nullptr);
    return g_liveLock;
}

// The notice of setInterruptNotice, line breaks included; replaced only while no handler is installed.
char* g_interruptNotice = nullptr;

BOOL WINAPI removeOnConsoleEvent(DWORD event)
{
    ::EnterCriticalSection(&liveLock());
    if (const wchar_t* path = g_removeOnInterrupt) {
        // No one else may delete the open script, this process neither by its path: it is deleted through
        // its own handle, as the process ends and closes it. Once it is closed, by its path.
        FILE_DISPOSITION_INFO disposition {};
        disposition.DeleteFile = TRUE;
        if (g_liveFile == INVALID_HANDLE_VALUE || g_livePath == nullptr || *g_livePath != path
            || ::SetFileInformationByHandle(g_liveFile, FileDispositionInfo, &disposition, sizeof disposition) == 0)
            ::DeleteFileW(path);
    }
    ::LeaveCriticalSection(&liveLock());
    if (const char* notice = g_interruptNotice;
        notice != nullptr && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) {
        DWORD written = 0;
        ::WriteFile(
            ::GetStdHandle(STD_ERROR_HANDLE), notice, static_cast<DWORD>(std::strlen(notice)), &written, nullptr);
    }
    return FALSE; // the next handler, at last the system's, ends the process
}

} // namespace

void registerLiveFile(HANDLE file, const std::wstring& path)
{
    // Only the file an interrupt is to remove: another one created new meanwhile (a report written
    // beside the script) does not take its place.
    ::EnterCriticalSection(&liveLock());
    if (g_removeOnInterrupt != nullptr && path == g_removeOnInterrupt) {
        delete g_livePath;
        g_livePath = new std::wstring(path);
        g_liveFile = file;
    }
    ::LeaveCriticalSection(&liveLock());
}

bool closeFile(HANDLE file)
{
    ::EnterCriticalSection(&liveLock());
    if (file == g_liveFile) {
        g_liveFile = INVALID_HANDLE_VALUE;
        delete g_livePath;
        g_livePath = nullptr;
    }
    const bool closed = ::CloseHandle(file) != 0;
    ::LeaveCriticalSection(&liveLock());
    return closed;
}

void setInterruptNotice(const std::string& text, bool afterOpenLine)
{
    char* previous = g_interruptNotice;
    // The console's own lines end in CR LF.
    g_interruptNotice = text.empty() ? nullptr : _strdup(((afterOpenLine ? "\r\n" : "") + text + "\r\n").c_str());
    std::free(previous);
}

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path)
{
    std::wstring wide;
    if (!toWide(path, wide))
        return;
    ::EnterCriticalSection(&liveLock());
    g_removeOnInterrupt = _wcsdup(wide.c_str());
    ::LeaveCriticalSection(&liveLock());
    ::SetConsoleCtrlHandler(removeOnConsoleEvent, TRUE);
}

RemoveOnInterrupt::~RemoveOnInterrupt()
{
    ::SetConsoleCtrlHandler(removeOnConsoleEvent, FALSE);
    ::EnterCriticalSection(&liveLock());
    wchar_t* path = g_removeOnInterrupt;
    g_removeOnInterrupt = nullptr;
    ::LeaveCriticalSection(&liveLock());
    std::free(path);
}

bool removeUnlessLive(const std::string& path)
{
    // A live export's temporary is open without delete sharing: the system refuses to delete it.
    std::wstring wide;
    if (path.empty() || !toWide(path, wide))
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return false;
    return ::DeleteFileW(wide.c_str()) != 0;
}

void ignoreClosedPipes()
{
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::wstring pattern;
    if (!toWide(joinPath(folder.empty() ? "." : folder, "*"), pattern))
        return names;
    WIN32_FIND_DATAW entry {};
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = toUtf8(entry.cFileName, std::wcslen(entry.cFileName));
        if (!name.empty() && name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileW(find, &entry) != 0);
    ::FindClose(find);
    return names;
}

} // namespace kv::platform
