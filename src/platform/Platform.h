#pragma once
// Every operating-system call of the core lives behind this header: the executable's path, what a path is,
// creating a folder, finding a file without regard to letter case, and the files the core reads and writes.
// PlatformPosix.cpp and PlatformWindows.cpp are its two sides, PlatformCommon.cpp what both share (the
// path arithmetic and the rule for case twins); nothing else in the core includes a system header. Failures of file
// operations come back as the run-time library's input/output codes (2 "File not found", 5 "File access denied", 101
// "Disk full", ...), so that EInOutError can carry them unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
// The device that takes every byte written and keeps none.
inline constexpr char kNullDevice[] = "NUL";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr char kNullDevice[] = "/dev/null";
#endif

// Whether `c` separates folders on this system: '/', and on Windows also '\'.
constexpr bool isPathSeparator(char c)
{
    return c == '/' || c == kPathSeparator;
}

// Whether `c` separates folders in a path written for either system. Paths are split at both on every
// system: a path given with "/" on Windows, or one with "\" that a Windows user typed for a share mounted
// here, must still lose only its last part.
constexpr bool isAnySeparator(char c)
{
    return c == '/' || c == '\\';
}

// Joins a folder and a name with one separator between them (none is added after a separator of this
// system, nor to an empty folder).
std::string joinPath(const std::string& folder, const std::string& name);
// The last part of a path: "appres.db" of "data/appres.db" (and of "data\appres.db").
std::string fileNameOf(const std::string& path);
// The folder part of a path, up to and with its last separator (on Windows also a drive's colon:
// "C:appres.db" is in "C:"); "" for a path without one, which is the current folder.
std::string folderOf(const std::string& path);
// Whether the path ends in a separator of either system.
bool endsInSeparator(const std::string& path);

// The full path of the running executable as the system reports it; empty when it cannot be found.
std::string executablePath();
// The path made absolute against the current folder, its "." and ".." parts resolved as text (links are
// not followed; the path need not exist); the path unchanged when the current folder cannot be learnt.
std::string absolutePath(const std::string& path);

enum class PathKind { Missing, File, Directory, Other };

// What the path names now: nothing, a regular file, a folder, or something else (device, socket...).
PathKind pathKind(const std::string& path);

// Whether both paths name one existing file or folder (a link, another spelling or, on Windows, another case
// of the same name); false when either does not exist.
bool sameFile(const std::string& first, const std::string& second);

// What tells whether a file is still the one that was opened, as it was then: which file it is (its volume
// and its number on it), its size and the time it was last written (in the system's own units).
struct FileState {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::int64_t written = 0;
    bool operator==(const FileState&) const = default;
};

// The state of the file `path` names now (a link followed); nullopt when there is none or it cannot be
// learnt.
std::optional<FileState> fileState(const std::string& path);

// Where a file written at `path` lands: a symbolic link's target (followed to its end, also when the
// target does not exist yet), on Windows the full path as the system reads it (trailing dots and blanks
// dropped, "." and ".." resolved). The path as it is when it is no link. Nullopt when its links lead round
// in a circle or too deep.
std::optional<std::string> landingPath(const std::string& path);

// Whether the last part of `path` names one of the system's devices rather than a file (Windows: NUL,
// CON, PRN, AUX, COM1..COM9, LPT1..LPT9, CONIN$, CONOUT$, with any extension and trailing dots or
// blanks, in any case); never on POSIX, where a device has a path of its own.
bool isReservedDeviceName(const std::string& path);

// How long `path` is as the system measures it against longestPath(): the absolute path it stands for.
std::size_t absolutePathLength(const std::string& path);
// The longest path the system's file calls take, in the units absolutePathLength counts.
std::size_t longestPath();

// Whether the file at `path` is marked read-only: the read-only attribute on Windows; on POSIX no write
// permission for anyone. False when it does not exist.
bool markedReadOnly(const std::string& path);

// Creates one folder (its parent must exist). Returns true when it was created.
bool createDirectory(const std::string& path);

struct DirectoryEntry {
    std::string name;
    PathKind kind;
};

// The entries of the folder whose names equal `name` when ASCII letters are compared without regard to
// case (APPITEMS.DB and appitems.db match). Empty when the folder cannot be read or nothing matches.
std::vector<DirectoryEntry> findIgnoringCase(const std::string& folder, const std::string& name);

// The files (not folders or devices) in `folder` whose names equal `name` when ASCII letters are compared
// without regard to case, sorted by name (a folder listing's order is the file system's). More than one
// are case twins: callers refuse to choose between them, with caseTwinsMessage.
std::vector<std::string> findFiles(const std::string& folder, const std::string& name);
// The name of something other than a regular file (a folder, a device, a pipe, a link to one of them) that
// has `name` in `folder`, in some letter case: where a file is looked for, it is then "not a regular file"
// rather than missing. Nullopt when there is none.
std::optional<std::string> somethingElseNamed(const std::string& folder, const std::string& name);
// "<path> is not a regular file", for what somethingElseNamed found.
std::string notARegularFile(const std::string& path);
// "<folder>: appres.db and APPRES.DB differ only in letter case; keep one of them in the folder".
std::string caseTwinsMessage(const std::string& folder, const std::vector<std::string>& names);

// The identifier of the running process, for names of temporary files.
std::uint64_t processId();

// A file opened for reading at offsets. Not copyable; closes itself.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;

    // Opens the file for reading; returns 0 or an input/output code. On success size() holds its size.
    int open(const std::string& path);
    bool isOpen() const;
    std::uint64_t size() const { return m_size; }
    // The file's state when it was opened.
    const FileState& openedState() const { return m_opened; }
    // Whether the file was changed since it was opened (another size or time of last write), or its path
    // names another file now (it was replaced, moved or removed), or that cannot be learnt.
    bool changedSinceOpened() const;
    // The size the file has now, which another program may have changed since it was opened; -1 when it
    // cannot be learnt.
    std::int64_t currentSize() const;
    // Reads up to `count` bytes at `offset`; returns the number read (fewer only at the end of the file),
    // or -1 on a read error.
    std::int64_t readAt(std::uint64_t offset, void* buffer, std::size_t count) const;
    void close();

private:
    friend class FileView;

    // The state of the open file now; nullopt when it cannot be learnt.
    std::optional<FileState> state() const;

    std::intptr_t m_handle = -1;
    std::uint64_t m_size = 0;
    std::string m_path;
    FileState m_opened;
};

// A part of a file opened for reading, mapped into memory so that its bytes are read in place rather than
// copied. A page the system cannot give when it is read (another program cut the file short under the
// mapping, or the disk or the network failed) reads as zeros instead of stopping the process, and failed()
// then says so: whoever reads a view asks failed() before trusting what it read. Not copyable; unmaps itself.
// On Windows nothing is mapped (map gives false): there a file cannot be cut short or written anew while a
// view of it exists, and other programs may do that to a table while we read it by copying.
class FileView {
public:
    FileView() = default;
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    // Maps the `count` bytes of `file` from `offset` (any offset; count > 0, all within the size the file
    // had at open), in place of what was mapped before. False when they cannot be mapped: read them with
    // readAt.
    bool map(const InputFile& file, std::uint64_t offset, std::size_t count);
    void unmap();

    // Whether the view holds the `count` bytes from `offset` of the file.
    bool holds(std::uint64_t offset, std::size_t count) const
    {
        return m_data != nullptr && offset >= m_offset && count <= m_size && offset - m_offset <= m_size - count;
    }
    // The byte at `offset` of the file, which holds() says the view has.
    const std::uint8_t* at(std::uint64_t offset) const { return m_data + (offset - m_offset); }
    // Whether a page of this view, or of one mapped before by this object, could not be read.
    bool failed() const;

private:
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_offset = 0;
    std::size_t m_size = 0;
    // What was mapped (from a page or allocation boundary), and the guard that watches it.
    void* m_base = nullptr;
    std::size_t m_length = 0;
    int m_guard = -1;
    bool m_failedBefore = false;
};

// A file opened for writing. Every call returns 0 or an input/output code. Not copyable; a file still
// open at destruction is closed and its error ignored (the caller closes explicitly to learn of it).
class OutputFile {
public:
    enum class Mode {
        CreateOrTruncate, // a new empty file, or an existing one emptied
        // Fails when the file exists, so a temporary name is never shared; while the file is open, no other
        // process can take its lock (takeStaleFile) or, on Windows, delete it.
        CreateNew,
    };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creating while a file is open is a fault of the caller (InternalError).
    int create(const std::string& path, Mode mode);
    // Writes all `count` bytes or fails; a short write on a full disk is 101.
    int write(const char* data, std::size_t count);
    // Makes what was written durable and closes the file; a failure here (a full disk at the flush) is
    // reported like a failed write.
    int close();
    bool isOpen() const;

private:
    std::intptr_t m_handle = -1;
};

// Puts `from` in place of `to` in one step: an earlier `to` is replaced whole or not at all. Both must be
// in the same folder, which is synced afterwards so the rename survives a power loss. Returns 0 or an
// input/output code.
int replaceFile(const std::string& from, const std::string& to);

// 0 when replaceFile could put a file in place of `path` now, as far as another program's hold on it
// goes (Windows: a program holding it open without sharing; POSIX: always), or when it does not exist;
// else the input/output code replacing it would fail with.
int checkReplaceable(const std::string& path);

// Gives `to` the permission bits of the regular file `from` (POSIX; nothing to do on Windows, where both
// take the folder's rules). Nothing happens when `from` does not exist. Returns 0 or an input/output code.
int copyPermissions(const std::string& from, const std::string& to);

// Removes a file; returns 0 or an input/output code.
int removeFile(const std::string& path);

// Removes the regular file `path` when no process has it open as an OutputFile created new (the file a
// live export writes): on POSIX, when its lock can be taken; on Windows, when the system lets it be
// deleted. Returns whether it was removed.
bool removeUnlessLive(const std::string& path);

// While one lives, the file at `path` is removed when the process is ended from outside: by SIGINT,
// SIGTERM, SIGHUP or SIGPIPE on POSIX (a signal the process ignored stays ignored), by Ctrl-C, Ctrl-Break,
// the console's close, log-off or shut-down on Windows. The process then ends as it would have. On
// Windows, where no one else may delete the file while its OutputFile (created new) is open, it is deleted
// through that file's own handle. One at a time; not copyable.
class RemoveOnInterrupt {
public:
    explicit RemoveOnInterrupt(const std::string& path);
    ~RemoveOnInterrupt();
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
};

// From here on a write to a pipe or socket that its reader closed fails (POSIX: SIGPIPE is ignored, so a
// progress line into "| head -1" does not end the process); nothing to do on Windows.
void ignoreClosedPipes();

// The time now on this computer's clock and in its time zone, to the second, with the zone's offset from
// UTC: "2026-12-19 09:41:07 +01:00".
std::string localTimeText();

// The line written to standard error when Ctrl-C (SIGINT; on Windows Ctrl-C or Ctrl-Break) ends the
// process while a RemoveOnInterrupt lives, after the file is removed: what the interrupted work leaves.
// "" for none. A line break is written before it when `afterOpenLine` (a progress line is being rewritten
// in place) and after it always.
void setInterruptNotice(const std::string& text, bool afterOpenLine);

// The names of the entries of a folder ("" is the current one); empty when it cannot be read.
std::vector<std::string> folderEntries(const std::string& folder);

// The input/output code for a system error (errno here, GetLastError() on Windows), as every function
// above reports it.
int inOutCodeFromSystemError(int error);

} // namespace kv::platform
