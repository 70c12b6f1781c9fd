#pragma once
// The exceptions the system raises. Every failure is one of these, and its message says what and where,
// since the message is all that the user sees.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kv {

// Base of the system's exceptions: carries the message.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message)
        : std::runtime_error(message)
    {
    }
    std::string message() const { return what(); }
};

// Where in the source tables a failure is: the table file, the 1-based number of the record (0: none) and
// the field's name (empty: none).
struct DataPlace {
    std::string file;
    std::uint64_t record = 0;
    std::string field;
    // The failure is of the whole table (its files changed while it was read): no record is to be named,
    // not even the one in hand.
    bool wholeTable = false;
};

// "appres.db: record 3, field Datum": the parts that are known, "" when none is.
std::string placeText(const DataPlace& place);

// The data layer: a table that cannot be found, opened or read, or a value that is damaged. The reader's
// errors carry their place apart from their cause, so that a front end can show both without taking the
// message apart; the message is the place, ": " and the cause.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(const std::string& message)
        : Exception(message)
        , m_cause(message)
    {
    }
    // `ioCode`: the input/output code of a file that could not be opened, so that a front end can tell
    // a file held by another program (32) from a damaged one.
    EDatabaseError(DataPlace place, const std::string& cause, int ioCode = 0);
    const DataPlace& place() const { return m_place; }
    // The message without its place.
    const std::string& cause() const { return m_cause; }
    int ioCode() const { return m_ioCode; }

private:
    DataPlace m_place;
    std::string m_cause;
    int m_ioCode = 0;
};

// A value that cannot be converted, such as a date text that the date parse cannot read.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The input/output codes the program tells apart: the run-time library's numbers, which are Windows' own
// but for the full disk, and which the messages and the window's advice go by.
namespace iocode {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kWriteProtected = 19;
inline constexpr int kHeldOpen = 32; // a sharing violation: another program holds the file open
inline constexpr int kLocked = 33; // a lock violation: another program has locked a part of the file
inline constexpr int kDiskFull = 101;
} // namespace iocode

// A failed operation on a text file: carries the run-time library's error code; the message comes from
// the code table (messageForCode).
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int code() const { return m_code; }

    // "Disk full" for 101 and the other texts of the table; "I/O error <code>" for codes it lacks.
    static std::string messageForCode(int code);
    // What the code means for a file the user can do something about, in words: "another program holds
    // the file open" for 32; the library's text for a code without words of its own ("I/O error 1117").
    static std::string explained(int code);

private:
    int m_code;
};

} // namespace kv
