#include "export/ScriptFile.h"

#include "base/Assert.h"
#include "base/Exceptions.h"
#include "platform/Platform.h"

#include <cstring>

namespace kv {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kFileNotOpen = 103; // the run-time library's code for an operation on a closed file

} // namespace

ScriptFile::ScriptFile()
    : m_file(std::make_unique<platform::OutputFile>())
    , m_buffer(std::make_unique<char[]>(kBufferSize))
{
}

bool ScriptFile::isOpen() const
{
    return m_file->isOpen();
}

ScriptFile::~ScriptFile()
{
    abandon();
}

void ScriptFile::create(const std::string& path, Mode mode)
{
    KV_ASSERT(!m_file->isOpen(), "ScriptFile::create: " + m_path + " is still open");
    m_path = path;
    m_used = 0;
    m_bytesWritten = 0;
    m_failedCode = 0;
    const auto platformMode = mode == Mode::CreateNew ? platform::OutputFile::Mode::CreateNew
                                                      : platform::OutputFile::Mode::CreateOrTruncate;
    if (const int code = m_file->create(path, platformMode); code != 0)
        throw EInOutError(code);
}

void ScriptFile::writeLine(std::initializer_list<std::string_view> parts)
{
    if (!m_file->isOpen())
        throw EInOutError(kFileNotOpen);
    if (m_failedCode != 0)
        throw EInOutError(m_failedCode);
    for (const std::string_view part : parts)
        append(part);
    append(kLineEnd);
}

void ScriptFile::write(std::string_view part)
{
    if (!m_file->isOpen())
        throw EInOutError(kFileNotOpen);
    if (m_failedCode != 0)
        throw EInOutError(m_failedCode);
    append(part);
}

void ScriptFile::append(std::string_view bytes)
{
    m_bytesWritten += bytes.size();
    if (bytes.size() <= kBufferSize - m_used) {
        std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
        m_used += bytes.size();
        return;
    }
    flush();
    if (bytes.size() < kBufferSize) {
        std::memcpy(m_buffer.get(), bytes.data(), bytes.size());
        m_used = bytes.size();
        return;
    }
    // A part as large as the buffer (a graphic's literal) goes to the file directly.
    if (const int code = m_file->write(bytes.data(), bytes.size()); code != 0) {
        m_failedCode = code;
        throw EInOutError(code);
    }
}

void ScriptFile::flush()
{
    if (m_used == 0)
        return;
    const int code = m_file->write(m_buffer.get(), m_used);
    m_used = 0;
    if (code != 0) {
        m_failedCode = code;
        throw EInOutError(code);
    }
}

void ScriptFile::close()
{
    if (!m_file->isOpen())
        throw EInOutError(kFileNotOpen);
    int code = m_failedCode;
    if (code == 0 && m_used != 0) {
        code = m_file->write(m_buffer.get(), m_used);
        m_used = 0;
    }
    const int closeCode = m_file->close();
    if (code == 0)
        code = closeCode;
    m_failedCode = 0;
    if (code != 0)
        throw EInOutError(code);
}

void ScriptFile::abandon()
{
    m_used = 0;
    m_failedCode = 0;
    if (m_file->isOpen())
        static_cast<void>(m_file->close());
}

} // namespace kv
