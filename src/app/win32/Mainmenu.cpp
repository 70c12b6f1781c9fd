#include "Mainmenu.h"

#include "Accessibility.h"
#include "Dpi.h"
#include "Fonts.h"
#include "MessageBoxes.h"
#include "OneWindowPerFolder.h"
#include "PictureButton.h"
#include "resource.h"

#include <commctrl.h>

#include <string>

namespace kv::win32 {

TMain* Main = nullptr;

namespace {

constexpr DWORD MainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

form::Rect scaledRect(form::Id id, int dpi)
{
    return form::scaled(form::component(id).rect, dpi);
}

} // namespace

TMain::TMain(HINSTANCE instance, std::optional<std::string> exeFolder)
    : m_form(*this)
    , m_exeFolder(std::move(exeFolder))
{
    Main = this;
    static const bool registered = [instance] {
        const INITCOMMONCONTROLSEX controls { sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES };
        InitCommonControlsEx(&controls);
        WNDCLASSEXW c {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = windowProc;
        c.hInstance = instance;
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        // The executable's icon, which the application and its window show.
        c.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_BED));
        c.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_BED), IMAGE_ICON,
            GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        for (const wchar_t* name : { ApplicationClass, MainClass, PanelClass }) {
            c.lpszClassName = name;
            RegisterClassExW(&c);
        }
        return true;
    }();
    (void)registered;

    // The application's own window, as the framework keeps one: visible but of no size, it owns the main
    // window and so carries the taskbar button, with the application title; the main window's title bar
    // shows its own caption.
    const std::wstring title = screenText(form::ApplicationTitle);
    m_application = CreateWindowExW(0, ApplicationClass, title.c_str(),
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, GetSystemMetrics(SM_CXSCREEN) / 2,
        GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, instance, this);
    // A second start in this folder finds it, even while the creation event's box is up.
    markWindowOfFolder(m_application, GetExePath());
    const std::wstring caption = screenText(form::Caption);
    m_window = CreateWindowExW(WS_EX_CONTROLPARENT, MainClass, caption.c_str(), MainStyle, CW_USEDEFAULT, CW_USEDEFAULT,
        form::ClientWidth, form::ClientHeight, m_application, nullptr, instance, this);
    m_dpi = windowDpi(m_window);
    m_picture = loadButtonPicture(instance);
    createComponents(instance);
    layOut();
    FormCreate(m_window);
}

TMain::~TMain()
{
    if (m_worker.joinable())
        m_worker.join();
    m_destroying = true;
    if (IsWindow(m_window))
        DestroyWindow(m_window);
    if (IsWindow(m_application))
        DestroyWindow(m_application);
    DeleteObject(m_font);
    if (m_labelFont)
        DeleteObject(m_labelFont);
    deleteButtonPicture(m_picture);
    if (Main == this)
        Main = nullptr;
}

void TMain::createComponents(HINSTANCE instance)
{
    for (std::size_t i = 0; i < form::Components.size(); ++i) {
        const form::Component& c = form::Components[i];
        const auto id = static_cast<form::Id>(i);
        HWND parent = c.kind == form::Kind::Panel ? m_window : component(form::Id::Panel3);
        const wchar_t* kind = L"";
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        DWORD extended = 0;
        std::wstring text = screenText(c.caption);
        switch (c.kind) {
        case form::Kind::Panel:
            kind = PanelClass;
            extended = WS_EX_CONTROLPARENT; // Tab reaches the buttons inside it
            break;
        case form::Kind::Label:
            kind = WC_STATICW;
            style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
            if (id == form::Id::Label7)
                text = screenText(form::instructions("\r\n"));
            break;
        case form::Kind::ProgressBar:
            kind = PROGRESS_CLASSW;
            break;
        case form::Kind::PictureButton:
            kind = WC_BUTTONW;
            style |= WS_TABSTOP | BS_OWNERDRAW;
            break;
        case form::Kind::Button:
            kind = WC_BUTTONW;
            style |= WS_TABSTOP | BS_PUSHBUTTON;
            break;
        }
        if (!c.enabledAsLoaded)
            style |= WS_DISABLED;
        m_components[i] = CreateWindowExW(extended, kind, text.c_str(), style, 0, 0, 0, 0, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId(id))), instance, this);
    }
    trackHover(component(form::Id::ConvertBtn));
    HWND bar = component(form::Id::ProgressBar1);
    SendMessageW(bar, PBM_SETRANGE32, form::ProgressMinimum, form::ProgressMaximum);
    SendMessageW(bar, PBM_SETPOS, form::ProgressMinimum, 0);

    // The stacking order within Panel3, top first, is the order a screen reader reads them in and the tab
    // order: the instructions, then ConvertBtn, ProgressBar1 and Button1, then the version. It puts the
    // export button above the bar that shares its place; the instructions, above the button, leave its
    // place out of their window (layOut).
    for (const form::Id id :
        { form::Id::Label7, form::Id::ConvertBtn, form::Id::ProgressBar1, form::Id::Button1, form::Id::Label3 })
        SetWindowPos(component(id), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    nameForScreenReaders(bar, screenText(form::ProgressBarName));
}

// Places and sizes everything for the current pixel density: the layout at 150 % and 200 % is the one at
// 100 % made larger, the font with it.
void TMain::layOut()
{
    HFONT font = createWindowFont(m_dpi);
    for (std::size_t i = 0; i < form::Components.size(); ++i) {
        const auto id = static_cast<form::Id>(i);
        HWND control = component(id);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        form::Rect r = scaledRect(id, m_dpi);
        if (form::Components[i].kind == form::Kind::Label) {
            // A label sizes itself to its text; the instructions in glyphs narrow enough for their width.
            SIZE size = textSize(control, font);
            if (id == form::Id::Label7 && size.cx > r.width) {
                if (m_labelFont)
                    DeleteObject(m_labelFont);
                m_labelFont = narrowedToFit(control, font, r.width);
                size = textSize(control, m_labelFont);
                SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_labelFont), FALSE);
            }
            r.width = size.cx;
            r.height = size.cy;
        }
        SetWindowPos(control, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (id == form::Id::Label7) {
            // The instructions' last line stands beside the export button, which their rectangle reaches
            // into: their window leaves the button's place (and the bar's) to the button.
            const form::Rect button = scaledRect(form::Id::ConvertBtn, m_dpi);
            HRGN shape = CreateRectRgn(0, 0, r.width, r.height);
            HRGN place = CreateRectRgn(button.left - r.left, button.top - r.top, button.left - r.left + button.width,
                button.top - r.top + button.height);
            CombineRgn(shape, shape, place, RGN_DIFF);
            DeleteObject(place);
            SetWindowRgn(control, shape, TRUE); // the window owns the region from here on
        }
    }
    if (m_font)
        DeleteObject(m_font);
    m_font = font;

    // The frame around the client area is what the system makes it at this density: measured, not assumed.
    RECT frame;
    RECT client;
    GetWindowRect(m_window, &frame);
    GetClientRect(m_window, &client);
    const int width = form::scaled(form::ClientWidth, m_dpi) + (frame.right - frame.left) - client.right;
    const int height = form::scaled(form::ClientHeight, m_dpi) + (frame.bottom - frame.top) - client.bottom;
    SetWindowPos(m_window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(m_window, nullptr, TRUE);
}

void TMain::show()
{
    RECT frame;
    GetWindowRect(m_window, &frame);
    MONITORINFO monitor { sizeof(MONITORINFO), {}, {}, 0 };
    GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(m_window, nullptr, area.left + (area.right - area.left - width) / 2,
        area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
    SetActiveWindow(m_window);
    m_lastFocus = nullptr;
    for (const form::Id id : form::FocusOrder) {
        if (IsWindowEnabled(component(id))) {
            SetFocus(component(id));
            break;
        }
    }
    showFocusCues();
    UpdateWindow(m_window);
}

// The focused button is always marked: Windows hides focus rectangles until a key is pressed.
void TMain::showFocusCues()
{
    SendMessageW(m_window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

bool TMain::preTranslate(MSG& message)
{
    if (!IsWindow(m_window))
        return false;
    // While the tables are written the window takes no input: keys and clicks in it are dropped, not kept
    // for after the run (a click on the title bar still moves or minimises it).
    const bool input = (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST)
        || (message.message > WM_MOUSEMOVE && message.message <= WM_MOUSELAST);
    if (m_exporting && input && (message.hwnd == m_window || IsChild(m_window, message.hwnd)))
        return true;
    // Enter presses the focused button and nothing else (neither button is the window's default). A held
    // Enter presses once: its repeats (bit 30, the key was down before) are no presses of their own.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        if ((message.lParam & (LPARAM { 1 } << 30)) != 0)
            return true;
        for (const form::Id id : form::FocusOrder) {
            if (message.hwnd == component(id)) {
                SendMessageW(message.hwnd, BM_CLICK, 0, 0);
                return true;
            }
        }
    }
    // Tab and the arrow keys move between the buttons; Esc becomes IDCANCEL, which nothing handles.
    return IsDialogMessageW(m_window, &message) != FALSE;
}

void TMain::FormCreate(HWND /*Sender*/)
{
    m_form.FormCreate(GetExePath());
}

void TMain::ConvertBtnClick(HWND /*Sender*/)
{
    m_form.ConvertBtnClick();
}

void TMain::CloseButton1Click(HWND /*Sender*/)
{
    m_form.CloseButton1Click();
}

std::string TMain::GetExePath() const
{
    return form::executableFolder(m_exeFolder);
}

void TMain::setCursor(TCursor cursor)
{
    m_waitCursor = cursor == TCursor::crHourGlass;
    SetCursor(LoadCursorW(nullptr, m_waitCursor ? IDC_WAIT : IDC_ARROW));
}

void TMain::setProgressBarVisible(bool visible)
{
    ShowWindow(component(form::Id::ProgressBar1), visible ? SW_SHOWNA : SW_HIDE);
    UpdateWindow(component(form::Id::Panel3));
}

void TMain::setProgressPosition(int position)
{
    HWND bar = component(form::Id::ProgressBar1);
    // A themed bar glides towards a higher position on timers, which need the message loop; it takes a
    // lower one at once, so the bar is set one past the value and back.
    if (position < form::ProgressMaximum) {
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position + 1), 0);
    } else {
        SendMessageW(bar, PBM_SETRANGE32, form::ProgressMinimum, form::ProgressMaximum + 1);
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position + 1), 0);
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
        SendMessageW(bar, PBM_SETRANGE32, form::ProgressMinimum, form::ProgressMaximum);
    }
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    UpdateWindow(bar);
}

void TMain::setConvertButtonVisible(bool visible)
{
    // While the button is hidden, the focus is on the bar in its place, which a screen reader names and
    // reads the progress of (a hidden button's focus would pass to the panel, which has no name).
    HWND bar = component(form::Id::ProgressBar1);
    if (!visible && IsWindowVisible(bar) && GetFocus() == component(form::Id::ConvertBtn))
        SetFocus(bar);
    ShowWindow(component(form::Id::ConvertBtn), visible ? SW_SHOWNA : SW_HIDE);
    UpdateWindow(component(form::Id::Panel3));
}

void TMain::showMessage(const std::string& text)
{
    showPlainMessage(m_window, screenText(text));
}

void TMain::setConvertButtonEnabled(bool enabled)
{
    EnableWindow(component(form::Id::ConvertBtn), enabled ? TRUE : FALSE);
}

void TMain::focusConvertButton()
{
    SetFocus(component(form::Id::ConvertBtn));
    m_lastFocus = component(form::Id::ConvertBtn);
    showFocusCues();
}

void TMain::showErrorBox(const std::string& text)
{
    win32::showErrorBox(m_window, screenText(text));
}

void TMain::dropPendingInput()
{
    // The keys and clicks that waited in this thread's queue while the export ran; everything else stays.
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | PM_NOYIELD) != FALSE) { }
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE | PM_NOYIELD) != FALSE) { }
}

namespace {

// The run's window as the thread that writes the tables sees it: each new position of the bar posted to
// the main window, in order; WriteTables asks nothing else of it.
class PostedProgress final : public ExportWindow {
public:
    explicit PostedProgress(HWND window)
        : m_window(window)
    {
    }
    void setProgressPosition(int position) override
    {
        PostMessageW(m_window, ProgressMessage, static_cast<WPARAM>(position), 0);
    }
    void setCursor(TCursor /*cursor*/) override { }
    void setProgressBarVisible(bool /*visible*/) override { }
    void setConvertButtonVisible(bool /*visible*/) override { }
    void showMessage(const std::string& /*text*/) override { }

private:
    HWND m_window;
};

} // namespace

void TMain::runTables(std::function<void(ExportWindow& progress)> tables, std::function<void()> end)
{
    m_exporting = true;
    m_endOfTables = std::move(end);
    m_worker = std::thread([window = m_window, tables = std::move(tables)] {
        PostedProgress progress(window);
        tables(progress);
        // After the last position, so the bar has reached it when the end runs.
        PostMessageW(window, TablesWrittenMessage, 0, 0);
    });
}

void TMain::closeWindow()
{
    DestroyWindow(Main->m_window);
}

} // namespace kv::win32
