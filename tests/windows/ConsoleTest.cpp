// kelvatrope.exe and the console under Wine: started in a console of its own (as by a double-click in
// Explorer), it shows its letters through the console's UTF-16 calls and waits for a key before that
// console closes; its output redirected to a pipe stays UTF-8. The screen is read back through the
// console's own buffer, and the key pressed by writing it into the console's input.

#include "Mainmenu.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace kv::test::window;

// kelvatrope.exe started with `arguments` in a new console of its own.
class ConsoleRun {
public:
    explicit ConsoleRun(const std::wstring& arguments)
    {
        const std::wstring program = kv::win32::screenText(KV_CLI_EXE);
        std::wstring commandLine = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW startup {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        m_started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        nullptr, nullptr, &startup, &m_process)
            != FALSE;
    }
    ~ConsoleRun()
    {
        if (!m_started)
            return;
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_process.hProcess, 99);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;

    bool started() const { return m_started; }

    // What its console shows once it shows `expected` (within a wait), the lines joined by "\n".
    std::wstring screenOnceItShows(const std::wstring& expected)
    {
        // Not attached before the program has looked at its console: attached, this process would be in
        // the console's list, and the program would take it for a command prompt's.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::wstring screen;
        waitFor(
            [&] {
                screen = readScreen();
                return screen.find(expected) != std::wstring::npos;
            },
            30);
        return screen;
    }
    // Presses a key on its console; its exit code once it has ended.
    DWORD pressKeyAndWait()
    {
        if (attach()) {
            HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                nullptr, OPEN_EXISTING, 0, nullptr);
            INPUT_RECORD key[2] {};
            for (int i = 0; i < 2; ++i) {
                key[i].EventType = KEY_EVENT;
                key[i].Event.KeyEvent = { i == 0, 1, VK_SPACE, 0, { L' ' }, 0 };
            }
            DWORD written = 0;
            WriteConsoleInputW(input, key, 2, &written);
            CloseHandle(input);
            FreeConsole();
        }
        WaitForSingleObject(m_process.hProcess, 30000);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

private:
    bool attach()
    {
        FreeConsole();
        return AttachConsole(m_process.dwProcessId) != FALSE;
    }
    std::wstring readScreen()
    {
        if (!attach())
            return {};
        HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
            nullptr, OPEN_EXISTING, 0, nullptr);
        CONSOLE_SCREEN_BUFFER_INFO info {};
        GetConsoleScreenBufferInfo(output, &info);
        std::wstring screen;
        for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
            std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
            DWORD read = 0;
            ReadConsoleOutputCharacterW(output, line.data(), static_cast<DWORD>(line.size()), { 0, row }, &read);
            line.resize(read);
            while (!line.empty() && line.back() == L' ')
                line.pop_back();
            screen += line + L"\n";
        }
        CloseHandle(output);
        FreeConsole();
        return screen;
    }

    PROCESS_INFORMATION m_process {};
    bool m_started = false;
};

// Started with nothing to do, as a double-click starts it: what it is, and a key closes it.
TEST(Console, ADoubleClickSaysWhatTheProgramIsAndWaitsForAKey)
{
    ConsoleRun run(L"");
    ASSERT_TRUE(run.started());
    const std::wstring screen = run.screenOnceItShows(L"Press any key");
    EXPECT_NE(screen.find(L"command-line program of Kelvatrope Convert Data V4 to V5"), std::wstring::npos) << screen;
    EXPECT_NE(screen.find(L"kelvatrope --help"), std::wstring::npos) << screen;
    EXPECT_EQ(run.pressKeyAndWait(), 2U);
}

// Letters beyond ASCII reach the console as themselves ("José", not "JosÃ©" in its code page), and the
// console waits for a key once the command has ended.
TEST(Console, LettersBeyondAsciiShowAsThemselves)
{
    const std::wstring folder = L"Z:\\no such folder\\Jos\u00e9 \u041a\u0435\u043b\u044c\u0432";
    ConsoleRun run(L"export --source \"" + folder + L"\" --output \"Z:\\no such folder\\out.sql\"");
    ASSERT_TRUE(run.started());
    const std::wstring screen = run.screenOnceItShows(L"Press any key");
    EXPECT_NE(screen.find(L"Jos\u00e9 \u041a\u0435\u043b\u044c\u0432"), std::wstring::npos);
    EXPECT_EQ(screen.find(L"Jos\u00c3"), std::wstring::npos);
    EXPECT_EQ(run.pressKeyAndWait(), 1U);
}

// Redirected, the output is the UTF-8 bytes, as a file or another program expects them.
TEST(Console, RedirectedOutputStaysUtf8)
{
    SECURITY_ATTRIBUTES inherit { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    const std::wstring program = kv::win32::screenText(KV_CLI_EXE);
    std::wstring commandLine = L"\"" + program + L"\" export --source \"Z:\\no such folder\\Jos\u00e9\" --output x.sql";
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION process {};
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
        nullptr, &startup, &process));
    CloseHandle(write);
    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        output.append(buffer, got);
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read);
    EXPECT_EQ(code, 1U);
    EXPECT_NE(output.find("Jos\xc3\xa9"), std::string::npos) << output;
}

} // namespace
