// What both windows share: the window's description as the toolkits draw it, scaled for the screen, the
// error box's text, and the handlers' order of calls on the window (with a recording view, no toolkit).

#include "Form.h"
#include "MainForm.h"
#include "support/ExportRunSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using kv::form::Id;
using kv::form::Rect;
using kv::test::FakeScriptWriter;
using kv::test::NoFolders;
using kv::test::RecordingWindow;
using kv::test::ScratchFolder;

// The positions, sizes and captions are the stored form's, which the user sees: restated here row by row on
// purpose, so that a change to the window's description is a deliberate one.
TEST(Form, ComponentsAsTheWindowStoresThem)
{
    using kv::form::component;
    EXPECT_EQ(component(Id::Panel3).rect, (Rect { 8, 8, 465, 193 }));
    EXPECT_EQ(component(Id::Label7).rect, (Rect { 16, 24, 431, 65 }));
    EXPECT_EQ(component(Id::Label3).rect, (Rect { 0, 144, 79, 13 }));
    EXPECT_EQ(component(Id::Label3).caption, "2020-09-21 V1.0");
    EXPECT_EQ(component(Id::ProgressBar1).rect, (Rect { 30, 73, 419, 24 }));
    EXPECT_EQ(component(Id::ConvertBtn).rect, (Rect { 30, 72, 419, 25 }));
    EXPECT_EQ(component(Id::ConvertBtn).caption, "Export data now (takes approx 1 minute)");
    EXPECT_FALSE(component(Id::ConvertBtn).enabledAsLoaded);
    EXPECT_EQ(component(Id::Button1).rect, (Rect { 160, 104, 145, 25 }));
    EXPECT_EQ(component(Id::Button1).caption, "Close");
    // Each Id names its own row, and the button lies above the bar: it comes later.
    const char* names[] = { "Panel3", "Label7", "Label3", "ProgressBar1", "ConvertBtn", "Button1" };
    for (std::size_t i = 0; i < kv::form::Components.size(); ++i)
        EXPECT_EQ(kv::form::Components[i].name, names[i]);
    EXPECT_EQ(kv::form::instructions("|"),
        "1. Copy existing V4 data files to the V4SourceFiles folder (subfolder to this application folder)| |"
        "2. Delete any source V4 data files named PdoxUsrs.lck or Paradox.lck or PdoxUsrs.lck| |3.");
}

// At 150 % and 200 % the layout is the one at 100 % made larger: the bar still lies inside the button,
// one step lower at the top, with the same left, right and bottom edges.
TEST(Form, ScaledLayoutKeepsItsShape)
{
    for (const int dpi : { 96, 120, 144, 192 }) {
        SCOPED_TRACE(dpi);
        const Rect bar = scaled(kv::form::component(Id::ProgressBar1).rect, dpi);
        const Rect button = scaled(kv::form::component(Id::ConvertBtn).rect, dpi);
        EXPECT_EQ(bar.left, button.left);
        EXPECT_EQ(bar.left + bar.width, button.left + button.width);
        EXPECT_EQ(bar.top + bar.height, button.top + button.height);
        EXPECT_GT(bar.top, button.top);
    }
    for (const auto& c : kv::form::Components)
        EXPECT_EQ(scaled(c.rect, 96), c.rect) << c.name;
    EXPECT_EQ(scaled(kv::form::component(Id::Button1).rect, 192), (Rect { 320, 208, 290, 50 }));
    EXPECT_EQ(scaled(kv::form::component(Id::Button1).rect, 144), (Rect { 240, 156, 218, 38 }));
    EXPECT_EQ(kv::form::scaled(kv::form::ClientWidth, 144), 717);
    EXPECT_EQ(kv::form::scaled(kv::form::FontPixels, 144), 17);
}

TEST(Form, ErrorBoxFullStopRule)
{
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        { "Disk full", "Disk full." }, { "I/O error 112", "I/O error 112." }, { "Not found.", "Not found." },
        { "Cannot open (code 5)", "Cannot open (code 5)" },
        { "/tmp/", "/tmp/." }, // the slash's code is above the full stop's
        { "A-", "A-" }, // the hyphen's is below it
        { "A ", "A " }, { "", "" }, { "Caf\xc3\xa9", "Caf\xc3\xa9." }, // a byte above 127 counts as above the full stop
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::form::errorBoxText(c.message), c.shown) << c.message;

    std::string shown;
    kv::form::callHandler([] { throw kv::EInOutError(101); }, [&](const std::string& text) { shown = text; });
    EXPECT_EQ(shown, "Disk full.");
    kv::form::callHandler(
        [] { throw std::runtime_error("out of memory (std::exception)"); }, [&](const std::string& t) { shown = t; });
    EXPECT_EQ(shown, "Out of memory (std::exception)");
}

// A message that begins with a word begins with a capital; one that begins with a file's name or a path
// keeps the name as the file has it.
TEST(Form, SentenceStart)
{
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        { "cannot write the script /x/KelvatropeV4Data.sql: access is denied",
            "Cannot write the script /x/KelvatropeV4Data.sql: access is denied" },
        { "appres.db: record 3, field Datum: damaged", "appres.db: record 3, field Datum: damaged" },
        { "/tmp/V4SourceFiles/: appres.db and APPRES.DB differ",
            "/tmp/V4SourceFiles/: appres.db and APPRES.DB differ" },
        { "V4SourceFiles/appchg.db: the table does not exist", "V4SourceFiles/appchg.db: the table does not exist" },
        { "Disk full", "Disk full" },
        { "", "" },
        { "x", "X" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::form::sentenceStart(c.message), c.shown) << c.message;
}

// The next step a failure box ends with, by what failed.
TEST(Form, FailureNextSteps)
{
    using kv::ExportStep;
    auto record = [](ExportStep step, int ioCode, int sourceIoCode = 0) {
        kv::FailureRecord r;
        r.step = step;
        r.ioCode = ioCode;
        r.sourceIoCode = sourceIoCode;
        return r;
    };
    const std::string copyAgain = "Copy the table again from the V4 installation; if it stays damaged, the command "
                                  "line's --salvage writes what can be read.";
    const std::string move = "Move the program to a folder you can write to, such as your Desktop.";
    const std::string closeIt = "Close the program that has it open and try again.";
    const struct {
        kv::FailureRecord record;
        std::string step;
    } cases[] = {
        { record(ExportStep::ExportingTable, 0), copyAgain },
        { record(ExportStep::ExportingTable, 0, 32), "Close the V4 program and try again." },
        { record(ExportStep::ExportingTable, 0, 5), "" },
        { record(ExportStep::ExportingTable, 101), "Make room on the disk and try again." },
        { record(ExportStep::CreatingScript, 5), move },
        { record(ExportStep::CreatingScript, 19), move },
        { record(ExportStep::WritingReport, 5), move },
        { record(ExportStep::CheckingScript, 32), closeIt },
        { record(ExportStep::ReplacingScript, 33), closeIt },
        { record(ExportStep::ReplacingScript, 5), "" }, // the message asks whether it is open in another program
        { record(ExportStep::CheckingReport, 0), "" },
        { record(ExportStep::ClosingScript, 101), "Make room on the disk and try again." },
        { record(ExportStep::ClosingScript, 5), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::form::failureNextStep(c.record), c.step)
            << static_cast<int>(c.record.step) << " " << c.record.ioCode << " " << c.record.sourceIoCode;
}

// A view that records what the handlers ask of it, on top of the run's calls.
class RecordingView : public kv::form::View {
public:
    RecordingWindow run;
    std::vector<std::string>& calls = run.calls;

    void setCursor(kv::TCursor cursor) override { run.setCursor(cursor); }
    void setProgressBarVisible(bool visible) override { run.setProgressBarVisible(visible); }
    void setProgressPosition(int position) override { run.setProgressPosition(position); }
    void setConvertButtonVisible(bool visible) override { run.setConvertButtonVisible(visible); }
    void showMessage(const std::string& text) override { run.showMessage(text); }
    void setConvertButtonEnabled(bool enabled) override
    {
        calls.push_back(enabled ? "button enabled" : "button disabled");
    }
    void focusConvertButton() override { calls.push_back("button focused"); }
    void showErrorBox(const std::string& text) override { calls.push_back("error box " + text); }
    void closeWindow() override { calls.push_back("window closed"); }
    void dropPendingInput() override { calls.push_back("input dropped"); }
};

class MainFormTest : public ::testing::Test {
protected:
    std::string exePath() const { return m_scratch.path() + kv::platform::kPathSeparator; }
    void putAllTables()
    {
        const std::string folder = exePath() + "V4SourceFiles" + kv::platform::kPathSeparator;
        std::filesystem::create_directories(folder);
        for (const auto name : kv::RequiredSourceFiles)
            kv::test::writeFile(folder + std::string(name), "not read: the writer is a fake");
    }
    // Installs a fake writer and returns it (the session owns it).
    FakeScriptWriter& fakeWriter()
    {
        auto writer = std::make_unique<FakeScriptWriter>();
        FakeScriptWriter& w = *writer;
        m_form.session().setScriptWriter(std::move(writer));
        return w;
    }

    ScratchFolder m_scratch;
    RecordingView m_view;
    kv::form::MainForm m_form { m_view };
};

// The box names the files that are missing; the button is enabled after it, and a press checks again:
// the box while files are still missing, the export once they are all there.
TEST_F(MainFormTest, FilesMissingAreNamedAndEachPressChecksAgain)
{
    const std::string folder = exePath() + "V4SourceFiles" + kv::platform::kPathSeparator;
    m_form.FormCreate(exePath());
    const std::vector<std::string> expected = {
        "message Not all the data files are at " + folder
            + "\nAll eight are missing: appacc.db, appbldgadd.db, appchg.db, appchgst.db, appclose.db, appitems.db, "
              "appres.db and approoms.db.",
        "button enabled",
    };
    EXPECT_EQ(m_view.calls, expected);

    putAllTables();
    std::filesystem::remove(folder + "appchg.db");
    std::filesystem::remove(folder + "approoms.db");
    m_view.calls.clear();
    m_form.ConvertBtnClick();
    EXPECT_EQ(m_view.calls,
        (std::vector<std::string> { "input dropped",
            "message Not all the data files are at " + folder + "\nMissing: appchg.db and approoms.db." }));

    putAllTables();
    fakeWriter();
    m_view.calls.clear();
    m_form.ConvertBtnClick();
    ASSERT_EQ(m_view.run.messages().size(), 1U);
    EXPECT_EQ(m_view.run.messages()[0].rfind("Finished converting.\n", 0), 0U) << m_view.run.messages()[0];
}

// Where V4SourceFiles cannot be created beside the program, the box says so and where to put the program,
// instead of naming a folder that does not exist.
TEST_F(MainFormTest, ASourceFolderThatCannotBeCreatedSaysWhereToPutTheProgram)
{
    m_form.session().setFileOperations(std::make_unique<NoFolders>());
    m_form.FormCreate(exePath());
    const std::vector<std::string> expected = {
        "message The folder V4SourceFiles for the tables cannot be created in " + exePath()
            + ": the program's folder cannot be written.\nMove the program to a folder you can write to, such as "
              "your Desktop, and start it there.",
        "button enabled",
    };
    EXPECT_EQ(m_view.calls, expected);
    EXPECT_FALSE(std::filesystem::exists(exePath() + "V4SourceFiles"));

    // A file of its name in the way.
    kv::test::writeFile(exePath() + "V4SourceFiles", "a file");
    m_view.calls.clear();
    m_form.ConvertBtnClick();
    ASSERT_EQ(m_view.calls.size(), 2U);
    EXPECT_EQ(m_view.calls[1],
        "message The tables go in a folder named V4SourceFiles beside the program, but " + exePath()
            + "V4SourceFiles is a file, not a folder.\nRename or remove that file, then press the export button.");
}

// After the run the export button is shown again and takes the focus back, before the end message, so
// the user's next Enter does not land on Close.
TEST_F(MainFormTest, TheButtonShownAgainTakesTheFocusBeforeTheEndMessage)
{
    putAllTables();
    m_form.FormCreate(exePath());
    EXPECT_EQ(m_view.calls, std::vector<std::string> { "button enabled" });
    fakeWriter();
    m_view.calls.clear();
    m_form.ConvertBtnClick();
    ASSERT_GE(m_view.calls.size(), 5U);
    const std::vector<std::string> last(m_view.calls.end() - 5, m_view.calls.end());
    const std::string script = exePath() + "KelvatropeV4Data.sql";
    const std::string report = exePath() + "KelvatropeV4Data.txt";
    EXPECT_EQ(last,
        (std::vector<std::string> { "button shown", "button focused", "input dropped",
            "message Finished converting.\nThe script is " + script + ", its report " + report + ".",
            "input dropped" }));
    EXPECT_EQ(std::count(m_view.calls.begin(), m_view.calls.end(), "button focused"), 1);

    // A second press exports again.
    fakeWriter();
    m_view.calls.clear();
    m_form.ConvertBtnClick();
    EXPECT_EQ(m_view.calls.front(), "cursor hourglass");
    EXPECT_EQ(m_view.run.messages().size(), 1U);
    m_form.CloseButton1Click();
    EXPECT_EQ(m_view.calls.back(), "window closed");
}

// A failure goes to the error box with its full stop, after the button is back and focused; the window
// goes on (a further press is handled).
TEST_F(MainFormTest, AFailureGoesToTheErrorBoxOnceTheButtonIsBack)
{
    putAllTables();
    m_form.FormCreate(exePath());
    fakeWriter().failTable = "AppChg";
    m_view.calls.clear();
    m_form.ConvertBtnClick();
    ASSERT_GE(m_view.calls.size(), 4U);
    const std::vector<std::string> last(m_view.calls.end() - 4, m_view.calls.end());
    EXPECT_EQ(last,
        (std::vector<std::string> { "button shown", "button focused", "input dropped",
            "error box appchg.db: record 3, field Amount: damaged. Copy the table again from the V4 installation; if "
            "it stays damaged, the command line's --salvage writes what can be read." }));
    // After the failure, a press tries again, with the connection made anew.
    fakeWriter();
    m_view.calls.clear();
    m_form.ConvertBtnClick();
    EXPECT_EQ(m_view.run.messages().size(), 1U);
    EXPECT_EQ(m_view.run.messages()[0].rfind("Finished converting.", 0), 0U);
}

// A failure of the creation event reaches the error box; the button is enabled after it, to try again.
TEST_F(MainFormTest, AFailingCheckGoesToTheErrorBoxAndTheButtonIsEnabledAfterIt)
{
    putAllTables();
    const std::string folder = exePath() + "V4SourceFiles" + kv::platform::kPathSeparator;
    kv::test::writeFile(folder + "APPRES.DB", "a case twin");
    if (kv::test::listFolder(folder).size() != 9)
        GTEST_SKIP() << "this file system does not hold names that differ only in case";
    m_form.FormCreate(exePath());
    ASSERT_EQ(m_view.calls.size(), 2U);
    EXPECT_EQ(
        m_view.calls[0].rfind("error box " + folder + ": APPRES.DB and appres.db differ only in letter case", 0), 0U)
        << m_view.calls[0];
    EXPECT_EQ(m_view.calls[1], "button enabled");
}

} // namespace
