#pragma once
// The program's one window: the three steps of a conversion, the export button with the progress bar in its
// place, the version label and the Close button. The logic lives in the core (kv::ExportSession); TMain
// keeps the system's handlers and methods as thin calls into it, and shows what the run asks for.

#include "export/ExportRun.h"
#include "export/ExportWindow.h"
#include "export/SQLFileCreate.h"

#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

class BitButton;

// A plain top-level widget rather than a QDialog: a dialog would make its push buttons auto-default, so
// Enter would press whichever is focused-or-default, and would close itself on Esc. This window has no
// default button and Esc does nothing.
class TMain : public QWidget, public ExportWindow {
    Q_OBJECT
public:
    // Creates every component with its settings and runs the creation event (FormCreate), whose messages
    // are shown before this returns, so before the window is first shown. `exeFolder` stands in for the
    // executable's folder (ending in its separator); the program leaves it empty, tests give their own.
    explicit TMain(std::optional<std::string> exeFolder = std::nullopt, QWidget* parent = nullptr);
    ~TMain() override;

    // The components, in the order the window declares them.
    TDatabase& Database1() { return m_session.Database1(); }
    TQuery& Query1() { return m_session.Query1(); }
    QFrame* Panel3;
    QLabel* Label7;
    BitButton* ConvertBtn;
    QProgressBar* ProgressBar1;
    QPushButton* Button1;
    QLabel* Label3;

    // The handlers (Sender is not looked at) and methods.
    void FormCreate(QObject* Sender);
    void ConvertBtnClick(QObject* Sender);
    void ConvertData();
    void CloseButton1Click(QObject* Sender);
    // The folder of the running executable, ending in its separator.
    std::string GetExePath() const;
    // The core's: appends the named table's block to `scriptFile` through Query1 (the run calls it itself).
    TableFigures SQLFileCreate(const std::string& tableName, ScriptFile& scriptFile);
    // The core's: the bytes of `text` in 32..127, line feeds and carriage returns.
    static std::string StrippedOfNonAscii(std::string_view text);

    ExportSession& session() { return m_session; }

    // kv::ExportWindow, with the widgets. The run stays on this thread: the bar is redrawn at once at each
    // new value, without returning to the event loop, so no input is handled meanwhile.
    using QWidget::setCursor;
    void setCursor(TCursor cursor) override;
    void setProgressBarVisible(bool visible) override;
    void setProgressPosition(int position) override;
    void setConvertButtonVisible(bool visible) override;
    void showMessage(const std::string& text) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createComponents();

    ExportSession m_session;
    std::optional<std::string> m_exeFolder;
    bool m_waitCursor = false;
    bool m_shownBefore = false;
};

// The one window of the process, set as its creation begins.
extern TMain* Main;

} // namespace kv
