#pragma once
// The export script open for writing: 8-bit bytes as the texts hold them (no conversion, no byte-order
// mark), written one whole line at a time, each line ended by carriage return and line feed, through one
// buffer. Every failed operation raises EInOutError right after it, carrying the platform layer's
// input/output code (101 "Disk full" for a full disk, 5 "File access denied", 3 "Invalid filename" ...).
// Since writing goes through the buffer, a failed write of the disk may surface at a later line or at
// the close: the file on disk is complete only once close() has returned. After a failed write the file
// takes no more bytes (a later line would leave a gap): every further writeLine and the close raise the
// same error again, so a damaged script is never closed as if it were whole.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

namespace platform {
class OutputFile;
}

class ScriptFile {
public:
    enum class Mode {
        CreateOrTruncate, // a new empty file, or an existing one emptied
        CreateNew, // fails when the file exists, so a temporary name is never shared
    };
    static constexpr std::size_t kBufferSize = std::size_t { 64 } * 1024;

    ScriptFile();
    // A file still open is closed, any error ignored (close() explicitly to learn of it).
    ~ScriptFile();
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    // Creates the file (CreateOrTruncate: empties an existing one; CreateNew: fails when it exists).
    // Throws EInOutError (e.g. 3 for a missing folder, 5 for a file that may not be written); a file still
    // open is a fault of the caller (InternalError).
    void create(const std::string& path, Mode mode = Mode::CreateOrTruncate);
    bool isOpen() const;
    const std::string& path() const { return m_path; }

    // Writes one line: the parts one after the other, then carriage return and line feed.
    // Throws EInOutError when the file is not open (103) or writing fails.
    void writeLine(std::string_view line) { writeLine({ line }); }
    void writeLine(std::initializer_list<std::string_view> parts);
    // Writes the start of a line whose rest follows with writeLine: for a record too large to be held
    // whole. Throws as writeLine does.
    void write(std::string_view part);

    // Writes out the buffer and closes the file. Throws EInOutError when either fails; the file is closed
    // even then.
    void close();
    // Closes the file without writing out the buffer, ignoring errors: for a script that is thrown away.
    void abandon();

    // Bytes given to writeLine so far (line ends included), whether or not they reached the disk.
    std::uint64_t bytesWritten() const { return m_bytesWritten; }

private:
    void append(std::string_view bytes);
    void flush();

    std::unique_ptr<platform::OutputFile> m_file;
    std::string m_path;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    std::uint64_t m_bytesWritten = 0;
    int m_failedCode = 0; // the input/output code of the write that failed, 0 while none has
};

} // namespace kv
