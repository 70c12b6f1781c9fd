#include "cli/WindowsConsole.h"

#include <windows.h>

#include <shellapi.h>

#include <iostream>
#include <streambuf>
#include <utility>

namespace kv::cli {

namespace {

std::string utf8(const wchar_t* text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(length - 1));
    return bytes;
}

// A stream's bytes, UTF-8, written to a console as UTF-16. A character whose bytes are split between two
// writes waits for the rest; bytes that are no UTF-8 show as the replacement character.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console)
        : m_console(console)
    {
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        m_pending.push_back(traits_type::to_char_type(c));
        if (m_pending.size() >= 4096 || traits_type::to_char_type(c) == '\n')
            return sync() == 0 ? c : traits_type::eof();
        return c;
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        m_pending.append(bytes, static_cast<std::size_t>(count));
        return sync() == 0 ? count : 0;
    }
    int sync() override
    {
        const std::size_t whole = wholeCharacters();
        if (whole == 0)
            return 0;
        const int length = MultiByteToWideChar(CP_UTF8, 0, m_pending.data(), static_cast<int>(whole), nullptr, 0);
        std::wstring text(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, m_pending.data(), static_cast<int>(whole), text.data(), length);
        m_pending.erase(0, whole);
        DWORD written = 0;
        for (std::size_t done = 0; done < text.size(); done += written) {
            if (!WriteConsoleW(m_console, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr)
                || written == 0)
                return -1;
        }
        return 0;
    }

private:
    // The bytes of m_pending up to the last character that has all its bytes.
    std::size_t wholeCharacters() const
    {
        const std::size_t size = m_pending.size();
        // A lead byte within the last three bytes whose sequence is not complete yet.
        for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
            const auto byte = static_cast<unsigned char>(m_pending[size - back]);
            if ((byte & 0xC0) == 0x80)
                continue; // a continuation byte
            const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return needed > back ? size - back : size;
        }
        return size;
    }

    HANDLE m_console;
    std::string m_pending;
};

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != FALSE;
}

} // namespace

std::vector<std::string> commandLineArguments()
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; words && i < count; ++i)
        arguments.push_back(utf8(words[i]));
    LocalFree(static_cast<HLOCAL>(words));
    return arguments;
}

void writeToConsoleAsUtf16()
{
    // Never destroyed: the streams write through them until their last flush, after every static object of
    // this program is gone.
    for (const auto& [stream, handle] :
        { std::pair { &std::cout, STD_OUTPUT_HANDLE }, { &std::cerr, STD_ERROR_HANDLE } }) {
        HANDLE console = GetStdHandle(handle);
        if (isConsole(console))
            stream->rdbuf(new ConsoleBuffer(console));
    }
}

bool consoleClosesAtExit()
{
    // A command prompt shares its console with the programs it starts; a console made for this process
    // alone lists only it.
    DWORD processes[2] = {};
    return isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) && GetConsoleProcessList(processes, 2) == 1;
}

void waitForKey(const std::string& text)
{
    std::cout << text << std::flush;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    FlushConsoleInputBuffer(input);
    INPUT_RECORD record {};
    DWORD read = 0;
    while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
            break;
    }
}

} // namespace kv::cli
