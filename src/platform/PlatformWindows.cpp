// The Windows side of the platform layer.
//
// Paths are UTF-8 in the core's std::string and become UTF-16 at each call here; only the W functions of
// the system are used, so every file name Windows can hold can be named, whatever the ANSI code page.
// The executable's path comes back the same way, so what the core appends to it and hands back here
// round-trips unchanged.

#include "platform/Platform.h"

#include "base/Assert.h"
#include "base/Text.h"
#include "platform/PlatformWindowsText.h"

#include <algorithm>
#include <cstdlib>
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
        return 101;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return 5;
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
// own; the file is open with delete sharing, so it is removed once the ending process lets go of it.
wchar_t* g_removeOnInterrupt = nullptr;

BOOL WINAPI removeOnConsoleEvent(DWORD /*event*/)
{
    if (const wchar_t* path = g_removeOnInterrupt)
        ::DeleteFileW(path);
    return FALSE; // the next handler, at last the system's, ends the process
}

} // namespace

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path)
{
    std::wstring wide;
    if (!toWide(path, wide))
        return;
    g_removeOnInterrupt = _wcsdup(wide.c_str());
    ::SetConsoleCtrlHandler(removeOnConsoleEvent, TRUE);
}

RemoveOnInterrupt::~RemoveOnInterrupt()
{
    ::SetConsoleCtrlHandler(removeOnConsoleEvent, FALSE);
    wchar_t* path = g_removeOnInterrupt;
    g_removeOnInterrupt = nullptr;
    std::free(path);
}

bool processRunning(std::uint64_t id)
{
    if (id == 0 || id > std::numeric_limits<DWORD>::max())
        return false;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (process == nullptr)
        return ::GetLastError() != ERROR_INVALID_PARAMETER; // no such process; anything else: cannot tell
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) == 0 || code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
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
