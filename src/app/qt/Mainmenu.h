#pragma once
// The program's one window, drawn by Qt: the three steps of a conversion, the export button with the
// progress bar in its place, the version label and the Close button. The components, their places and
// captions come from the window's description (Form.h), the handlers' order from form::MainForm; TMain
// creates the widgets and shows what the handlers and the run ask for.

#include "MainForm.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <thread>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

class BitButton;

// A plain top-level widget rather than a QDialog: a dialog would make its push buttons auto-default, so
// Enter would press whichever is focused-or-default, and would close itself on Esc. This window has no
// default button and Esc does nothing.
//
// The run's own methods (ConvertData, SQLFileCreate, StrippedOfNonAscii) live in the core, where the
// run calls them: ExportSession::ConvertData, kv::SQLFileCreate and kv::StrippedOfNonAscii. The window
// keeps its handlers and GetExePath.
class TMain : public QWidget, public form::View {
    Q_OBJECT
public:
    // Creates every component with its settings and runs the creation event (FormCreate), whose messages
    // are shown before this returns, so before the window is first shown. `exeFolder` stands in for the
    // executable's folder (ending in its separator); the program leaves it empty, tests give their own.
    explicit TMain(std::optional<std::string> exeFolder = std::nullopt, QWidget* parent = nullptr);
    ~TMain() override;

    // The components, in the order the window declares them.
    TDatabase& Database1() { return session().Database1(); }
    TQuery& Query1() { return session().Query1(); }
    QFrame* Panel3;
    QLabel* Label7;
    BitButton* ConvertBtn;
    QProgressBar* ProgressBar1;
    QPushButton* Button1;
    QLabel* Label3;

    // The handlers (Sender is not looked at).
    void FormCreate(QObject* Sender);
    void ConvertBtnClick(QObject* Sender);
    void CloseButton1Click(QObject* Sender);
    // The folder of the running executable, ending in its separator.
    std::string GetExePath() const;

    ExportSession& session() { return m_form.session(); }

    // form::View, with the widgets. The run begins and ends on this thread; its tables are written on a
    // thread of its own (runTables) while the event loop goes on: the window paints, moves the bar as the
    // positions arrive, drops input and refuses to close until the run has ended.
    using QWidget::setCursor;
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createComponents();

    form::MainForm m_form;
    std::optional<std::string> m_exeFolder;
    bool m_waitCursor = false;
    bool m_shownBefore = false;
    bool m_droppingInput = false;
    bool m_exporting = false;
    std::thread m_worker; // writes the tables of the run under way
    std::function<void()> m_endOfTables; // what runs on this thread once they are written
};

// The one window of the process, set as its creation begins.
extern TMain* Main;

} // namespace kv
