#pragma once
// The program's one window on Windows, drawn with plain Win32 and common controls: the components, their
// places and captions come from the window's description (Form.h), the handlers' order from
// form::MainForm; TMain creates the controls and shows what the handlers and the run ask for.
//
// As on the Qt side, the run's own methods (ConvertData, SQLFileCreate, StrippedOfNonAscii) live in the
// core, where the run calls them; the window keeps its handlers and GetExePath.

#include "Form.h"
#include "MainForm.h"
#include "PictureButton.h"

#include <windows.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace kv::win32 {

// The messages the thread that writes the tables posts to the main window: the bar's new position (in
// wParam), and that the tables are written.
inline constexpr UINT ProgressMessage = WM_APP + 1;
inline constexpr UINT TablesWrittenMessage = WM_APP + 2;

// The control identifier of a component (GetDlgItem on its parent finds it).
constexpr int controlId(form::Id id)
{
    return 100 + static_cast<int>(id);
}

// The registered window classes: the application's hidden owner window (its taskbar button carries the
// application title), the main window and Panel3.
inline constexpr wchar_t ApplicationClass[] = L"KelvatropeApplication";
inline constexpr wchar_t MainClass[] = L"KelvatropeMain";
inline constexpr wchar_t PanelClass[] = L"KelvatropePanel";

class TMain : public form::View {
public:
    // Creates the application's owner window, the main window and every component, and runs the creation
    // event (FormCreate), whose boxes are shown before this returns, so before the window is first shown.
    // `exeFolder` stands in for the executable's folder (ending in its separator); the program leaves it
    // empty, tests give their own.
    explicit TMain(HINSTANCE instance, std::optional<std::string> exeFolder = std::nullopt);
    ~TMain() override;
    TMain(const TMain&) = delete;
    TMain& operator=(const TMain&) = delete;

    // Shows the window centred on its screen and gives the first focus: the export button when it is
    // enabled, else Close.
    void show();
    // What the message loop does with a message before dispatching it: Enter presses the focused button,
    // Tab moves between the buttons, Esc does nothing. Returns whether it has been handled.
    bool preTranslate(MSG& message);

    HWND handle() const { return m_window; }
    HWND applicationHandle() const { return m_application; }
    HWND component(form::Id id) const { return m_components[static_cast<std::size_t>(id)]; }
    // The pixels per inch the layout is drawn for.
    int dpi() const { return m_dpi; }
    bool waitCursor() const { return m_waitCursor; }

    // The handlers (Sender is not looked at).
    void FormCreate(HWND Sender);
    void ConvertBtnClick(HWND Sender);
    void CloseButton1Click(HWND Sender);
    // The folder of the running executable, ending in its separator.
    std::string GetExePath() const;

    ExportSession& session() { return m_form.session(); }

    // form::View, with the controls. The run begins and ends on this thread; its tables are written on a
    // thread of its own (runTables) while the message loop goes on: the window paints, moves the bar as
    // the positions arrive, shows the hourglass, drops input and refuses to close until the run has ended.
    void setCursor(TCursor cursor) override;
    void setProgressBarVisible(bool visible) override;
    void setProgressPosition(int position) override;
    void setConvertButtonVisible(bool visible) override;
    void showMessage(const std::string& text) override;
    void setConvertButtonEnabled(bool enabled) override;
    void focusConvertButton() override;
    void showErrorBox(const std::string& text) override;
    void closeWindow() override;
    void dropPendingInput() override;
    void runTables(std::function<void(ExportWindow& progress)> tables, std::function<void()> end) override;

    // Whether the tables of an export are being written (its end not yet run).
    bool exporting() const { return m_exporting; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void createComponents(HINSTANCE instance);
    void layOut();
    void showFocusCues();

    form::MainForm m_form;
    std::optional<std::string> m_exeFolder;
    HWND m_application = nullptr;
    HWND m_window = nullptr;
    std::array<HWND, form::Components.size()> m_components {};
    HFONT m_font = nullptr;
    HFONT m_labelFont = nullptr; // Label7's font, narrowed where the window's font is too wide for it
    ButtonPicture m_picture;
    int m_dpi = form::DesignDpi;
    bool m_waitCursor = false;
    bool m_destroying = false;
    bool m_exporting = false;
    std::thread m_worker; // writes the tables of the run under way
    std::function<void()> m_endOfTables; // what runs on this thread once they are written
    HWND m_lastFocus = nullptr; // the control that had the focus when the window was last deactivated
};

// The one window of the process, set as its creation begins.
extern TMain* Main;

// UTF-16 for the screen from the core's text: UTF-8 where it is valid UTF-8 (file names and our own
// messages), else each byte as its Latin-1 character.
std::wstring screenText(std::string_view text);

} // namespace kv::win32
