#include "base/Exceptions.h"

#include "base/Text.h"

#include <array>
#include <string_view>
#include <utility>

namespace kv {

namespace {

struct InOutMessage {
    int code;
    std::string_view text;
};

// The run-time library's texts for its input/output error codes.
constexpr std::array<InOutMessage, 7> kInOutMessages { {
    { 2, "File not found" },
    { 3, "Invalid filename" },
    { 4, "Too many open files" },
    { 5, "File access denied" },
    { 100, "Read beyond end of file" },
    { 101, "Disk full" },
    { 106, "Invalid numeric input" },
} };

// The words of a code, for the codes that a user meets with files ("" for the others).
std::string_view codeInWords(int code)
{
    switch (code) {
    case iocode::kFileNotFound:
        return "the file does not exist";
    case iocode::kPathNotFound:
        return "the folder does not exist or the name is not valid";
    case iocode::kTooManyOpenFiles:
        return "too many files are open";
    case iocode::kAccessDenied:
        return "access is denied";
    case iocode::kWriteProtected:
        return "the disk is write-protected";
    case iocode::kHeldOpen:
        return "another program holds the file open";
    case iocode::kLocked:
        return "another program has locked a part of the file";
    case iocode::kDiskFull:
        return "the disk is full";
    default:
        return {};
    }
}

} // namespace

std::string placeText(const DataPlace& place)
{
    // Names of files and fields are the user's: shown so that none can break the line of the message.
    std::string text = shownName(place.file);
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (place.record != 0)
        text += (text.empty() ? "record " : ": record ") + std::to_string(place.record);
    if (!place.field.empty())
        add("field " + shownName(place.field));
    return text;
}

EDatabaseError::EDatabaseError(DataPlace place, const std::string& cause, int ioCode)
    : Exception(placeText(place).empty() ? cause : placeText(place) + ": " + cause)
    , m_place(std::move(place))
    , m_cause(cause)
    , m_ioCode(ioCode)
{
}

EInOutError::EInOutError(int code)
    : Exception(messageForCode(code))
    , m_code(code)
{
}

std::string EInOutError::messageForCode(int code)
{
    for (const auto& entry : kInOutMessages) {
        if (entry.code == code)
            return std::string(entry.text);
    }
    return "I/O error " + std::to_string(code);
}

std::string EInOutError::explained(int code)
{
    // The words alone: "access is denied (File access denied)" would say its cause twice.
    const std::string_view words = codeInWords(code);
    return words.empty() ? messageForCode(code) : std::string(words);
}

} // namespace kv
