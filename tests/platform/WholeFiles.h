#pragma once
// A whole file read or written through the platform layer alone, for the platform's own tests.

#include "platform/Platform.h"

#include <cstdint>
#include <string>

namespace kv::test {

// The file's bytes, or "<cannot open>" / "<cannot read>".
inline std::string readWhole(const std::string& path)
{
    platform::InputFile file;
    if (file.open(path) != 0)
        return "<cannot open>";
    std::string text(static_cast<std::size_t>(file.size()), '\0');
    if (file.readAt(0, text.data(), text.size()) != static_cast<std::int64_t>(text.size()))
        return "<cannot read>";
    return text;
}

// Creates the file with `text` in it and closes it; 0 or the first input/output code.
inline int writeWhole(const std::string& path, const std::string& text,
    platform::OutputFile::Mode mode = platform::OutputFile::Mode::CreateOrTruncate)
{
    platform::OutputFile file;
    if (const int code = file.create(path, mode))
        return code;
    if (const int code = file.write(text.data(), text.size()))
        return code;
    return file.close();
}

} // namespace kv::test
