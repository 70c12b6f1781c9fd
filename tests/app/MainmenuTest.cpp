// The window through its behaviour, offscreen: its components and their states, the boxes it shows (each
// dismissed through the box's own widgets), and whole exports from the export button.

#include "Mainmenu.h"
#include "AppTestSupport.h"
#include "BitButton.h"
#include "MessageBoxes.h"
#include "base/Exceptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace kv;
using kv::test::BoxWatcher;
using kv::test::kTitle;

namespace {

const QString kFixtures = QStringLiteral(KV_FIXTURES_DIR);

const QStringList kRequiredFiles { "appacc.db", "appbldgadd.db", "appchg.db", "appchgst.db", "appclose.db",
    "appitems.db", "appres.db", "approoms.db" };

// A folder standing in for the executable's: V4SourceFiles beside where the script goes.
class ExeFolder {
public:
    // Copies the named fixture set's tables, or the listed ones of it, into V4SourceFiles; with no set,
    // leaves V4SourceFiles absent.
    explicit ExeFolder(const QString& fixtureSet = {}, const QStringList& only = {})
    {
        if (fixtureSet.isEmpty())
            return;
        const QDir from(kFixtures + "/exports/" + fixtureSet + "/V4SourceFiles");
        QDir(m_dir.path()).mkdir("V4SourceFiles");
        for (const QString& name : from.entryList(QDir::Files)) {
            if (only.isEmpty() || only.contains(name))
                QFile::copy(from.filePath(name), sourceFolder() + name);
        }
    }
    std::string path() const { return (m_dir.path() + "/").toStdString(); }
    QString sourceFolder() const { return m_dir.path() + "/V4SourceFiles/"; }
    QString scriptPath() const { return m_dir.path() + "/KelvatropeV4Data.sql"; }

private:
    QTemporaryDir m_dir;
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The window with a look at every call the run makes on it.
class RecordingMain : public TMain {
public:
    using TMain::TMain;
    QStringList calls;
    std::function<void(int)> onPosition;

    void setCursor(TCursor cursor) override
    {
        TMain::setCursor(cursor);
        calls << (cursor == TCursor::crHourGlass ? "cursor hourglass" : "cursor default");
    }
    void setProgressBarVisible(bool visible) override
    {
        TMain::setProgressBarVisible(visible);
        calls << (visible ? "bar shown" : "bar hidden");
    }
    void setProgressPosition(int position) override
    {
        TMain::setProgressPosition(position);
        calls << QString("bar %1%2%3")
                     .arg(position)
                     .arg(ProgressBar1->isVisible() && !ConvertBtn->isVisible() ? " in the button's place" : "")
                     .arg(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor
                             ? ", hourglass"
                             : "");
        if (onPosition)
            onPosition(position);
    }
    void setConvertButtonVisible(bool visible) override
    {
        TMain::setConvertButtonVisible(visible);
        calls << (visible ? "button shown" : "button hidden");
    }
};

// The core's writer, failing once where the test says.
class FailingWriter : public ScriptWriter {
public:
    enum class Where { Create, Close };
    FailingWriter(Where where, int code)
        : m_where(where)
        , m_code(code)
    {
    }
    void create(const std::string& path) override
    {
        failIf(Where::Create);
        m_core->create(path);
    }
    TableFigures writeTable(TQuery& query, const std::string& table, ExportWindow& window) override
    {
        return m_core->writeTable(query, table, window);
    }
    void writeLine(const std::string& line) override { m_core->writeLine(line); }
    void close() override
    {
        failIf(Where::Close);
        m_core->close();
    }
    void abandon() noexcept override { m_core->abandon(); }

private:
    void failIf(Where where)
    {
        if (where == m_where && !m_failed) {
            m_failed = true;
            throw EInOutError(m_code);
        }
    }
    std::unique_ptr<ScriptWriter> m_core = makeScriptWriter();
    Where m_where;
    int m_code;
    bool m_failed = false;
};

bool hasPureRed(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 0, 0))
                return true;
    return false;
}

} // namespace

class MainmenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(kv::test::setUpTestApplication()); }

    void windowSettings()
    {
        ExeFolder folder("scalar-types");
        TMain w(folder.path());
        QCOMPARE(w.objectName(), QString("Main"));
        QCOMPARE(Main, &w);
        QCOMPARE(w.windowTitle(), QString("Kelvatrope V4 data export"));
        QCOMPARE(w.size(), QSize(478, 178));
        QCOMPARE(w.minimumSize(), QSize(478, 178));
        QCOMPARE(w.maximumSize(), QSize(478, 178));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(w.font().pixelSize(), 11);
        QCOMPARE(w.font().families().first(), QString("MS Sans Serif"));
        QVERIFY(w.windowIcon().cacheKey() == QApplication::windowIcon().cacheKey());

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect screen = w.screen()->availableGeometry();
        QVERIFY((w.geometry().center() - screen.center()).manhattanLength() <= 2);
        w.resize(600, 300);
        QCOMPARE(w.size(), QSize(478, 178));
    }

    void components_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Panel3") << "Panel3"
                                << "QFrame" << QRect(8, 8, 465, 193) << "";
        QTest::newRow("ConvertBtn") << "ConvertBtn"
                                    << "kv::BitButton" << QRect(30, 72, 419, 25)
                                    << "Export data now (takes approx 1 minute)";
        QTest::newRow("ProgressBar1") << "ProgressBar1"
                                      << "QProgressBar" << QRect(30, 73, 419, 24) << "";
        QTest::newRow("Button1") << "Button1"
                                 << "QPushButton" << QRect(160, 104, 145, 25) << "Close";
    }
    void components()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        ExeFolder folder;
        BoxWatcher watcher;
        TMain w(folder.path());
        auto* widget = w.findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(QString(widget->metaObject()->className()), kind);
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->parentWidget(), name == "Panel3" ? static_cast<QWidget*>(&w) : w.Panel3);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), caption);
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }

    void labelsAndStates()
    {
        ExeFolder folder;
        BoxWatcher watcher;
        TMain w(folder.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.Label7->text().split('\n'),
            QStringList({ "1. Copy existing V4 data files to the V4SourceFiles folder (subfolder to this "
                          "application folder)",
                " ", "2. Delete any source V4 data files named PdoxUsrs.lck or Paradox.lck or PdoxUsrs.lck", " ",
                "3." }));
        QCOMPARE(w.Label7->pos(), QPoint(16, 24));
        // It sizes itself to its text, which fits the 431 x 65 pixels the layout gives it.
        QVERIFY2(w.Label7->width() <= 431, qPrintable(QString::number(w.Label7->width())));
        QCOMPARE(w.Label7->height(), 65);
        QCOMPARE(w.Label7->parentWidget(), w.Panel3);
        // Five lines of 13 pixels: "3." stands at the left of the export button.
        QCOMPARE(w.Label7->fontMetrics().lineSpacing(), 13);
        QCOMPARE(w.Label3->text(), QString("2020-09-21 V1.0"));
        QCOMPARE(w.Label3->pos(), QPoint(0, 144));
        QCOMPARE(w.Label3->parentWidget(), w.Panel3);

        QCOMPARE(w.ProgressBar1->minimum(), 0);
        QCOMPARE(w.ProgressBar1->maximum(), 100);
        QCOMPARE(w.ProgressBar1->value(), 0);
        QCOMPARE(w.ProgressBar1->focusPolicy(), Qt::NoFocus);
        // Shown, but wholly under the button.
        QVERIFY(w.ProgressBar1->isVisible());
        QVERIFY(w.ConvertBtn->isVisible());
        QVERIFY(w.ConvertBtn->geometry().contains(w.ProgressBar1->geometry()));
        QCOMPARE(w.Panel3->childAt(w.ProgressBar1->geometry().center()), static_cast<QWidget*>(w.ConvertBtn));
        QCOMPARE(w.ConvertBtn->margin(), 5);
        QCOMPARE(w.ConvertBtn->spacing(), 20);
        QVERIFY(w.Button1->isEnabled());
    }

    // The message comes first, with the title as caption, and names the source folder, which is created.
    // Then the button is greyed, and Tab reaches only Close.
    void startedWithoutTheSourceFolder()
    {
        ExeFolder folder;
        BoxWatcher watcher;
        TMain w(folder.path());
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, "Not all the data files are at " + folder.sourceFolder());
        QCOMPARE(watcher.seen[0].title, kTitle);
        QCOMPARE(watcher.seen[0].icon, QMessageBox::NoIcon);
        QVERIFY(!watcher.seen[0].mainVisible);
        QVERIFY(QDir(folder.sourceFolder()).exists());

        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.ConvertBtn->isVisible());
        QVERIFY(!w.ConvertBtn->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Button1));
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Button1));
        }
        // Greyed: the picture's red arrow is drawn only while the button is enabled.
        const QRect pictureArea(5, 4, 16, 16);
        QVERIFY(!hasPureRed(w.ConvertBtn->grab().toImage(), pictureArea));
        w.ConvertBtn->setEnabled(true);
        QVERIFY(hasPureRed(w.ConvertBtn->grab().toImage(), pictureArea));
        QCOMPARE(watcher.seen.size(), 1);
    }

    void startedWithOneFileMissing()
    {
        QStringList allButLast = kRequiredFiles;
        allButLast.removeLast();
        ExeFolder folder("scalar-types", allButLast);
        BoxWatcher watcher;
        TMain w(folder.path());
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, "Not all the data files are at " + folder.sourceFolder());
        QVERIFY(!w.ConvertBtn->isEnabled());
    }

    // Started with all files: no message, the button enabled and focused; Enter starts the export, which
    // leaves the script that the fixture expects; a second press shows "database1 not connected".
    void fullExportFromTheWindow()
    {
        if (!QDir(kFixtures + "/exports/scalar-types").exists())
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder("scalar-types");
        BoxWatcher watcher({}, [&] {
            return QString("button %1, bar %2, script %3")
                .arg(Main->findChild<QWidget*>("ConvertBtn")->isVisible() ? "shown" : "hidden")
                .arg(Main->findChild<QWidget*>("ProgressBar1")->isVisible() ? "shown" : "hidden")
                .arg(QFile::exists(folder.scriptPath()) ? "in place" : "absent");
        });
        RecordingMain w(folder.path());
        QCOMPARE(watcher.seen.size(), 0);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.ConvertBtn->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ConvertBtn));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, QString("Finished converting."));
        QCOMPARE(watcher.seen[0].title, kTitle);
        QCOMPARE(watcher.seen[0].icon, QMessageBox::NoIcon);
        QCOMPARE(watcher.seen[0].note, QString("button shown, bar hidden, script in place"));
        QCOMPARE(w.calls.filter("bar ").filter(QRegularExpression("^bar \\d")),
            QStringList({ "bar 0 in the button's place, hourglass", "bar 5 in the button's place, hourglass",
                "bar 10 in the button's place, hourglass", "bar 40 in the button's place, hourglass",
                "bar 60 in the button's place, hourglass", "bar 65 in the button's place, hourglass",
                "bar 85 in the button's place, hourglass", "bar 90 in the button's place, hourglass",
                "bar 100 in the button's place, hourglass" }));
        QCOMPARE(
            readFile(folder.scriptPath()), readFile(kFixtures + "/exports/scalar-types/expected/KelvatropeV4Data.sql"));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w.ConvertBtn->isVisible());
        QVERIFY(w.ConvertBtn->isEnabled());
        QVERIFY(!w.ProgressBar1->isVisible());
        QVERIFY(!w.Database1().Connected());
        // The button shown again has the focus back, so the next Enter presses it, not Close (the offscreen
        // platform does not give the activation back when a box is clicked away).
        QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.ConvertBtn));
        w.activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ConvertBtn));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(watcher.seen.size(), 2);
        QCOMPARE(watcher.seen[1].text, QString("database1 not connected"));
        QCOMPARE(watcher.seen[1].title, kTitle);
        QCOMPARE(watcher.seen[1].icon, QMessageBox::NoIcon);
        QVERIFY(w.isVisible());
    }

    // A table that cannot be read: the error box names the table file, the record and the field, then the
    // cause in its own words, with the box's full stop; the window stays open with the button back, the
    // default cursor, and no script left behind.
    void failedExportFromTheWindow_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("badDate");
        QTest::addColumn<QString>("text");
        QTest::newRow("a missing .mb") << "fail-missing-mb" << false
                                       << "appchg.db: record 1, field Memo: the value is stored in appchg.mb, which "
                                          "is missing.";
        QTest::newRow("a date that cannot be written")
            << "scalar-types" << true
            << "appitems.db: record 1, field Sale Date: 'day -366' is not a valid date and time.";
    }
    void failedExportFromTheWindow()
    {
        QFETCH(QString, set);
        QFETCH(bool, badDate);
        QFETCH(QString, text);
        if (!QDir(kFixtures + "/exports/" + set).exists())
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder(set);
        if (badDate) {
            // The first record's Sale Date, 1988-04-03 (day 725830, stored big-endian with its top bit
            // flipped), becomes day -366.
            QFile table(folder.sourceFolder() + "appitems.db");
            QVERIFY(table.open(QIODevice::ReadWrite));
            QByteArray bytes = table.readAll();
            const qsizetype at = bytes.indexOf(QByteArray::fromHex("800B1346"));
            QVERIFY(at > 0);
            bytes.replace(at, 4, QByteArray::fromHex("7FFFFE92"));
            table.seek(0);
            QCOMPARE(table.write(bytes), bytes.size());
            table.close();
        }
        BoxWatcher watcher;
        TMain w(folder.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].title, kTitle);
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen[0].buttons, QStringList { "OK" });
        QCOMPARE(watcher.seen[0].text, text);
        QVERIFY(w.isVisible());
        QVERIFY(w.ConvertBtn->isVisible());
        // The export button is the window's focus, and has it once the window is active again (the offscreen
        // platform does not give the activation back when a box is clicked away).
        QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.ConvertBtn));
        w.activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ConvertBtn));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!QFile::exists(folder.scriptPath()));
        QVERIFY(QDir(QString::fromStdString(folder.path())).entryList(QDir::Files).isEmpty());
    }

    // The script cannot be created: the error box, and nothing else changes; a further press tries again.
    void scriptNotCreated()
    {
        if (!QDir(kFixtures + "/exports/scalar-types").exists())
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder("scalar-types");
        BoxWatcher watcher;
        RecordingMain w(folder.path());
        w.session().setScriptWriter(std::make_unique<FailingWriter>(FailingWriter::Where::Create, 5));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text,
            "cannot write the script " + folder.scriptPath() + ": access is denied (File access denied)");
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen[0].title, kTitle);
        QCOMPARE(w.calls, QStringList());
        QVERIFY(w.ConvertBtn->isVisible());
        QVERIFY(w.Database1().Connected());
        QVERIFY(!QApplication::overrideCursor());

        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QCOMPARE(watcher.seen.size(), 2);
        QCOMPARE(watcher.seen[1].text, QString("Finished converting."));
        QCOMPARE(
            readFile(folder.scriptPath()), readFile(kFixtures + "/exports/scalar-types/expected/KelvatropeV4Data.sql"));
    }

    // A full disk as the script is closed: "Disk full." and no end message; no script; the export is spent.
    void diskFullAtTheClose()
    {
        if (!QDir(kFixtures + "/exports/scalar-types").exists())
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder("scalar-types");
        BoxWatcher watcher;
        TMain w(folder.path());
        w.session().setScriptWriter(std::make_unique<FailingWriter>(FailingWriter::Where::Close, 101));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text,
            "cannot complete the script " + folder.scriptPath()
                + ": the disk is full (Disk full); the earlier script is unchanged.");
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QVERIFY(!QFile::exists(folder.scriptPath()));
        QVERIFY(w.ConvertBtn->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QCOMPARE(watcher.seen.size(), 2);
        QCOMPARE(watcher.seen[1].text, QString("database1 not connected"));
    }

    // An exception leaving FormCreate (two table files that differ only in letter case) is shown in the
    // error box before the window; the window then opens with the export button disabled.
    void formCreateFailure()
    {
        if (!QDir(kFixtures + "/exports/scalar-types").exists())
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder("scalar-types");
        // Where names differ only in case, the copy finds its target already there.
        if (!QFile::copy(folder.sourceFolder() + "appres.db", folder.sourceFolder() + "APPRES.DB"))
            QSKIP("this file system does not hold names that differ only in case");
        BoxWatcher watcher;
        TMain w(folder.path());
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen[0].title, kTitle);
        QVERIFY(!watcher.seen[0].mainVisible);
        QVERIFY2(watcher.seen[0].text.endsWith("differ only in letter case; keep one of them in the folder."),
            qPrintable(watcher.seen[0].text));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(!w.ConvertBtn->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Button1));
    }

    // Tab, Esc (nothing), Space and Enter on the focused button; Close and the close box end at once.
    void keyboardAndClosing()
    {
        ExeFolder folder("scalar-types");
        BoxWatcher watcher;
        TMain w(folder.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The focused button is marked although no key has been pressed yet, and after a click.
        for (QPushButton* button : { static_cast<QPushButton*>(w.ConvertBtn), w.Button1 }) {
            QPushButton* other = button == w.Button1 ? static_cast<QPushButton*>(w.ConvertBtn) : w.Button1;
            button->setFocus(Qt::MouseFocusReason);
            const QImage focused = button->grab().toImage();
            other->setFocus(Qt::MouseFocusReason);
            QVERIFY2(button->grab().toImage() != focused, qPrintable(button->objectName()));
        }
        w.ConvertBtn->setFocus(Qt::ActiveWindowFocusReason);
        // Tab goes from the export button to Close and back: the bar between them takes no focus.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ConvertBtn));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Button1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ConvertBtn));
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(watcher.seen.size(), 0);
        // Space presses the focused button as Enter does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, QString("Finished converting."));
        // Close ends the event loop, and with it the program (a guard ends a loop that does not end).
        QTimer::singleShot(0, &w, [&] { QTest::keyClick(w.Button1, Qt::Key_Return); });
        QTimer guard;
        guard.callOnTimeout([] { QCoreApplication::exit(1); });
        guard.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!w.isVisible());
        QCOMPARE(watcher.seen.size(), 1);

        TMain again(folder.path());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(again.close()); // the close box: no question asked
        QCOMPARE(watcher.seen.size(), 1);
    }

    // Not a test: with KV_SCREENSHOT_DIR set (under Xvfb), saves the window in its three states after start.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KV_SCREENSHOT_DIR is not set");
        BoxWatcher watcher;
        {
            ExeFolder folder("scalar-types");
            RecordingMain w(folder.path());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.activateWindow();
            QTest::qWait(200);
            if (!w.isActiveWindow())
                qWarning("the window is not active: the export button's focus is not drawn");
            QVERIFY(w.grab().save(dir + "/window-ready.png"));
            w.onPosition = [&](int position) {
                if (position == 40)
                    w.grab().save(dir + "/window-exporting.png");
            };
            QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        }
        {
            ExeFolder folder;
            TMain w(folder.path());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.activateWindow();
            QTest::qWait(200);
            QVERIFY(w.grab().save(dir + "/window-files-missing.png"));
        }
        QVERIFY(QFile::exists(dir + "/window-exporting.png"));
    }
};

QTEST_MAIN(MainmenuTest)
#include "MainmenuTest.moc"
