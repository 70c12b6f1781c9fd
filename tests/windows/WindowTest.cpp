// The native window under Wine with a real display: the window the program creates, looked at through the
// Win32 API (each control's class, text, rectangle, visibility, enabled state, stacking and tab order),
// pressed by keyboard and by BM_CLICK, its boxes found by their caption, read and dismissed from another
// thread as a user would. Whole exports and the program as a user starts it are in WindowRunTest.cpp.
//
// With KV_SCREENSHOT_DIR set, the window and each box are also saved there as BMP pictures.

#include "Fonts.h"
#include "MessageBoxes.h"
#include "PictureButton.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <oleacc.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <cstdio>
#include <iterator>
#include <vector>

namespace {

using namespace kv::test::window;

class WindowTest : public ::testing::Test {
protected:
    HINSTANCE instance = GetModuleHandleW(nullptr);
};

TEST_F(WindowTest, ComponentsAsDescribed)
{
    if (!haveFixtureSet("blobs"))
        GTEST_SKIP() << "the shared fixtures are not at " << kFixtures;
    ExeFolder folder("blobs");
    BoxWatcher watcher;
    TMain w(instance, folder.path());
    w.show();
    pump(w);
    ASSERT_EQ(watcher.seen().size(), 0U);
    EXPECT_EQ(kv::win32::Main, &w);

    // The caption, the fixed border with a minimise box only, the size of the client area, centred.
    HWND main = w.handle();
    EXPECT_EQ(windowText(main), L"Kelvatrope V4 data export");
    const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 478);
    EXPECT_EQ(client.bottom, 178);
    RECT frame;
    GetWindowRect(main, &frame);
    MONITORINFO monitor { sizeof(MONITORINFO), {}, {}, 0 };
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_LE(std::abs((frame.left + frame.right) - (monitor.rcWork.left + monitor.rcWork.right)), 2);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (monitor.rcWork.top + monitor.rcWork.bottom)), 2);
    // The taskbar button is the application's window's, which owns the main window and carries the title.
    EXPECT_EQ(GetWindow(main, GW_OWNER), w.applicationHandle());
    EXPECT_EQ(windowText(w.applicationHandle()), kTitle);
    EXPECT_TRUE(IsWindowVisible(w.applicationHandle()));
    EXPECT_EQ(GetClassLongPtrW(main, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
    EXPECT_NE(GetClassLongPtrW(main, GCLP_HICON), 0U);

    const struct {
        Id id;
        const wchar_t* kind;
        kv::form::Rect rect;
        const wchar_t* text;
        bool enabled;
    } expected[] = {
        { Id::Panel3, L"KelvatropePanel", { 8, 8, 465, 193 }, L"", true },
        { Id::ProgressBar1, L"msctls_progress32", { 30, 73, 419, 24 }, L"Export progress", true },
        { Id::ConvertBtn, L"Button", { 30, 72, 419, 25 }, L"Export data now (takes approx 1 minute)", true },
        { Id::Button1, L"Button", { 160, 104, 145, 25 }, L"Close", true },
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(kv::form::component(e.id).name);
        HWND control = w.component(e.id);
        ASSERT_TRUE(IsWindow(control));
        EXPECT_EQ(GetDlgCtrlID(control), kv::win32::controlId(e.id));
        EXPECT_EQ(className(control), e.kind);
        EXPECT_EQ(rectInParent(control), e.rect);
        EXPECT_EQ(windowText(control), e.text);
        EXPECT_TRUE(IsWindowVisible(control));
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, e.enabled);
        EXPECT_EQ(GetParent(control), e.id == Id::Panel3 ? main : w.component(Id::Panel3));
    }
    // Neither button is a default button; the bar's range is 0 to 100 at 0.
    EXPECT_EQ(GetWindowLongPtrW(w.component(Id::Button1), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(GetWindowLongPtrW(w.component(Id::ConvertBtn), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    HWND bar = w.component(Id::ProgressBar1);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);

    // The labels size themselves to their text, in place; the instructions are five lines of 13 pixels.
    HWND label7 = w.component(Id::Label7);
    EXPECT_EQ(className(label7), L"Static");
    EXPECT_EQ(windowText(label7),
        L"1. Copy existing V4 data files to the V4SourceFiles folder (subfolder to this application folder)\r\n \r\n"
        L"2. Delete any source V4 data files named PdoxUsrs.lck or Paradox.lck or PdoxUsrs.lck\r\n \r\n3.");
    const kv::form::Rect r7 = rectInParent(label7);
    EXPECT_EQ(r7.left, 16);
    EXPECT_EQ(r7.top, 24);
    EXPECT_LE(r7.width, 431);
    EXPECT_EQ(r7.height, 65);
    HWND label3 = w.component(Id::Label3);
    EXPECT_EQ(windowText(label3), L"2020-09-21 V1.0");
    EXPECT_EQ(rectInParent(label3).left, 0);
    EXPECT_EQ(rectInParent(label3).top, 144);
    EXPECT_EQ(rectInParent(label3).height, 13);

    // The button lies over the bar; the tab order is ConvertBtn, then Close; the bar takes no focus.
    HWND panel = w.component(Id::Panel3);
    POINT centre { 30 + 419 / 2, 73 + 12 };
    ClientToScreen(panel, &centre);
    EXPECT_EQ(WindowFromPoint(centre), w.component(Id::ConvertBtn));
    EXPECT_EQ(GetNextDlgTabItem(main, w.component(Id::ConvertBtn), FALSE), w.component(Id::Button1));
    EXPECT_EQ(GetNextDlgTabItem(main, w.component(Id::Button1), FALSE), w.component(Id::ConvertBtn));
    EXPECT_FALSE(GetWindowLongPtrW(bar, GWL_STYLE) & WS_TABSTOP);

    // The font: 11 pixels high, "MS Sans Serif" where the system has it.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(w.component(Id::Button1), WM_GETFONT, 0, 0));
    LOGFONTW logfont {};
    GetObjectW(font, sizeof(logfont), &logfont);
    EXPECT_EQ(logfont.lfHeight, -11);

    // First focus on the enabled export button, marked; Tab goes to Close and back.
    EXPECT_EQ(GetFocus(), w.component(Id::ConvertBtn));
    EXPECT_FALSE(SendMessageW(w.component(Id::ConvertBtn), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
    pressKey(w, VK_TAB);
    EXPECT_EQ(GetFocus(), w.component(Id::Button1));
    pressKey(w, VK_TAB);
    EXPECT_EQ(GetFocus(), w.component(Id::ConvertBtn));
    saveScreenshot(main, "windows-window-ready");

    // At 150 % and 200 % the same layout, larger.
    for (const int dpi : { 144, 192, 96 }) {
        SCOPED_TRACE(dpi);
        RECT suggested;
        GetWindowRect(main, &suggested);
        SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(w.dpi(), dpi);
        GetClientRect(main, &client);
        EXPECT_EQ(client.right, kv::form::scaled(478, dpi));
        EXPECT_EQ(client.bottom, kv::form::scaled(178, dpi));
        for (const Id id : { Id::Panel3, Id::ProgressBar1, Id::ConvertBtn, Id::Button1 })
            EXPECT_EQ(rectInParent(w.component(id)), kv::form::scaled(kv::form::component(id).rect, dpi));
        for (const Id id : { Id::Label7, Id::Label3 }) {
            const kv::form::Rect label = rectInParent(w.component(id));
            const kv::form::Rect stored = kv::form::scaled(kv::form::component(id).rect, dpi);
            EXPECT_EQ(label.left, stored.left);
            EXPECT_EQ(label.top, stored.top);
            EXPECT_GT(label.height, 0);
            EXPECT_LE(label.left + label.width, kv::form::scaled(465, dpi)); // within Panel3
        }
        // The version label, the lowest component, is within the client area (Panel3 reaches below it).
        const kv::form::Rect version = rectInParent(w.component(Id::Label3));
        EXPECT_LE(kv::form::scaled(8, dpi) + version.top + version.height, client.bottom);
        font = reinterpret_cast<HFONT>(SendMessageW(w.component(Id::Button1), WM_GETFONT, 0, 0));
        GetObjectW(font, sizeof(logfont), &logfont);
        EXPECT_EQ(logfont.lfHeight, -kv::form::scaled(11, dpi));
        pump(w);
    }
    EXPECT_EQ(rectInParent(w.component(Id::Button1)), (kv::form::Rect { 160, 104, 145, 25 }));
}

// Started without the source folder: the message first, naming the files missing, captioned with the title,
// no icon, before the window; the folder is created; then the export button is enabled and focused, since
// each press checks the folder again.
TEST_F(WindowTest, StartedWithFilesMissing)
{
    ExeFolder folder;
    BoxWatcher watcher({}, {}, "windows-box-files-missing");
    TMain w(instance, folder.path());
    const auto seen = watcher.seen();
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].title, kTitle);
    EXPECT_EQ(seen[0].text,
        kv::win32::screenText("Not all the data files are at " + folder.sourceFolder()
            + "\nAll eight are missing: appacc.db, appbldgadd.db, appchg.db, appchgst.db, appclose.db, appitems.db, "
              "appres.db and approoms.db."));
    EXPECT_FALSE(seen[0].icon);
    EXPECT_EQ(seen[0].buttons, std::vector<std::wstring> { L"OK" });
    EXPECT_FALSE(seen[0].mainVisible);
    EXPECT_TRUE(seen[0].centred);
    EXPECT_TRUE(fs::is_directory(folder.sourceFolder()));

    w.show();
    pump(w);
    HWND button = w.component(Id::ConvertBtn);
    EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_TRUE(IsWindowEnabled(button));
    EXPECT_EQ(GetFocus(), button);
    pressKey(w, VK_TAB);
    EXPECT_EQ(GetFocus(), w.component(Id::Button1));
    pressKey(w, VK_TAB);
    EXPECT_EQ(GetFocus(), button);
    saveScreenshot(w.handle(), "windows-window-files-missing");
    // Greyed, the picture's red arrow is not drawn; enabled, it is.
    EnableWindow(button, FALSE);
    EXPECT_FALSE(hasPureRed(button));
    EnableWindow(button, TRUE);
    EXPECT_TRUE(hasPureRed(button));
    EXPECT_EQ(watcher.seen().size(), 1U);
}

// Esc does nothing; Space presses the focused button; the window minimises with the application; Enter on
// Close ends the program.
TEST_F(WindowTest, KeyboardAndClosing)
{
    if (!haveFixtureSet("blobs"))
        GTEST_SKIP() << "the shared fixtures are not at " << kFixtures;
    ExeFolder folder("blobs");
    BoxWatcher watcher;
    TMain w(instance, folder.path());
    w.show();
    pump(w);
    EXPECT_FALSE(pressKey(w, VK_ESCAPE));
    EXPECT_TRUE(IsWindowVisible(w.handle()));
    EXPECT_EQ(watcher.seen().size(), 0U);
    EXPECT_FALSE(pressKey(w, VK_SPACE));
    ASSERT_EQ(watcher.seen().size(), 1U);
    EXPECT_EQ(watcher.seen()[0].text.rfind(L"Finished converting.\n", 0), 0U);

    // Minimising the window minimises the application, whose taskbar button brings it back.
    SendMessageW(w.handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    pump(w);
    EXPECT_TRUE(IsIconic(w.applicationHandle()));
    EXPECT_FALSE(IsWindowVisible(w.handle()));
    ShowWindow(w.applicationHandle(), SW_RESTORE);
    pump(w);
    EXPECT_TRUE(IsWindowVisible(w.handle()));
    EXPECT_FALSE(IsIconic(w.applicationHandle()));

    SetFocus(w.component(Id::Button1));
    EXPECT_TRUE(pressKey(w, VK_RETURN));
    EXPECT_FALSE(IsWindow(w.handle()));
    EXPECT_EQ(watcher.seen().size(), 1U);

    TMain again(instance, folder.path());
    again.show();
    pump(again);
    // The close box: no question asked.
    EXPECT_TRUE(SendMessageW(again.handle(), WM_SYSCOMMAND, SC_CLOSE, 0) == 0);
    EXPECT_TRUE(pump(again));
    EXPECT_FALSE(IsWindow(again.handle()));
    EXPECT_EQ(watcher.seen().size(), 1U);
}

// The boxes: the title, the stop icon on the error box only, one OK that Enter, Esc and a click all
// press and a held Enter's repeat does not, wide enough for the caption, centred.
TEST_F(WindowTest, Boxes)
{
    BoxWatcher watcher({ BoxWatcher::Dismiss::Enter, BoxWatcher::Dismiss::Escape, BoxWatcher::Dismiss::Click,
        BoxWatcher::Dismiss::HeldEnter });
    kv::win32::showPlainMessage(nullptr, L"Finished converting.");
    kv::win32::showPlainMessage(nullptr, L"Not all the data files are at C:\\V4SourceFiles\\");
    kv::win32::showErrorBox(nullptr, L"Disk full.");
    kv::win32::showErrorBox(nullptr, L"Disk full.");
    const auto seen = watcher.seen();
    ASSERT_EQ(seen.size(), 4U);
    // The repeat of a held Enter is no press of OK.
    EXPECT_EQ(seen[3].note, "held Enter kept it open");
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].title, kTitle);
        EXPECT_EQ(seen[i].icon, i >= 2);
        EXPECT_EQ(seen[i].buttons, std::vector<std::wstring> { L"OK" });
        EXPECT_TRUE(seen[i].centred);
        EXPECT_TRUE(seen[i].buttonCentred);
        EXPECT_GE(seen[i].width, kv::win32::boxWidthForCaption(kTitle, 96));
    }
    EXPECT_EQ(seen[0].text, L"Finished converting.");
    EXPECT_EQ(seen[2].text, L"Disk full.");
    // Text that is not UTF-8 is shown as Latin-1.
    EXPECT_EQ(kv::win32::screenText("Caf\xe9"), L"Caf\u00e9");
    EXPECT_EQ(kv::win32::screenText("Caf\xc3\xa9"), L"Caf\u00e9");
}

// The window's font at 100 %, 125 %, 150 % and 200 %: a face that has the height asked for at every one
// of them, so the text grows with the layout. On Windows that is "Microsoft Sans Serif"; Wine has no such
// face (fonts-wine brings Windows' bitmap "MS Sans Serif" and Tahoma), so here the fallback to the
// message font's face is the path taken, and the test says which one it met.
TEST_F(WindowTest, TheFontHasTheHeightAskedForAtEveryDensity)
{
    const NONCLIENTMETRICSW metrics = [] {
        NONCLIENTMETRICSW m {};
        m.cbSize = sizeof(m);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(m), &m, 0);
        return m;
    }();
    const std::wstring caption = L"Export data now (takes approx 1 minute)";
    int width96 = 0;
    for (const int dpi : { 96, 120, 144, 192 }) {
        SCOPED_TRACE(dpi);
        HFONT font = kv::win32::createWindowFont(dpi);
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        TEXTMETRICW text {};
        GetTextMetricsW(dc, &text);
        SIZE extent {};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        DeleteObject(font);
        const bool scalableFace = std::wstring(face) == L"Microsoft Sans Serif";
        if (dpi == 96)
            std::printf("the window's font: %ls%s\n", face, scalableFace ? "" : " (the message font's face)");
        EXPECT_TRUE(scalableFace || std::wstring(face) == metrics.lfMessageFont.lfFaceName) << face;
        EXPECT_EQ(text.tmHeight - text.tmInternalLeading, kv::form::scaled(kv::form::FontPixels, dpi));
        EXPECT_TRUE(text.tmPitchAndFamily & TMPF_TRUETYPE) << "a bitmap font stops growing past its cells";
        if (dpi == 96)
            width96 = extent.cx;
        else
            EXPECT_GE(extent.cx, width96 * dpi / 96 * 9 / 10); // the caption grows with the density
    }
}

// The pixels of a rectangle of a window's client area, as it paints them now.
std::vector<COLORREF> pixelsOf(HWND window, const RECT& r)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(window);
    std::vector<COLORREF> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return pixels;
}

int luma(COLORREF c)
{
    return (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
}

// The system's colours set to a dark scheme (light text on dark faces) while it lives.
class DarkColours {
public:
    DarkColours()
    {
        for (std::size_t i = 0; i < std::size(kElements); ++i)
            m_saved[i] = GetSysColor(kElements[i]);
        const COLORREF dark[] = { RGB(32, 32, 32), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255) };
        SetSysColors(static_cast<int>(std::size(kElements)), kElements, dark);
    }
    ~DarkColours() { SetSysColors(static_cast<int>(std::size(kElements)), kElements, m_saved); }
    DarkColours(const DarkColours&) = delete;
    DarkColours& operator=(const DarkColours&) = delete;

private:
    static constexpr INT kElements[] = { COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_WINDOW, COLOR_WINDOWTEXT };
    COLORREF m_saved[std::size(kElements)] {};
};

// With visual styles on and a dark colour scheme, the themed face stays light: the caption is drawn in
// the theme's text colour, not in the scheme's white. The focus rectangle leaves the picture alone, and the
// mouse over the button makes it hot.
TEST_F(WindowTest, TheExportButtonDrawsAsTheSystemDrawsItsButtons)
{
    if (!haveFixtureSet("blobs"))
        GTEST_SKIP() << "the shared fixtures are not at " << kFixtures;
    ExeFolder folder("blobs");
    BoxWatcher watcher;
    TMain w(instance, folder.path());
    w.show();
    pump(w);
    HWND button = w.component(Id::ConvertBtn);
    RECT client;
    GetClientRect(button, &client);
    const int captionLeft = 5 + 16 + 20;
    const RECT caption { captionLeft, 6, captionLeft + 200, client.bottom - 6 };
    const RECT picture { 0, 0, 5 + 16 + 2, client.bottom };

    {
        const DarkColours dark;
        pump(w);
        HTHEME theme = OpenThemeData(button, L"BUTTON");
        COLORREF expected = GetSysColor(COLOR_BTNTEXT);
        if (theme) {
            if (FAILED(GetThemeColor(theme, BP_PUSHBUTTON, PBS_NORMAL, TMT_TEXTCOLOR, &expected)))
                expected = RGB(0, 0, 0);
            CloseThemeData(theme);
        } else {
            std::printf("visual styles are off: the caption is in the scheme's own text colour\n");
        }
        // The strongest ink of the caption is the text colour (the rest is its smoothed edges).
        const std::vector<COLORREF> ink = pixelsOf(button, caption);
        const COLORREF face = ink.front();
        COLORREF strongest = face;
        for (const COLORREF c : ink)
            if (std::abs(luma(c) - luma(face)) > std::abs(luma(strongest) - luma(face)))
                strongest = c;
        EXPECT_LE(std::abs(luma(strongest) - luma(expected)), 40)
            << std::hex << "caption " << strongest << ", text colour " << expected << ", face " << face;
        EXPECT_GE(std::abs(luma(expected) - luma(face)), 100) << "the caption stands out from its face";
        saveScreenshot(w.handle(), "windows-button-dark-colours");
    }

    // The focus rectangle crosses no pixel of the picture.
    SetFocus(w.component(Id::Button1));
    pump(w);
    const std::vector<COLORREF> unfocused = pixelsOf(button, picture);
    SetFocus(button);
    pump(w);
    EXPECT_EQ(pixelsOf(button, picture), unfocused);

    // Hot under the mouse, and no longer once it leaves (the screen's pointer may start out over it).
    SendMessageW(button, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(kv::win32::isHot(button));
    const std::vector<COLORREF> normal = pixelsOf(button, client);
    SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(100, 10));
    EXPECT_TRUE(kv::win32::isHot(button));
    if (HTHEME theme = OpenThemeData(button, L"BUTTON")) {
        CloseThemeData(theme);
        EXPECT_NE(pixelsOf(button, client), normal) << "the theme's hot face";
    }
    SendMessageW(button, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(kv::win32::isHot(button));
    EXPECT_EQ(pixelsOf(button, client), normal);
    EXPECT_TRUE(watcher.seen().empty());
}

// What a screen reader is told of the window: the name of a control through the accessibility interface
// where this system gives one (Wine's oleacc does), else the control's own window text.
std::wstring accessibleName(HWND control)
{
    IAccessible* object = nullptr;
    std::wstring name;
    if (SUCCEEDED(AccessibleObjectFromWindow(
            control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&object)))) {
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        if (SUCCEEDED(object->get_accName(self, &text)) && text) {
            name = text;
            SysFreeString(text);
        }
        object->Release();
    }
    return name.empty() ? windowText(control) : name;
}

// The reading order follows the window: the instructions, the export button, the bar, Close, the version;
// the bar has a name, and during an export the focus is on the bar, not on the panel, which has none.
TEST_F(WindowTest, AScreenReaderReadsTheWindowInItsOrder)
{
    if (!haveFixtureSet("blobs"))
        GTEST_SKIP() << "the shared fixtures are not at " << kFixtures;
    ExeFolder folder("blobs");
    BoxWatcher watcher;
    RecordingMain w(instance, folder.path());
    w.show();
    pump(w);
    std::vector<HWND> order;
    for (HWND child = GetWindow(w.component(Id::Panel3), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        order.push_back(child);
    EXPECT_EQ(order,
        (std::vector<HWND> { w.component(Id::Label7), w.component(Id::ConvertBtn), w.component(Id::ProgressBar1),
            w.component(Id::Button1), w.component(Id::Label3) }));
    EXPECT_EQ(accessibleName(w.component(Id::ProgressBar1)), L"Export progress");
    EXPECT_EQ(accessibleName(w.component(Id::ConvertBtn)), L"Export data now (takes approx 1 minute)");
    // The instructions, above the button, leave its place to it: it is drawn whole, and a click there
    // reaches it.
    POINT inButton { 30 + 5, 72 + 12 };
    ClientToScreen(w.component(Id::Panel3), &inButton);
    EXPECT_EQ(WindowFromPoint(inButton), w.component(Id::ConvertBtn));
    RECT shape {};
    EXPECT_EQ(GetWindowRgnBox(w.component(Id::Label7), &shape), COMPLEXREGION);

    HWND focusDuringExport = nullptr;
    w.onPosition = [&](int position) {
        if (position == 40)
            focusDuringExport = GetFocus();
    };
    pressKey(w, VK_RETURN);
    ASSERT_EQ(watcher.seen().size(), 1U);
    EXPECT_EQ(focusDuringExport, w.component(Id::ProgressBar1));
    EXPECT_EQ(GetFocus(), w.component(Id::ConvertBtn));
}

// Started on a screen of any density (the system's: 96 pixels per inch in the normal run, 144 in the
// second run of scripts/test-windows.sh), the window draws the stored layout scaled for it.
TEST_F(WindowTest, DrawnForTheScreensDensity)
{
    ExeFolder folder;
    BoxWatcher watcher;
    TMain w(instance, folder.path());
    w.show();
    pump(w);
    const int dpi = static_cast<int>(GetDpiForSystem());
    EXPECT_EQ(w.dpi(), dpi);
    RECT client;
    GetClientRect(w.handle(), &client);
    EXPECT_EQ(client.right, kv::form::scaled(kv::form::ClientWidth, dpi));
    EXPECT_EQ(client.bottom, kv::form::scaled(kv::form::ClientHeight, dpi));
    for (const Id id : { Id::Panel3, Id::ProgressBar1, Id::ConvertBtn, Id::Button1 })
        EXPECT_EQ(rectInParent(w.component(id)), kv::form::scaled(kv::form::component(id).rect, dpi));
    // The text grows with the layout: the instructions fill about as much of it as at 100 %.
    const kv::form::Rect instructions = rectInParent(w.component(Id::Label7));
    EXPECT_GE(instructions.width, kv::form::scaled(431, dpi) * 8 / 10);
    EXPECT_GE(instructions.height, kv::form::scaled(65, dpi) * 9 / 10);
    if (dpi != 96)
        saveScreenshot(w.handle(), "windows-window-at-" + std::to_string(dpi) + "-dpi");
}

} // namespace
