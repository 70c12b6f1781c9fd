// The native window under Wine with a real display, over whole runs: exports from the export button
// compared byte for byte with the golden scripts, a failed export's box, and the program as a user starts
// it, with its resources.
//
// With KV_SCREENSHOT_DIR set, the window and each box are also saved there as BMP pictures.

#include "MessageBoxes.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <tuple>

namespace {

using namespace kv::test::window;

class WindowRunTest : public ::testing::Test {
protected:
    HINSTANCE instance = GetModuleHandleW(nullptr);
};

// All files present: Enter on the focused export button exports the golden script and its report; the end
// message names both once they are in place, the bar in the button's place meanwhile under the hourglass.
// Keys pressed during the export are dropped, and the held Enter does not dismiss the end message. The
// button shown again has the focus back; the next Enter exports again.
TEST_F(WindowRunTest, EnterExportsTheGoldenScript)
{
    const std::string set = "blobs";
    if (!haveFixtureSet(set))
        GTEST_SKIP() << "the shared fixtures are not at " << kFixtures;
    ExeFolder folder(set);
    RecordingMain* window = nullptr;
    const std::string report = folder.path() + "KelvatropeV4Data.txt";
    BoxWatcher watcher(
        { BoxWatcher::Dismiss::HeldEnter, BoxWatcher::Dismiss::Click },
        [&] {
            return std::string(IsWindowVisible(window->component(Id::ConvertBtn)) ? "button shown" : "button hidden")
                + (IsWindowVisible(window->component(Id::ProgressBar1)) ? ", bar shown" : ", bar hidden")
                + (fs::exists(folder.scriptPath()) ? ", script in place" : ", no script")
                + (fs::exists(report) ? ", report in place; " : ", no report; ");
        },
        "windows-box-finished");
    RecordingMain w(instance, folder.path());
    window = &w;
    w.onPosition = [&](int position) {
        if (position != 40)
            return;
        saveScreenshot(w.handle(), "windows-window-exporting");
        // The held Enter's repeats, a fresh Enter and a click on Close, waiting while the window takes no input.
        HWND button = w.component(Id::ConvertBtn);
        PostMessageW(button, WM_KEYDOWN, VK_RETURN, static_cast<LPARAM>(0x40000001u));
        PostMessageW(button, WM_KEYDOWN, VK_RETURN, static_cast<LPARAM>(0x40000001u));
        PostMessageW(button, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(button, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
        HWND close = w.component(Id::Button1);
        PostMessageW(close, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        PostMessageW(close, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    };
    w.show();
    pump(w);
    ASSERT_EQ(GetFocus(), w.component(Id::ConvertBtn));

    EXPECT_FALSE(pressKey(w, VK_RETURN)) << "a click that came during the export closed the window";
    w.onPosition = nullptr;
    auto seen = watcher.seen();
    ASSERT_EQ(seen.size(), 1U) << "a key that came during the export started another";
    EXPECT_EQ(seen[0].text,
        kv::win32::screenText(
            "Finished converting.\nThe script is " + folder.scriptPath() + ", its report " + report + "."));
    EXPECT_EQ(seen[0].title, kTitle);
    EXPECT_FALSE(seen[0].icon);
    EXPECT_EQ(seen[0].note, "button shown, bar hidden, script in place, report in place; held Enter kept it open");
    EXPECT_EQ(readFile(report).rfind("\xEF\xBB\xBFKelvatrope V4 data export\r\n", 0), 0U);
    EXPECT_EQ(w.positions.size(), 9U);
    // The box is wide enough for its whole caption.
    EXPECT_GE(seen[0].width, kv::win32::boxWidthForCaption(kTitle, 96));
    const std::vector<std::string> positions = { "0 in the button's place, hourglass",
        "5 in the button's place, hourglass", "10 in the button's place, hourglass",
        "40 in the button's place, hourglass", "60 in the button's place, hourglass",
        "65 in the button's place, hourglass", "85 in the button's place, hourglass",
        "90 in the button's place, hourglass", "100 in the button's place, hourglass" };
    EXPECT_EQ(w.positions, positions);
    EXPECT_EQ(
        readFile(folder.scriptPath()), readFile(kFixtures + "/exports/" + set + "/expected/KelvatropeV4Data.sql"));
    EXPECT_FALSE(w.waitCursor());
    EXPECT_TRUE(IsWindowVisible(w.component(Id::ConvertBtn)));
    EXPECT_FALSE(IsWindowVisible(w.component(Id::ProgressBar1)));
    EXPECT_FALSE(w.session().Database1().Connected());
    EXPECT_EQ(GetFocus(), w.component(Id::ConvertBtn));

    EXPECT_FALSE(pressKey(w, VK_RETURN));
    seen = watcher.seen();
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[1].text.rfind(L"Finished converting.\n", 0), 0U);
    EXPECT_EQ(w.positions.size(), 18U);
    EXPECT_TRUE(IsWindow(w.handle()));
}

// A table that cannot be read: the error box with the stop icon names the table file, the record and the
// field, then the cause, with the box's full stop; the window stays usable, the button back with the focus, no script
// left behind.
TEST_F(WindowRunTest, AFailedExportShowsTheErrorBoxAndTheWindowGoesOn)
{
    const std::string set = "fail-missing-mb";
    if (!haveFixtureSet(set))
        GTEST_SKIP() << "the shared fixtures are not at " << kFixtures;
    ExeFolder folder(set);
    BoxWatcher watcher({}, {}, "windows-box-error");
    TMain w(instance, folder.path());
    w.show();
    pump(w);
    SendMessageW(w.component(Id::ConvertBtn), BM_CLICK, 0, 0);
    pump(w);
    auto seen = watcher.seen();
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].title, kTitle);
    EXPECT_TRUE(seen[0].icon);
    EXPECT_EQ(seen[0].buttons, std::vector<std::wstring> { L"OK" });
    const std::wstring text = L"appchg.db: record 1, field Memo: the value is stored in appchg.mb, which is missing. "
                              L"Copy the table again from the V4 installation; if it stays damaged, the command "
                              L"line's --salvage writes what can be read.";
    EXPECT_EQ(seen[0].text, text);
    EXPECT_TRUE(IsWindowVisible(w.handle()));
    EXPECT_TRUE(IsWindowEnabled(w.handle()));
    EXPECT_TRUE(IsWindowVisible(w.component(Id::ConvertBtn)));
    EXPECT_EQ(GetFocus(), w.component(Id::ConvertBtn));
    EXPECT_FALSE(w.waitCursor());
    EXPECT_FALSE(fs::exists(folder.scriptPath()));

    // A press tries again (and fails again: the .mb is still missing).
    pressKey(w, VK_RETURN);
    seen = watcher.seen();
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[1].text, text);
}

// A table that the V4 program holds open: the box says to close it and try again; once it is closed, the
// next press exports.
TEST_F(WindowRunTest, ATableHeldOpenIsTriedAgainOnceItIsClosed)
{
    const std::string set = "blobs";
    if (!haveFixtureSet(set))
        GTEST_SKIP() << "the shared fixtures are not at " << kFixtures;
    ExeFolder folder(set);
    BoxWatcher watcher;
    TMain w(instance, folder.path());
    w.show();
    pump(w);
    const std::wstring table = kv::win32::screenText(folder.sourceFolder() + "appclose.db");
    HANDLE held = CreateFileW(table.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SendMessageW(w.component(Id::ConvertBtn), BM_CLICK, 0, 0);
    pump(w);
    CloseHandle(held);
    auto seen = watcher.seen();
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_TRUE(seen[0].icon);
    const std::wstring ending = L"another program holds the file open. Close the V4 program and try again.";
    ASSERT_GE(seen[0].text.size(), ending.size());
    EXPECT_EQ(seen[0].text.substr(seen[0].text.size() - ending.size()), ending);
    EXPECT_FALSE(fs::exists(folder.scriptPath()));

    SendMessageW(w.component(Id::ConvertBtn), BM_CLICK, 0, 0);
    pump(w);
    seen = watcher.seen();
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[1].text.rfind(L"Finished converting.\n", 0), 0U);
    EXPECT_EQ(
        readFile(folder.scriptPath()), readFile(kFixtures + "/exports/" + set + "/expected/KelvatropeV4Data.sql"));
}

// A program folder that cannot be written: the box says so and where to put the program. Wine as root
// writes anywhere: the folder's creation is made to fail.
TEST_F(WindowRunTest, ASourceFolderThatCannotBeCreatedSaysWhereToPutTheProgram)
{
    ExeFolder folder;
    BoxWatcher watcher;
    TMain w(instance, folder.path());
    ASSERT_EQ(watcher.seen().size(), 1U);
    fs::remove(folder.path() + "V4SourceFiles");
    w.session().setFileOperations(std::make_unique<kv::test::NoFolders>());
    w.show();
    pump(w);
    SendMessageW(w.component(Id::ConvertBtn), BM_CLICK, 0, 0);
    pump(w);
    const auto seen = watcher.seen();
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_FALSE(seen[1].icon);
    EXPECT_EQ(seen[1].text,
        kv::win32::screenText("The folder V4SourceFiles for the tables cannot be created in " + folder.path()
            + ": the program's folder cannot be written.\nMove the program to a folder you can write to, such as "
              "your Desktop, and start it there."));
    EXPECT_FALSE(fs::exists(folder.sourceFolder()));
}

// Beside an empty folder the program shows the missing-files box, captioned with the application title,
// before its window, and exports once the tables are copied in; beside real tables Enter exports the golden
// script; Close ends it with exit code 0.
TEST_F(WindowRunTest, TheProgramAsAUserStartsIt)
{
    {
        ExeFolder folder;
        ProgramRun run(folder);
        ASSERT_TRUE(run.started());
        std::atomic<HWND> main { nullptr };
        BoxWatcher watcher(
            {}, [&] { return std::string(main && IsWindowVisible(main) ? "main shown" : "main not shown"); }, {},
            run.id());
        main = run.mainWindow();
        ASSERT_TRUE(main);
        ASSERT_TRUE(waitFor([&] { return !watcher.seen().empty(); }));
        const auto seen = watcher.seen();
        EXPECT_EQ(seen[0].title, kTitle);
        EXPECT_EQ(seen[0].text.rfind(
                      kv::win32::screenText("Not all the data files are at " + folder.sourceFolder() + "\n"), 0),
            0U);
        EXPECT_FALSE(seen[0].icon);
        EXPECT_EQ(seen[0].note, "main not shown");
        EXPECT_EQ(windowText(main), L"Kelvatrope V4 data export");
        HWND panel = GetDlgItem(main, kv::win32::controlId(Id::Panel3));
        HWND button = GetDlgItem(panel, kv::win32::controlId(Id::ConvertBtn));
        EXPECT_TRUE(IsWindowEnabled(button));
        // The tables copied in while the window is open: a press exports, no new start needed.
        if (haveFixtureSet("blobs")) {
            kv::test::copyFolder(kFixtures + "/exports/blobs/V4SourceFiles", folder.sourceFolder());
            PostMessageW(button, BM_CLICK, 0, 0);
            ASSERT_TRUE(waitFor([&] { return watcher.seen().size() == 2; }));
            EXPECT_EQ(watcher.seen()[1].text.rfind(L"Finished converting.\n", 0), 0U);
            EXPECT_TRUE(fs::exists(folder.scriptPath()));
        }
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(run.exitCode(), 0U);
    }
    const std::string set = "blobs";
    if (!haveFixtureSet(set))
        GTEST_SKIP() << "the shared fixtures are not at " << kFixtures;
    ExeFolder folder(set);
    ProgramRun run(folder);
    ASSERT_TRUE(run.started());
    BoxWatcher watcher({}, {}, {}, run.id());
    HWND main = run.mainWindow();
    ASSERT_TRUE(main);
    GUITHREADINFO gui { sizeof(GUITHREADINFO), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {} };
    ASSERT_TRUE(waitFor([&] {
        return GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &gui) && gui.hwndFocus
            && GetDlgCtrlID(gui.hwndFocus) == kv::win32::controlId(Id::ConvertBtn);
    }));
    EXPECT_TRUE(watcher.seen().empty());
    PostMessageW(gui.hwndFocus, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(gui.hwndFocus, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
    ASSERT_TRUE(waitFor([&] { return !watcher.seen().empty(); }));
    EXPECT_EQ(watcher.seen()[0].text.rfind(L"Finished converting.\n", 0), 0U);
    EXPECT_EQ(
        readFile(folder.scriptPath()), readFile(kFixtures + "/exports/" + set + "/expected/KelvatropeV4Data.sql"));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.exitCode(), 0U);
}

// While the tables are written the window goes on answering (as Windows asks it, by SendMessageTimeout
// from another thread: no "Not Responding"), moves the bar under the hourglass, drops the keys and clicks
// it is sent and refuses to close; the script is the golden one and the end's box comes once, after it.
TEST_F(WindowRunTest, TheWindowAnswersWhileTheTablesAreWritten)
{
    const std::string set = "blobs";
    if (!haveFixtureSet(set))
        GTEST_SKIP() << "the shared fixtures are not at " << kFixtures;
    ExeFolder folder(set);
    BoxWatcher watcher;
    RecordingMain w(instance, folder.path());
    // A quarter of a second a table: an export that lasts a few seconds.
    w.session().setScriptWriter(std::make_unique<kv::test::SlowWriter>(std::chrono::milliseconds(250)));
    w.show();
    pump(w);

    std::atomic<bool> stop { false };
    std::atomic<int> answered { 0 };
    std::atomic<int> unanswered { 0 };
    std::thread asker([&] {
        while (!stop) {
            DWORD_PTR result = 0;
            if (SendMessageTimeoutW(w.handle(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result))
                ++answered;
            else
                ++unanswered;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    int answeredAt5 = 0;
    int answeredAt90 = 0;
    int unansweredAt5 = 0;
    int unansweredAt90 = 0;
    w.onPosition = [&](int position) {
        if (position == 5) {
            answeredAt5 = answered;
            unansweredAt5 = unanswered;
            // The close box, Enter and a click on Close, all while the tables are written.
            PostMessageW(w.handle(), WM_CLOSE, 0, 0);
            PostMessageW(w.component(Id::ProgressBar1), WM_KEYDOWN, VK_RETURN, 1);
            PostMessageW(w.component(Id::Button1), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            PostMessageW(w.component(Id::Button1), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        }
        if (position == 90) {
            answeredAt90 = answered;
            unansweredAt90 = unanswered;
        }
    };
    SetFocus(w.component(Id::ConvertBtn));
    pressKey(w, VK_RETURN);
    stop = true;
    asker.join(); // (its last question may wait for this thread, which waits here: not counted)

    EXPECT_GT(answeredAt90 - answeredAt5, 10) << "the window answered while the tables were written";
    EXPECT_EQ(unansweredAt90 - unansweredAt5, 0);
    EXPECT_TRUE(IsWindow(w.handle()));
    ASSERT_EQ(watcher.seen().size(), 1U);
    EXPECT_EQ(watcher.seen()[0].text.rfind(L"Finished converting.\n", 0), 0U);
    const std::vector<std::string> positions = { "0 in the button's place, hourglass",
        "5 in the button's place, hourglass", "10 in the button's place, hourglass",
        "40 in the button's place, hourglass", "60 in the button's place, hourglass",
        "65 in the button's place, hourglass", "85 in the button's place, hourglass",
        "90 in the button's place, hourglass", "100 in the button's place, hourglass" };
    EXPECT_EQ(w.positions, positions);
    EXPECT_EQ(
        readFile(folder.scriptPath()), readFile(kFixtures + "/exports/" + set + "/expected/KelvatropeV4Data.sql"));
    EXPECT_FALSE(w.exporting());
    // Once it has ended, the window closes again.
    SendMessageW(w.handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w.handle()));
}

// A second start in the folder where the program runs says so and leaves the first one's window in front,
// even while that one shows its first box; a start in another folder opens its own window.
TEST_F(WindowRunTest, ASecondStartInTheSameFolderLeavesTheFirstInFront)
{
    if (!haveFixtureSet("blobs"))
        GTEST_SKIP() << "the shared fixtures are not at " << kFixtures;
    ExeFolder folder("blobs");
    ProgramRun first(folder);
    ASSERT_TRUE(first.started());
    HWND main = first.mainWindow();
    ASSERT_TRUE(main);

    ProgramRun second(folder);
    ASSERT_TRUE(second.started());
    BoxWatcher watcher({}, {}, {}, second.id());
    ASSERT_TRUE(waitFor([&] { return !watcher.seen().empty(); }));
    EXPECT_NE(watcher.seen()[0].text.find(L"already running in this folder"), std::wstring::npos);
    EXPECT_EQ(second.exitCode(), 0U);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(GetForegroundWindow(), main);

    ExeFolder elsewhere("blobs");
    ProgramRun other(elsewhere);
    ASSERT_TRUE(other.started());
    HWND otherMain = other.mainWindow();
    EXPECT_TRUE(otherMain);
    EXPECT_NE(otherMain, main);
    PostMessageW(otherMain, WM_CLOSE, 0, 0);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(other.exitCode(), 0U);
    EXPECT_EQ(first.exitCode(), 0U);
}

// The programs' resources: the bed icon; the window's button picture; the manifests (common controls 6 and
// per-monitor pixel density for the window; for both the versions of Windows they were made for, no
// elevation, the UTF-8 code page and long paths); the version, with what Explorer and Task Manager show.
TEST_F(WindowRunTest, TheProgramsCarryTheirResources)
{
    const struct {
        const char* path;
        const wchar_t* name;
        bool window;
    } programs[] = { { KV_CONVERT_EXE, L"kelvatrope-convert", true }, { KV_CLI_EXE, L"kelvatrope", false } };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.path);
        const std::wstring program = kv::win32::screenText(p.path);
        HMODULE module
            = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_TRUE(module);
        EXPECT_TRUE(FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON));
        if (p.window) {
            // The button's picture: 16 pixels in 24-bit colour, and drawn again at 20, 24 and 32 with alpha.
            for (const auto& [id, size, bits] :
                { std::tuple { 101, 16, 24 }, { 102, 20, 32 }, { 103, 24, 32 }, { 104, 32, 32 } }) {
                HRSRC picture = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
                ASSERT_TRUE(picture) << id;
                const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, picture)));
                EXPECT_EQ(header->biWidth, size);
                EXPECT_EQ(header->biHeight, size);
                EXPECT_EQ(header->biBitCount, bits);
            }
        }
        // The icon at 16, 24, 32, 48 and 256 pixels.
        HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
        ASSERT_TRUE(group);
        const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
        std::vector<int> sizes;
        const int count = directory[4] | directory[5] << 8;
        for (int i = 0; i < count; ++i) {
            const int width = directory[6 + 14 * i];
            sizes.push_back(width == 0 ? 256 : width);
        }
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, (std::vector<int> { 16, 24, 32, 48, 256 }));
        HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
        ASSERT_TRUE(manifest);
        const std::string text(
            static_cast<const char*>(LockResource(LoadResource(module, manifest))), SizeofResource(module, manifest));
        std::vector<const char*> settings { ">UTF-8<", "<longPathAware",
            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10 and 11
            "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>" };
        if (p.window)
            settings.insert(settings.end(),
                { "Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", ">true/pm<", "PerMonitorV2" });
        for (const char* setting : settings)
            EXPECT_NE(text.find(setting), std::string::npos) << setting;
        FreeLibrary(module);

        DWORD ignored = 0;
        std::vector<char> version(GetFileVersionInfoSizeW(program.c_str(), &ignored));
        ASSERT_FALSE(version.empty());
        ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
        auto value = [&](const wchar_t* name) {
            wchar_t* found = nullptr;
            UINT length = 0;
            const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
            return VerQueryValueW(version.data(), path.c_str(), reinterpret_cast<void**>(&found), &length) && found
                ? std::wstring(found)
                : std::wstring();
        };
        EXPECT_EQ(value(L"ProductName"), kTitle);
        EXPECT_EQ(value(L"ProductVersion"), kv::win32::screenText(KV_VERSION));
        EXPECT_EQ(value(L"FileVersion"), kv::win32::screenText(KV_VERSION));
        EXPECT_EQ(value(L"OriginalFilename"), std::wstring(p.name) + L".exe");
        EXPECT_FALSE(value(L"CompanyName").empty());
        EXPECT_FALSE(value(L"LegalCopyright").empty());
        // Short: Task Manager shows it in place of the process's name.
        const std::wstring description = value(L"FileDescription");
        EXPECT_FALSE(description.empty());
        EXPECT_LE(description.size(), 48U);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        const std::wstring fixedVersion = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"."
            + std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." + std::to_wstring(HIWORD(fixed->dwFileVersionLS));
        EXPECT_EQ(fixedVersion, kv::win32::screenText(KV_VERSION));
    }
}

} // namespace
