/*
 * Carries out the creation event and the presses of the two buttons, and words the boxes they lead
 * to. A press of the export button checks the source files again, begins the run, hands the table
 * writing to the view and finishes in the end callback; a press that gets no further than the
 * check or the beginning goes straight to its box. A failure caught on the way is held as an
 * exception_ptr until pending input is dropped, and only then turned into text. FormCreate has to
 * run first, since it stores the folder that the missing-files text names.
 */
#include "MainForm.h"

#include "Form.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "platform/Platform.h"

#include <exception>
#include <functional>
#include <utility>

namespace kv::form {

namespace {

// The view as the run sees it: the export button that is shown again takes the focus back.
class RunView final : public ExportWindow {
public:
    explicit RunView(View& view)
        : m_view(view)
    {
    }
    void setCursor(TCursor cursor) override { m_view.setCursor(cursor); }
    void setProgressBarVisible(bool visible) override { m_view.setProgressBarVisible(visible); }
    void setProgressPosition(int position) override { m_view.setProgressPosition(position); }
    void setConvertButtonVisible(bool visible) override
    {
        // Shown before it is focused, since a hidden control cannot take the focus.
        m_view.setConvertButtonVisible(visible);
        if (visible)
            m_view.focusConvertButton();
    }
    void showMessage(const std::string& text) override
    {
        m_view.dropPendingInput();
        m_view.showMessage(text);
    }

private:
    View& m_view;
};

} // namespace

void View::runTables(std::function<void(ExportWindow& progress)> tables, std::function<void()> end)
{
    // A view without threads: the tables, then the end, before this returns.
    const std::function<void(ExportWindow&)> writeTables = std::move(tables);
    const std::function<void()> endRun = std::move(end);
    writeTables(*this);
    endRun();
}

MainForm::MainForm(View& view)
    : m_view(view)
{
}

void MainForm::FormCreate(const std::string& exePath)
{
    m_exePath = exePath;
    call([&] { showMissingFiles(m_session.FormCreate(exePath)); });
    // Stands outside call, so the button is enabled even when the check has thrown.
    m_view.setConvertButtonEnabled(true);
}

void MainForm::ConvertBtnClick()
{
    RunView view(m_view);
    FormCreateResult result;
    std::exception_ptr failure;
    bool begun = false;
    try {
        result = m_session.CheckAgain();
        // BeginExport is not called when the check fails. If either call throws, begun stays false
        // and the press ends below with the failure.
        begun = result.exportEnabled && m_session.BeginExport(view);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!begun) {
        endPress(result, failure);
        return;
    }
    // runTables may return before the tables are written, so no local is captured by reference:
    // result is copied and the end makes its own RunView. The MainForm is captured by pointer and
    // must outlive the run.
    m_view.runTables([this](ExportWindow& progress) { m_session.WriteTables(progress); },
        [this, result] {
            RunView end(m_view);
            std::exception_ptr failed;
            // Caught here because ConvertBtnClick may have returned by now, and a handler around
            // that call would no longer see the exception.
            try {
                m_session.EndExport(end);
            } catch (...) {
                failed = std::current_exception();
            }
            endPress(result, failed);
        });
}

void MainForm::endPress(const FormCreateResult& result, const std::exception_ptr& failure)
{
    m_view.dropPendingInput();
    // The failure goes first: when CheckAgain threw, result is still as it was default-made and
    // says nothing about the files.
    if (failure)
        m_view.showErrorBox(errorBoxTextOf(failure));
    else
        showMissingFiles(result);
}

void MainForm::showMissingFiles(const FormCreateResult& result)
{
    // The message alone decides whether a box appears; the other fields only shape its text.
    if (result.message)
        m_view.showMessage(missingFilesText(result, m_exePath));
}

void MainForm::CloseButton1Click()
{
    m_view.closeWindow();
}

std::string executableFolder(const std::optional<std::string>& standIn)
{
    if (standIn)
        return *standIn;
    // The core's own lookup, so the path is in the encoding the core's file calls expect.
    return GetExePath(platform::executablePath());
}

std::string errorBoxTextOf(const std::exception_ptr& failure)
{
    // Rethrown so that the handlers can sort it by type. The pointer must hold an exception, as
    // rethrowing a null one is undefined.
    try {
        std::rethrow_exception(failure);
    } catch (const ExportFailure& e) {
        const std::string step = failureNextStep(e.record());
        std::string text = sentenceStart(e.what());
        if (step.empty())
            return errorBoxText(text);
        // With a sentence to follow, any ending but "." gets one, unlike in errorBoxText: "Failed
        // (code 5)" becomes "Failed (code 5)." before the next step.
        if (!text.empty() && text.back() != '.')
            text += '.';
        return text + " " + step;
    } catch (const std::exception& e) { // the system's own exceptions (kv::Exception) among them
        return errorBoxText(sentenceStart(e.what()));
    } catch (...) {
        // Nothing in the program throws anything else; a window that stays up still says something.
        return errorBoxText("Unknown failure");
    }
}

std::string failureNextStep(const FailureRecord& record)
{
    const int code = record.ioCode;
    // Tested before the step, so a full disk gets the same advice wherever it struck.
    if (code == iocode::kDiskFull)
        return "Make room on the disk and try again.";
    switch (record.step) {
    case ExportStep::ExportingTable:
        if (record.sourceIoCode == iocode::kHeldOpen || record.sourceIoCode == iocode::kLocked)
            return "Close the V4 program and try again.";
        // An I/O error on either side gets no advice here, so the damaged-table advice below is
        // reached only when both codes are zero.
        if (record.sourceIoCode != 0 || code != 0)
            return {};
        return "Copy the table again from the V4 installation; if it stays damaged, the command line's --salvage "
               "writes what can be read.";
    case ExportStep::CheckingScript:
    case ExportStep::CheckingReport:
    case ExportStep::ReplacingReport:
    case ExportStep::ReplacingScript:
        // The earlier file is held by another program. (Access denied to it asks whether it is open in one
        // already, in the message.)
        if (code == iocode::kHeldOpen || code == iocode::kLocked)
            return "Close the program that has it open and try again.";
        if (code == iocode::kWriteProtected)
            return "Move the program to a folder you can write to, such as your Desktop.";
        return {};
    case ExportStep::CreatingScript:
    case ExportStep::WritingReport:
        // While creating, access denied points to the folder, so it gets the same advice as write
        // protection; the checking and replacing steps above give none for it.
        if (code == iocode::kAccessDenied || code == iocode::kWriteProtected)
            return "Move the program to a folder you can write to, such as your Desktop.";
        return {};
    case ExportStep::ClosingScript:
        return {};
    }
    // Reached only by a step value that none of the cases names.
    return {};
}

std::string missingFilesText(const FormCreateResult& result, const std::string& exePath)
{
    const std::string folder = exePath.empty() ? std::string("the current folder") : exePath;
    if (result.sourceFolderNotCreated) {
        const std::string source = exePath + SourceFolderName;
        // Something already has the folder's name, so moving the program is not the remedy; the
        // rename is offered instead.
        if (platform::pathKind(source) != platform::PathKind::Missing)
            return std::string("The tables go in a folder named ") + SourceFolderName + " beside the program, but "
                + source + " is a file, not a folder.\nRename or remove that file, then press the export button.";
        return std::string("The folder ") + SourceFolderName + " for the tables cannot be created in " + folder
            + ": the program's folder cannot be written.\nMove the program to a folder you can write to, such as "
              "your Desktop, and start it there.";
    }
    std::string text = result.message.value_or("");
    if (!result.missingFiles.empty()) {
        // The list follows the check's message on a line of its own. With two files gone it begins
        // "Missing: "; the other wording needs as many names as RequiredSourceFiles holds.
        text += "\n"
            + std::string(
                result.missingFiles.size() == RequiredSourceFiles.size() ? "All eight are missing: " : "Missing: ")
            + listText(result.missingFiles) + ".";
    }
    return text;
}

} // namespace kv::form
