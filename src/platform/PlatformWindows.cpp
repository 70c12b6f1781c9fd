// The Windows side of the platform layer.
//
// Paths are UTF-8 in the core's std::string and become UTF-16 at each call here; only the W functions of
// the system are used, so every file name Windows can hold can be named, whatever the ANSI code page.
// The executable's path comes back the same way, so what the core appends to it and hands back here
// round-trips unchanged.

#include "platform/Platform.h"

#include "base/Assert.h"
#include "base/Text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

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

int lastInOutCode()
{
    return inOutCodeFromSystemError(static_cast<int>(::GetLastError()));
}

// A text that is not valid UTF-8 cannot name a file: "Invalid filename".
constexpr int kInvalidNameCode = 3;

bool toWide(const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    const int length = static_cast<int>(text.size());
    const int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(needed));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), needed) == needed;
}

std::string toUtf8(const wchar_t* wide, std::size_t count)
{
    if (count == 0 || count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int length = static_cast<int>(count);
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string text(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), needed, nullptr, nullptr);
    return text;
}

HANDLE asHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t fromHandle(HANDLE handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

// The header's "no file" value, -1, is INVALID_HANDLE_VALUE.
constexpr std::intptr_t kNoHandle = -1;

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

// InputFile

int InputFile::open(const std::string& path)
{
    close();
    std::wstring wide;
    if (path.empty() || !toWide(path, wide))
        return kInvalidNameCode;
    // Others may go on reading and writing the table while we read it, as the database engine allowed.
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastInOutCode();
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType(file) != FILE_TYPE_DISK || ::GetFileInformationByHandle(file, &info) == 0
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(file);
        return 5;
    }
    m_handle = fromHandle(file);
    m_size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return 0;
}

bool InputFile::isOpen() const
{
    return m_handle != kNoHandle;
}

std::int64_t InputFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    if (m_handle == kNoHandle)
        return -1;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // Each read names its own offset, so reads never depend on a shared file position.
        const std::uint64_t at = offset + done;
        OVERLAPPED position {};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (::ReadFile(asHandle(m_handle), out + done, chunk, &got, &position) == 0) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

void InputFile::close()
{
    if (m_handle != kNoHandle)
        ::CloseHandle(asHandle(m_handle));
    m_handle = kNoHandle;
    m_size = 0;
}

// OutputFile

OutputFile::~OutputFile()
{
    if (m_handle != kNoHandle)
        ::CloseHandle(asHandle(m_handle));
}

int OutputFile::create(const std::string& path, Mode mode)
{
    KV_ASSERT(m_handle == kNoHandle, "OutputFile::create called on an open file");
    std::wstring wide;
    if (path.empty() || !toWide(path, wide))
        return kInvalidNameCode;
    // Others may read the file while it is written, never write it. Delete sharing lets an interrupted run
    // remove its unfinished script while the file is still open (RemoveOnInterrupt).
    const DWORD disposition = (mode == Mode::CreateNew) ? CREATE_NEW : CREATE_ALWAYS;
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastInOutCode();
    m_handle = fromHandle(file);
    return 0;
}

int OutputFile::write(const char* data, std::size_t count)
{
    if (m_handle == kNoHandle)
        return 103; // the library's "file not open"
    std::size_t done = 0;
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD wrote = 0;
        if (::WriteFile(asHandle(m_handle), data + done, chunk, &wrote, nullptr) == 0)
            return lastInOutCode();
        if (wrote == 0)
            return 101; // the run-time library's reading of a short write
        done += wrote;
    }
    return 0;
}

int OutputFile::close()
{
    if (m_handle == kNoHandle)
        return 103;
    const HANDLE file = asHandle(m_handle);
    m_handle = kNoHandle;
    int result = 0;
    // A file that cannot be flushed (a console, the NUL device) reports ERROR_INVALID_HANDLE or
    // ERROR_INVALID_FUNCTION: nothing was lost there.
    if (::FlushFileBuffers(file) == 0) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_INVALID_HANDLE && error != ERROR_INVALID_FUNCTION)
            result = inOutCodeFromSystemError(static_cast<int>(error));
    }
    if (::CloseHandle(file) == 0 && result == 0)
        result = lastInOutCode();
    return result;
}

bool OutputFile::isOpen() const
{
    return m_handle != kNoHandle;
}

int replaceFile(const std::string& from, const std::string& to)
{
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!toWide(from, wideFrom) || !toWide(to, wideTo))
        return kInvalidNameCode;
    // One rename within the folder: an earlier `to` is replaced whole, or, when another program holds it
    // open (access denied or a sharing violation), left exactly as it was.
    if (::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
        return lastInOutCode();
    return 0;
}

int checkReplaceable(const std::string& path)
{
    std::wstring wide;
    if (!toWide(path, wide))
        return kInvalidNameCode;
    // Asking for the right to delete, sharing everything, fails exactly when another program holds the
    // file open in a way that forbids replacing it (or the file may not be removed at all).
    const HANDLE file = ::CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : inOutCodeFromSystemError(static_cast<int>(error));
    }
    ::CloseHandle(file);
    return 0;
}

int copyPermissions(const std::string& /*from*/, const std::string& /*to*/)
{
    // A file made in a folder takes the folder's inherited access rules, as the earlier script did.
    return 0;
}

int removeFile(const std::string& path)
{
    std::wstring wide;
    if (!toWide(path, wide))
        return kInvalidNameCode;
    if (::DeleteFileW(wide.c_str()) == 0)
        return lastInOutCode();
    return 0;
}

} // namespace kv::platform
