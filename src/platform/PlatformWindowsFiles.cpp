// The Windows side of the platform layer: the files the core reads and writes.

#include "platform/Platform.h"

#include "base/Assert.h"
#include "base/Exceptions.h"
#include "platform/PlatformWindowsText.h"

#include <algorithm>

namespace kv::platform {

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
        return iocode::kAccessDenied;
    }
    m_handle = fromHandle(file);
    m_size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    m_path = path;
    m_opened = stateOf(info);
    return 0;
}

std::optional<FileState> InputFile::state() const
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (m_handle == kNoHandle || ::GetFileInformationByHandle(asHandle(m_handle), &info) == 0)
        return std::nullopt;
    return stateOf(info);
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

std::int64_t InputFile::currentSize() const
{
    LARGE_INTEGER size {};
    if (m_handle == kNoHandle || ::GetFileSizeEx(asHandle(m_handle), &size) == 0)
        return -1;
    return static_cast<std::int64_t>(size.QuadPart);
}

void InputFile::close()
{
    if (m_handle != kNoHandle)
        ::CloseHandle(asHandle(m_handle));
    m_handle = kNoHandle;
    m_size = 0;
    m_path.clear();
    m_opened = {};
}

// FileView: nothing is mapped on Windows. While a view of a file exists, the system refuses to cut the file
// short or to write it anew from its start, which other programs (and our own users) may do to a table
// while it is read by copying; so it is read by copying here.

FileView::~FileView()
{
    unmap();
}

bool FileView::map(const InputFile& /*file*/, std::uint64_t /*offset*/, std::size_t /*count*/)
{
    return false;
}

bool FileView::failed() const
{
    return m_failedBefore;
}

void FileView::unmap()
{
}

// OutputFile

OutputFile::~OutputFile()
{
    if (m_handle != kNoHandle)
        closeFile(asHandle(m_handle));
}

int OutputFile::create(const std::string& path, Mode mode)
{
    KV_ASSERT(m_handle == kNoHandle, "OutputFile::create called on an open file");
    std::wstring wide;
    if (path.empty() || !toWide(path, wide))
        return kInvalidNameCode;
    // Others may read the file while it is written, never write or delete it: so no other export takes a
    // live temporary for a stale one. An interrupted run deletes its own through this handle, which may
    // delete (RemoveOnInterrupt); a reader of it must therefore let it be deleted (FILE_SHARE_DELETE).
    const bool isNew = mode == Mode::CreateNew;
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE | (isNew ? DELETE : 0), FILE_SHARE_READ, nullptr,
        isNew ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastInOutCode();
    m_handle = fromHandle(file);
    if (isNew)
        registerLiveFile(file, wide);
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
            return iocode::kDiskFull; // the run-time library's reading of a short write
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
    if (!closeFile(file) && result == 0)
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
