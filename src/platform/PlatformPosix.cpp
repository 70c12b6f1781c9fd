// The POSIX side of the platform layer.

#include "platform/Platform.h"

#include "base/Assert.h"
#include "base/Exceptions.h"
#include "base/Text.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kv::platform {

// System errors become the codes a Windows run-time library reports for the same failure, so a message
// reads the same on both systems: the Windows error code where one exists (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 19 write-protected, 32 sharing violation), and the
// library's own 101 for a disk that is full (ENOSPC, EDQUOT and EFBIG: the write could not complete).
// An errno without a counterpart is passed on as it is and shows as "I/O error <errno>".
int inOutCodeFromSystemError(int error)
{
    switch (error) {
    case ENOENT:
        return iocode::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return iocode::kPathNotFound;
    case EMFILE:
    case ENFILE:
        return iocode::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
        return iocode::kAccessDenied;
    case EROFS:
        return iocode::kWriteProtected;
    case ETXTBSY:
    case EBUSY:
        return iocode::kHeldOpen;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return iocode::kDiskFull;
    default:
        return error;
    }
}

std::string executablePath()
{
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0)
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

std::string absolutePath(const std::string& path)
{
    std::string full = path;
    if (path.empty() || path[0] != '/') {
        std::string current(PATH_MAX, '\0');
        if (::getcwd(current.data(), current.size()) == nullptr)
            return path;
        current.resize(std::strlen(current.c_str()));
        full = joinPath(current, path);
    }
    // "." and ".." resolved part by part; a separator at the end is kept (a folder's name ends in one).
    std::vector<std::string> parts;
    std::size_t start = 1;
    for (std::size_t end = full.find('/', start);; end = full.find('/', start)) {
        const std::string part = full.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    if (result.empty())
        result = "/";
    else if (endsInSeparator(full) || full.ends_with("/.") || full.ends_with("/.."))
        result += "/";
    return result;
}

PathKind pathKind(const std::string& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    if (S_ISREG(info.st_mode))
        return PathKind::File;
    if (S_ISDIR(info.st_mode))
        return PathKind::Directory;
    return PathKind::Other;
}

bool sameFile(const std::string& first, const std::string& second)
{
    struct stat one { };
    struct stat other { };
    return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev
        && one.st_ino == other.st_ino;
}

namespace {

FileState stateOf(const struct stat& info)
{
    FileState state;
    state.volume = static_cast<std::uint64_t>(info.st_dev);
    state.index = static_cast<std::uint64_t>(info.st_ino);
    state.size = static_cast<std::uint64_t>(info.st_size);
    state.written = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return state;
}

// The links a path may pass through before it is taken for a circle, as the kernel counts them (ELOOP).
constexpr int kMostLinks = 40;

} // namespace

std::optional<FileState> fileState(const std::string& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return stateOf(info);
}

std::optional<std::string> landingPath(const std::string& path)
{
    // Followed one link at a time rather than with realpath, which gives nothing for a link whose target
    // does not exist yet (the script written anew where a link points).
    std::string at = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat info { };
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return at;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
        if (length <= 0)
            return at;
        target.resize(static_cast<std::size_t>(length));
        if (target.front() != '/')
            target.insert(0, folderOf(at)); // relative to the link's folder
        at = std::move(target);
    }
    return std::nullopt;
}

bool isReservedDeviceName(const std::string& /*path*/)
{
    return false;
}

std::size_t absolutePathLength(const std::string& path)
{
    // The kernel measures the path it is given: an absolute one as it stands, a relative one from the
    // current folder (which it walks by itself, so only the relative part counts against the limit).
    return path.size();
}

std::size_t longestPath()
{
    return PATH_MAX - 1; // PATH_MAX counts the terminating NUL
}

bool markedReadOnly(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

bool createDirectory(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0;
}

std::vector<DirectoryEntry> findIgnoringCase(const std::string& folder, const std::string& name)
{
    std::vector<DirectoryEntry> matches;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return matches;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (equalsIgnoringAsciiCase(entryName, name))
            matches.push_back({ entryName, pathKind(joinPath(folder, entryName)) });
    }
    ::closedir(dir);
    return matches;
}

std::uint64_t processId()
{
    return static_cast<std::uint64_t>(::getpid());
}

// InputFile

int InputFile::open(const std::string& path)
{
    close();
    // Without blocking: a FIFO or a device put in the table's place after the folder was listed would
    // otherwise wait for a writer forever. Only a regular file is read, and on one the flag changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return inOutCodeFromSystemError(errno);
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return inOutCodeFromSystemError(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return iocode::kAccessDenied;
    }
    m_handle = fd;
    m_size = static_cast<std::uint64_t>(info.st_size);
    m_path = path;
    m_opened = stateOf(info);
    return 0;
}

std::optional<FileState> InputFile::state() const
{
    struct stat info { };
    if (m_handle < 0 || ::fstat(static_cast<int>(m_handle), &info) != 0)
        return std::nullopt;
    return stateOf(info);
}

bool InputFile::isOpen() const
{
    return m_handle >= 0;
}

std::int64_t InputFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    if (m_handle < 0)
        return -1;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got
            = ::pread(static_cast<int>(m_handle), out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t InputFile::currentSize() const
{
    struct stat info { };
    if (m_handle < 0 || ::fstat(static_cast<int>(m_handle), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

void InputFile::close()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
    m_handle = -1;
    m_size = 0;
    m_path.clear();
    m_opened = {};
}

// OutputFile

OutputFile::~OutputFile()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

int OutputFile::create(const std::string& path, Mode mode)
{
    KV_ASSERT(m_handle < 0, "OutputFile::create called on an open file");
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= (mode == Mode::CreateNew) ? O_EXCL : O_TRUNC;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        const int error = errno;
        // Creating a file fails with ENOENT only when its folder is missing: Windows says "path not found".
        return error == ENOENT ? 3 : inOutCodeFromSystemError(error);
    }
    // A new file is a live export's temporary: its lock, held until the file is closed or the process
    // ends, tells every other export (in another container too, where its process id means nothing) that
    // it is not stale. Another export may have taken the file for stale and removed it in the moment before
    // the lock was taken: then the path names no longer this file, and a new one is made.
    if (mode == Mode::CreateNew) {
        // The one who holds it so early can only be that export, about to remove it: a short wait.
        bool locked = false;
        for (int tries = 0; tries < 100 && !locked; ++tries) {
            locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (!locked)
                ::usleep(10'000);
        }
        struct stat opened { };
        struct stat named { };
        if (!locked || ::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0 || opened.st_dev != named.st_dev
            || opened.st_ino != named.st_ino) {
            ::close(fd);
            if (!locked)
                return iocode::kHeldOpen;
            return create(path, mode);
        }
    }
    m_handle = fd;
    return 0;
}

int OutputFile::write(const char* data, std::size_t count)
{
    if (m_handle < 0)
        return 103; // the library's "file not open"
    std::size_t done = 0;
    while (done < count) {
        const ssize_t wrote = ::write(static_cast<int>(m_handle), data + done, count - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return inOutCodeFromSystemError(errno);
        }
        if (wrote == 0)
            return iocode::kDiskFull;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

int OutputFile::close()
{
    if (m_handle < 0)
        return 103;
    const int fd = static_cast<int>(m_handle);
    m_handle = -1;
    int result = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        result = inOutCodeFromSystemError(errno); // EINVAL/EROFS: a device such as /dev/null that cannot sync
    if (::close(fd) != 0 && result == 0)
        result = inOutCodeFromSystemError(errno);
    return result;
}

bool OutputFile::isOpen() const
{
    return m_handle >= 0;
}

int replaceFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return inOutCodeFromSystemError(errno);
    // The rename lives in the folder: syncing the folder makes it survive a power loss. The new script is
    // in place already, so a folder that cannot be synced (some file systems refuse) is not a failure.
    const std::string folder = folderOf(to);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        static_cast<void>(::fsync(fd));
        ::close(fd);
    }
    return 0;
}

namespace {

constexpr std::array<int, 4> kInterrupts = { SIGINT, SIGTERM, SIGHUP, SIGPIPE };
// Set before the handlers are installed and cleared after they are gone, so the handler reads a whole path.
char* g_removeOnInterrupt = nullptr;
std::array<struct sigaction, kInterrupts.size()> g_previous {};
std::array<bool, kInterrupts.size()> g_installed {};

// The notice of setInterruptNotice, line breaks included; replaced only while no handler is installed.
char* g_interruptNotice = nullptr;

extern "C" void removeAndEnd(int signal)
{
    // Only calls that are safe in a signal handler. SA_RESETHAND has put the default action back, so
    // the signal raised again ends the process as soon as this handler returns.
    if (char* path = g_removeOnInterrupt)
        ::unlink(path);
    if (const char* notice = g_interruptNotice; notice != nullptr && signal == SIGINT)
        static_cast<void>(::write(STDERR_FILENO, notice, std::strlen(notice)));
    ::raise(signal);
}

} // namespace

void setInterruptNotice(const std::string& text, bool afterOpenLine)
{
    char* previous = g_interruptNotice;
    g_interruptNotice = text.empty() ? nullptr : ::strdup(((afterOpenLine ? "\n" : "") + text + "\n").c_str());
    std::free(previous);
}

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path)
{
    g_removeOnInterrupt = ::strdup(path.c_str());
    struct sigaction action { };
    action.sa_handler = removeAndEnd;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    ::sigfillset(&action.sa_mask);
    for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
        g_installed[i] = false;
        if (::sigaction(kInterrupts[i], nullptr, &g_previous[i]) != 0 || g_previous[i].sa_handler == SIG_IGN)
            continue; // nohup, or a parent that ignores SIGPIPE: the process is not ended by it
        g_installed[i] = ::sigaction(kInterrupts[i], &action, nullptr) == 0;
    }
}

RemoveOnInterrupt::~RemoveOnInterrupt()
{
    for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
        if (g_installed[i])
            ::sigaction(kInterrupts[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
    char* path = g_removeOnInterrupt;
    g_removeOnInterrupt = nullptr;
    std::free(path);
}

bool removeUnlessLive(const std::string& path)
{
    // Opened for writing where it can be: an exclusive lock over NFS needs it.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info { };
    bool removed = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

void ignoreClosedPipes()
{
    ::signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

int checkReplaceable(const std::string& /*path*/)
{
    // A rename replaces a file whoever holds it open.
    return 0;
}

int copyPermissions(const std::string& from, const std::string& to)
{
    struct stat info { };
    if (::stat(from.c_str(), &info) != 0)
        return errno == ENOENT ? 0 : inOutCodeFromSystemError(errno);
    if (!S_ISREG(info.st_mode))
        return 0;
    if (::chmod(to.c_str(), info.st_mode & 07777) != 0)
        return inOutCodeFromSystemError(errno);
    return 0;
}

int removeFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        return inOutCodeFromSystemError(errno);
    return 0;
}

} // namespace kv::platform
