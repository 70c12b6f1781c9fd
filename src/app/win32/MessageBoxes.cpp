#include "MessageBoxes.h"

#include "Dpi.h"
#include "Form.h"
#include "Mainmenu.h"

namespace kv::win32 {

namespace {

HHOOK boxHook = nullptr;
HHOOK keyHook = nullptr;

// A held key's repeats are no presses of their own: a held Enter that started the export must not dismiss
// the box at its end before it is seen. The box runs its own message loop; this hook sees each of its
// messages before the box does, and a repeat (bit 30: the key was down before) goes no further.
LRESULT CALLBACK dropKeyRepeats(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && (message->message == WM_KEYDOWN || message->message == WM_CHAR)
        && (message->lParam & (LPARAM { 1 } << 30)) != 0)
        return TRUE;
    return CallNextHookEx(keyHook, code, wParam, lParam);
}

// The system's box sizes itself to its text and cuts a longer caption ("Kelvatrop... a V4 to V5" over
// "Finished converting."): once it has laid itself out it is widened to its caption, its OK button put in the
// middle, and the box centred on its screen.
LRESULT CALLBACK fitBox(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code != HC_ACTION || call->message != WM_INITDIALOG)
        return CallNextHookEx(boxHook, code, wParam, lParam);
    // Once the box has laid itself out.
    const HWND box = call->hwnd;
    UnhookWindowsHookEx(boxHook);
    boxHook = nullptr;

    wchar_t caption[256] = {};
    GetWindowTextW(box, caption, 256);
    const int dpi = windowDpi(box);
    RECT frame;
    GetWindowRect(box, &frame);
    const int width = frame.right - frame.left;
    const int wanted = boxWidthForCaption(caption, dpi);
    const int height = frame.bottom - frame.top;
    const int newWidth = wanted > width ? wanted : width;
    // The box's one button (OK) in the middle of its new width.
    RECT client;
    GetClientRect(box, &client);
    const int clientWidth = client.right + newWidth - width;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[16] = {};
        GetClassNameW(child, kind, 16);
        if (lstrcmpiW(kind, L"Button") != 0)
            continue;
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(child, nullptr, (clientWidth - (r.right - r.left)) / 2, r.top, 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    MONITORINFO monitor { sizeof(MONITORINFO), {}, {}, 0 };
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    SetWindowPos(box, nullptr, area.left + (area.right - area.left - newWidth) / 2,
        area.top + (area.bottom - area.top - height) / 2, newWidth, height, SWP_NOZORDER | SWP_NOACTIVATE);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void showBox(HWND owner, const std::wstring& text, UINT icon)
{
    const std::wstring title = screenText(form::ApplicationTitle);
    boxHook = SetWindowsHookExW(WH_CALLWNDPROCRET, fitBox, nullptr, GetCurrentThreadId());
    keyHook = SetWindowsHookExW(WH_MSGFILTER, dropKeyRepeats, nullptr, GetCurrentThreadId());
    MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | icon | MB_SETFOREGROUND);
    if (keyHook) {
        UnhookWindowsHookEx(keyHook);
        keyHook = nullptr;
    }
    if (boxHook) {
        UnhookWindowsHookEx(boxHook);
        boxHook = nullptr;
    }
}

} // namespace

std::wstring screenText(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length > 0) {
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
        return wide;
    }
    std::wstring latin1;
    for (const char c : text)
        latin1 += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return latin1;
}

void showPlainMessage(HWND owner, const std::wstring& text)
{
    showBox(owner, text, 0);
}

void showErrorBox(HWND owner, const std::wstring& text)
{
    showBox(owner, text, MB_ICONHAND);
}

int boxWidthForCaption(const std::wstring& caption, int dpi)
{
    const NONCLIENTMETRICSW metrics = nonClientMetrics(dpi);
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent {};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    // The caption, the close button, the frame on both sides and some air between them.
    const int frame = systemMetric(SM_CXFIXEDFRAME, dpi) + systemMetric(SM_CXPADDEDBORDER, dpi);
    return extent.cx + 2 * metrics.iCaptionWidth + 2 * frame + form::scaled(24, dpi);
}

} // namespace kv::win32
