#pragma once
// What the native window's tests use to look at it: the Win32 API's view of a window, screenshots, a
// watcher of the program's message boxes on a thread of its own, folders standing in for the program's,
// the window's message loop as the program runs it, and the program itself started as a user starts it.

#include "Form.h"
#include "Mainmenu.h"
#include "support/ExportRunSupport.h"

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kv::test::window {

using kv::form::Id;
using kv::win32::TMain;
namespace fs = std::filesystem;

inline const std::string kFixtures = KV_FIXTURES_DIR;
inline const std::wstring kTitle = L"Kelvatrope Convert Data V4 to V5";

// Whether the shared fixtures hold the export folder `set`.
inline bool haveFixtureSet(const std::string& set)
{
    return fs::exists(kFixtures + "/exports/" + set);
}

// A window's text, also of a control in another process (GetWindowText reads only captions there).
inline std::wstring windowText(HWND window)
{
    wchar_t text[1024] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &ignored);
    return text;
}

inline std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A window's rectangle within its parent's client area.
inline kv::form::Rect rectInParent(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return { r.left, r.top, r.right - r.left, r.bottom - r.top };
}

inline std::string screenshotFolder()
{
    const char* folder = std::getenv("KV_SCREENSHOT_DIR");
    return folder ? folder : "";
}

// Saves what the screen shows of `window` (frame included) as a 24-bit BMP.
inline void saveScreenshot(HWND window, const std::string& name)
{
    if (screenshotFolder().empty())
        return;
    // Painted first where this is the window's own thread; another thread's window (a box) paints itself,
    // and asking it to paint again from here would catch it half drawn.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    RECT r;
    GetWindowRect(window, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info {};
    info.bmiHeader = { sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0 };
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD rowBytes = static_cast<DWORD>((width * 3 + 3) & ~3);
    const DWORD size = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER file { 0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0,
        0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) };
    std::ofstream out(screenshotFolder() + "/" + name + ".bmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(BITMAPINFOHEADER));
    out.write(static_cast<const char*>(bits), size);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// What a test saw of one message box while it was open.
struct SeenBox {
    std::wstring title;
    std::wstring text;
    bool icon = false;
    std::vector<std::wstring> buttons;
    int width = 0;
    bool centred = false;
    bool buttonCentred = false; // the OK button in the middle of the box
    bool mainVisible = false;
    std::string note; // what the test's own look recorded
};

// A thread that finds the program's message boxes by their caption, reads them and dismisses each in
// the way the test planned (the plan's last way once it runs out), through the box itself.
class BoxWatcher {
public:
    // HeldEnter: the repeat of an Enter held down since before the box opened, then a click on OK if the
    // box is still open; the note says which ("held Enter kept it open").
    enum class Dismiss { Enter, Escape, Click, HeldEnter };

    // Watches this thread's boxes, or with `process` those of that process.
    explicit BoxWatcher(std::vector<Dismiss> plan = {}, std::function<std::string()> look = {},
        std::string screenshot = {}, DWORD process = 0)
        : m_plan(std::move(plan))
        , m_look(std::move(look))
        , m_screenshot(std::move(screenshot))
        , m_thread(process == 0 ? GetCurrentThreadId() : 0)
        , m_process(process)
        , m_watcher([this] { watch(); })
    {
    }
    ~BoxWatcher()
    {
        m_stop = true;
        m_watcher.join();
    }
    std::vector<SeenBox> seen() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    void watch()
    {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            HWND box = FindWindowW(L"#32770", kTitle.c_str());
            DWORD process = 0;
            if (!box || !IsWindowVisible(box))
                continue;
            const DWORD thread = GetWindowThreadProcessId(box, &process);
            if (m_process != 0 ? process != m_process : thread != m_thread)
                continue;
            // Let it finish drawing (longer for a picture of it).
            std::this_thread::sleep_for(std::chrono::milliseconds(m_screenshot.empty() ? 50 : 500));
            read(box);
            dismiss(box, thread);
            for (int i = 0; i < 500 && IsWindow(box); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void read(HWND box)
    {
        SeenBox s;
        s.title = windowText(box);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child))
                continue;
            const std::wstring kind = className(child);
            const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
            if (lstrcmpiW(kind.c_str(), L"Button") == 0) {
                s.buttons.push_back(windowText(child));
                RECT button;
                RECT client;
                GetWindowRect(child, &button);
                MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&button), 2);
                GetClientRect(box, &client);
                s.buttonCentred = std::abs(button.left + button.right - client.right) <= 2;
            } else if (lstrcmpiW(kind.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON)
                s.icon = s.icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
            else if (lstrcmpiW(kind.c_str(), L"Static") == 0 && !windowText(child).empty())
                s.text = windowText(child);
        }
        RECT r;
        GetWindowRect(box, &r);
        s.width = r.right - r.left;
        MONITORINFO monitor { sizeof(MONITORINFO), {}, {}, 0 };
        GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& area = monitor.rcWork;
        s.centred = std::abs((r.left + r.right) - (area.left + area.right)) <= 2
            && std::abs((r.top + r.bottom) - (area.top + area.bottom)) <= 2;
        s.mainVisible = kv::win32::Main && IsWindowVisible(kv::win32::Main->handle());
        if (m_look)
            s.note = m_look();
        if (!m_screenshot.empty() && seen().empty()) // the first box the test is about
            saveScreenshot(box, m_screenshot);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(s);
    }
    void dismiss(HWND box, DWORD thread)
    {
        const Dismiss how = m_plan.empty() ? Dismiss::Click : m_plan.size() > 1 ? m_plan.front() : m_plan.back();
        if (m_plan.size() > 1)
            m_plan.erase(m_plan.begin());
        GUITHREADINFO gui { sizeof(GUITHREADINFO), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {} };
        GetGUIThreadInfo(thread, &gui);
        HWND focus = gui.hwndFocus ? gui.hwndFocus : box;
        switch (how) {
        case Dismiss::Enter:
        case Dismiss::Escape: {
            const WPARAM key = how == Dismiss::Enter ? VK_RETURN : VK_ESCAPE;
            PostMessageW(focus, WM_KEYDOWN, key, 1);
            PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
            break;
        }
        case Dismiss::HeldEnter: {
            // Bit 30: the key was down before this message, as in every repeat of a held key.
            PostMessageW(focus, WM_KEYDOWN, VK_RETURN, static_cast<LPARAM>(0x40000001u));
            PostMessageW(focus, WM_CHAR, L'\r', static_cast<LPARAM>(0x40000001u));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const bool open = IsWindow(box) && IsWindowVisible(box);
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.back().note += open ? "held Enter kept it open" : "held Enter closed it";
            }
            if (open)
                click(box);
            break;
        }
        case Dismiss::Click:
            click(box);
            break;
        }
    }
    static void click(HWND box)
    {
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (lstrcmpiW(className(child).c_str(), L"Button") == 0)
                PostMessageW(child, BM_CLICK, 0, 0);
        }
    }

    std::vector<Dismiss> m_plan;
    std::function<std::string()> m_look;
    std::string m_screenshot;
    DWORD m_thread;
    DWORD m_process;
    mutable std::mutex m_mutex;
    std::vector<SeenBox> m_seen;
    std::atomic<bool> m_stop { false };
    std::thread m_watcher;
};

// A folder standing in for the executable's: V4SourceFiles (a copy of a fixture set's tables) beside where
// the script goes.
class ExeFolder {
public:
    explicit ExeFolder(const std::string& fixtureSet = {})
    {
        if (!fixtureSet.empty())
            kv::test::copyFolder(kFixtures + "/exports/" + fixtureSet + "/V4SourceFiles", sourceFolder());
    }
    std::string path() const { return m_folder.path() + "\\"; }
    std::string sourceFolder() const { return path() + "V4SourceFiles\\"; }
    std::string scriptPath() const { return path() + "KelvatropeV4Data.sql"; }

private:
    kv::test::TempFolder m_folder;
};

// The window with a look at the states the run's calls leave.
class RecordingMain : public TMain {
public:
    using TMain::TMain;
    std::vector<std::string> positions;
    std::function<void(int)> onPosition;

    void setProgressPosition(int position) override
    {
        TMain::setProgressPosition(position);
        HWND bar = component(Id::ProgressBar1);
        positions.push_back(std::to_string(SendMessageW(bar, PBM_GETPOS, 0, 0))
            + (IsWindowVisible(bar) && !IsWindowVisible(component(Id::ConvertBtn)) ? " in the button's place" : "")
            + (waitCursor() ? ", hourglass" : ""));
        if (onPosition)
            onPosition(position);
    }
};

// Runs the window's message loop until nothing but timers is left to do and no export runs; tells whether
// the program was told to end.
inline bool pump(TMain& window)
{
    bool quit = false;
    MSG message;
    for (int idle = 0; idle < 3 || window.exporting(); ++idle) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Timers tick for ever (the controls' own, 0x118 among them): they are no work left to do.
            if (message.message != WM_TIMER && message.message != 0x118)
                idle = 0;
            if (message.message == WM_QUIT) {
                quit = true;
                continue;
            }
            if (!window.preTranslate(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return quit;
}

// A key pressed on the focused control, as the keyboard sends it, and the loop run.
inline bool pressKey(TMain& window, WPARAM key)
{
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    return pump(window);
}

inline bool hasPureRed(HWND button)
{
    RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(button);
    bool red = false;
    const int size = kv::form::scaled(kv::form::PictureSize, static_cast<int>(GetDpiForWindow(button)));
    for (int y = 0; y < 25 * 2 && !red; ++y)
        for (int x = 0; x < 5 + size + 4 && !red; ++x)
            red = GetPixel(dc, x, y) == RGB(255, 0, 0);
    ReleaseDC(button, dc);
    return red;
}

inline std::string readFile(const std::string& path)
{
    return kv::test::readFile(path);
}

// The program itself, started as a user starts it, in a folder of its own.
class ProgramRun {
public:
    explicit ProgramRun(const ExeFolder& folder)
    {
        const std::wstring program = kv::win32::screenText(folder.path() + "kelvatrope-convert.exe");
        fs::copy_file(fs::path(KV_CONVERT_EXE), fs::path(program), fs::copy_options::skip_existing);
        STARTUPINFOW startup {};
        startup.cb = sizeof(startup);
        std::wstring commandLine = L"\"" + program + L"\"";
        m_started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &m_process)
            != FALSE;
    }
    ~ProgramRun()
    {
        if (!m_started)
            return;
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process.hProcess, 99);
            WaitForSingleObject(m_process.hProcess, 10000);
        }
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return m_started; }
    DWORD id() const { return m_process.dwProcessId; }
    // Its main window once it is on screen (nullptr if not within the wait).
    HWND mainWindow(int seconds = 30) const
    {
        for (int i = 0; i < seconds * 50; ++i) {
            for (HWND w = FindWindowExW(nullptr, nullptr, kv::win32::MainClass, nullptr); w;
                 w = FindWindowExW(nullptr, w, kv::win32::MainClass, nullptr)) {
                DWORD process = 0;
                GetWindowThreadProcessId(w, &process);
                if (process == id() && IsWindowVisible(w))
                    return w;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return nullptr;
    }
    // Its exit code once it has ended (STILL_ACTIVE if not within the wait).
    DWORD exitCode(int seconds = 30) const
    {
        WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(seconds) * 1000);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION m_process {};
    bool m_started = false;
};

template <typename Condition> bool waitFor(Condition condition, int seconds = 60)
{
    for (int i = 0; i < seconds * 50 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return condition();
}

} // namespace kv::test::window
