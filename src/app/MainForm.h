#pragma once
// The window's handlers as both toolkits run them: what the creation event, the export button and the
// Close button do, in which order they call the core and the window, and how a failure reaches the error
// box. A toolkit implements View (it draws) and calls these from its own events.

#include "export/ExportRun.h"
#include "export/ExportWindow.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace kv::form {

// The folder of the running executable, ending in its separator, or `standIn` where one is given (the
// tests' folders).
std::string executableFolder(const std::optional<std::string>& standIn);

// The text the error box shows for a failure: its message begun as a sentence (sentenceStart), then the
// next step where the failure has one (failureNextStep), with errorBoxText's full stop.
std::string errorBoxTextOf(const std::exception_ptr& failure);

// What the user of the window can do about a failed export, as a sentence: "Close the V4 program and try
// again." for a table held open. Empty where nothing they do would help.
std::string failureNextStep(const FailureRecord& record);

// The box of a start check that found files missing: the check's message and the files it lacks; or, where
// the source folder could not be created beside the program (`exePath`), that, and where to put the
// program instead.
std::string missingFilesText(const FormCreateResult& result, const std::string& exePath);

// Calls `handler`; an exception that leaves it goes to `showErrorBox` as errorBoxTextOf gives it, and
// the caller goes on.
template <typename Handler, typename ShowErrorBox> void callHandler(Handler&& handler, ShowErrorBox&& showErrorBox)
{
    try {
        handler();
    } catch (...) {
        showErrorBox(errorBoxTextOf(std::current_exception()));
    }
}

// What the handlers ask of a toolkit's window, beyond what the export run asks of any window.
class View : public ExportWindow {
public:
    virtual void setConvertButtonEnabled(bool enabled) = 0;
    virtual void focusConvertButton() = 0;
    // The error box: the application title as caption, the stop icon, one OK button and `text` (which
    // errorBoxText has made); modal, centred on the screen. Returns once it has been dismissed.
    virtual void showErrorBox(const std::string& text) = 0;
    // Closes the main window, which ends the program.
    virtual void closeWindow() = 0;
    // Drops the keys and clicks that came while the export ran and the window took no input: they were
    // meant for a window that did not listen, and handed on they would dismiss the box that follows
    // before it is seen, or start another export.
    virtual void dropPendingInput() = 0;
    // Runs `tables` on a thread of its own and then `end` on the window's, and returns at once: the
    // window keeps painting and answering the system meanwhile (input to it is dropped and closing it
    // refused until `end` has run). `tables` moves the bar through the ExportWindow it is given, which
    // hands each position to the window's thread. A view without threads (the tests' fakes) runs both
    // before it returns, as this does.
    virtual void runTables(std::function<void(ExportWindow& progress)> tables, std::function<void()> end);
};

class MainForm {
public:
    explicit MainForm(View& view);

    // The source folder check for the executable's folder `exePath` (ending in its separator): the box of
    // missing files (missingFilesText), or a failure in the error box; then the export button enabled,
    // files or not, since each press checks again.
    void FormCreate(const std::string& exePath);
    // The start check again, and when it passes one whole export run: begun here, its tables written by
    // the view's runTables, its end on the window's thread; then the box of missing files when they still
    // are, a failure in the error box, input that came during the run dropped before either. When the run
    // shows the export button again, the button takes the focus back, so the next Enter does not close the
    // program.
    void ConvertBtnClick();
    void CloseButton1Click();

    ExportSession& session() { return m_session; }

    // Calls `handler`; an exception that leaves it is shown in the error box, and the window goes on.
    template <typename Handler> void call(Handler&& handler)
    {
        callHandler(std::forward<Handler>(handler), [this](const std::string& text) { m_view.showErrorBox(text); });
    }

private:
    void showMissingFiles(const FormCreateResult& result);
    // The end of a press: input that came meanwhile dropped, then `failure` in the error box, or the box of
    // missing files of `result`.
    void endPress(const FormCreateResult& result, const std::exception_ptr& failure);

    View& m_view;
    ExportSession m_session;
    std::string m_exePath;
};

} // namespace kv::form
