// The main window's messages: the window procedure of TMain's windows and what each message does.

#include "Mainmenu.h"

#include "PictureButton.h"

#include <commctrl.h>

namespace kv::win32 {

LRESULT CALLBACK TMain::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handleMessage(window, message, wParam, lParam);
}

LRESULT TMain::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Panel3 hands what its controls tell it to the main window.
    if (window == component(form::Id::Panel3)) {
        if (message == WM_COMMAND || message == WM_DRAWITEM || message == WM_CTLCOLORSTATIC
            || message == WM_CTLCOLORBTN)
            return SendMessageW(m_window, message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // The application's window: the taskbar's minimise, restore and close act on the main window.
    if (window == m_application) {
        switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && IsWindowVisible(m_window)) {
                SetActiveWindow(GetLastActivePopup(m_window));
                return 0;
            }
            break;
        case WM_SIZE:
            // Minimised, the application hides its window; restored from the taskbar, it shows it again.
            if (wParam == SIZE_MINIMIZED)
                ShowWindow(m_window, SW_HIDE);
            else if (wParam == SIZE_RESTORED && IsWindow(m_window) && !IsWindowVisible(m_window))
                ShowWindow(m_window, SW_SHOW);
            break;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                if (IsWindowEnabled(m_window))
                    PostMessageW(m_window, WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        default:
            break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (window != m_window)
        return DefWindowProcW(window, message, wParam, lParam);

    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            if (LOWORD(wParam) == controlId(form::Id::ConvertBtn))
                ConvertBtnClick(reinterpret_cast<HWND>(lParam));
            else if (LOWORD(wParam) == controlId(form::Id::Button1))
                CloseButton1Click(reinterpret_cast<HWND>(lParam));
        }
        return 0; // IDCANCEL from Esc among the rest: nothing
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlID == static_cast<UINT>(controlId(form::Id::ConvertBtn))) {
            drawPictureButton(item, m_picture, m_font, m_dpi);
            return TRUE;
        }
        break;
    }
    case WM_SETCURSOR:
        // While the run has the hourglass, every control of the window shows it.
        if (m_waitCursor) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
        // The window is no dialog, so it keeps its focused control across a box itself.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(m_window, focus))
                m_lastFocus = focus;
        } else if (m_lastFocus && IsWindowVisible(m_lastFocus) && IsWindowEnabled(m_lastFocus)) {
            SetFocus(m_lastFocus);
            showFocusCues();
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // Minimising the window minimises the application, whose taskbar button restores it.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            ShowWindow(m_application, SW_MINIMIZE);
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        // Moved to a screen of another density: the same layout at the new scale, where the system says.
        m_dpi = HIWORD(wParam);
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(
            m_window, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        layOut();
        return 0;
    }
    case ProgressMessage:
        setProgressPosition(static_cast<int>(wParam));
        return 0;
    case TablesWrittenMessage: {
        m_worker.join();
        const std::function<void()> end = std::move(m_endOfTables);
        end();
        m_exporting = false;
        return 0;
    }
    case WM_CLOSE:
        // Not while an export runs: its script is half written; the window closes once it has ended.
        if (m_exporting) {
            MessageBeep(MB_OK);
            return 0;
        }
        DestroyWindow(m_window);
        return 0;
    case WM_DESTROY:
        // Closing the main window ends the message loop, and with it the program (a window destroyed with
        // its TMain, as tests do, leaves the loop alone).
        if (!m_destroying)
            PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace kv::win32
