#include "MainForm.h"

#include "Form.h"
#include "platform/Platform.h"

#include <exception>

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
        m_view.setConvertButtonVisible(visible);
        if (visible)
            m_view.focusConvertButton();
    }
    void showMessage(const std::string& text) override { m_view.showMessage(text); }

private:
    View& m_view;
};

} // namespace

MainForm::MainForm(View& view)
    : m_view(view)
{
}

void MainForm::FormCreate(const std::string& exePath)
{
    call([&] {
        const FormCreateResult result = m_session.FormCreate(exePath);
        if (result.message)
            m_view.showMessage(*result.message);
        m_view.setConvertButtonEnabled(result.exportEnabled);
    });
}

void MainForm::ConvertBtnClick()
{
    call([&] {
        RunView view(m_view);
        m_session.ConvertBtnClick(view);
    });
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
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) { // the system's own exceptions (kv::Exception) among them
        return errorBoxText(e.what());
    } catch (...) {
        // Nothing in the program throws anything else; a window that stays up still says something.
        return errorBoxText("Unknown failure");
    }
}

} // namespace kv::form
