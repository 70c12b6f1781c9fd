#pragma once
// The exceptions the system raises. Every failure is one of these, and its message says what and where,
// since the message is all that the user sees.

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

// The data layer: a table that cannot be found, opened or read, or a value that is damaged.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A value that cannot be converted, such as a date text that the date parse cannot read.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A failed operation on a text file: carries the run-time library's error code; the message comes from
// the code table (messageForCode).
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int code() const { return m_code; }

    // "Disk full" for 101 and the other texts of the table; "I/O error <code>" for codes it lacks.
    static std::string messageForCode(int code);

private:
    int m_code;
};

} // namespace kv
