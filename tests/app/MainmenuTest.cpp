// The window through its behaviour, offscreen: its components and their states, the boxes it shows as it
// starts (each dismissed through the box's own widgets), the keyboard, and the screenshots.

#include "WindowTestSupport.h"

using namespace kv;
using namespace kv::test;

namespace {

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
        if (!haveFixtureSet("scalar-types"))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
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

    // The message comes first, with the title as caption, and names the source folder, which is created,
    // and the files missing from it. Then the button is enabled and focused: once the tables are copied in,
    // a press exports, without a new start.
    void startedWithoutTheSourceFolder()
    {
        ExeFolder folder;
        BoxWatcher watcher;
        TMain w(folder.path());
        QTRY_COMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text,
            "Not all the data files are at " + folder.sourceFolder()
                + "\nAll eight are missing: appacc.db, appbldgadd.db, appchg.db, appchgst.db, appclose.db, "
                  "appitems.db, appres.db and approoms.db.");
        QCOMPARE(watcher.seen[0].title, kTitle);
        QCOMPARE(watcher.seen[0].icon, QMessageBox::NoIcon);
        QVERIFY(!watcher.seen[0].mainVisible);
        QVERIFY(QDir(folder.sourceFolder()).exists());

        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.ConvertBtn->isVisible());
        QVERIFY(w.ConvertBtn->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ConvertBtn));
        // Greyed, the picture's red arrow is not drawn; enabled, it is.
        const QRect pictureArea(5, 4, 16, 16);
        w.ConvertBtn->setEnabled(false);
        QVERIFY(!hasPureRed(w.ConvertBtn->grab().toImage(), pictureArea));
        w.ConvertBtn->setEnabled(true);
        QVERIFY(hasPureRed(w.ConvertBtn->grab().toImage(), pictureArea));
        w.ConvertBtn->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(watcher.seen.size(), 1);

        if (!haveFixtureSet("scalar-types"))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        const QDir tables(kFixtures + "/exports/scalar-types/V4SourceFiles");
        for (const QString& name : tables.entryList(QDir::Files))
            QVERIFY(QFile::copy(tables.filePath(name), folder.sourceFolder() + name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(watcher.seen.size(), 2);
        QVERIFY2(watcher.seen[1].text.startsWith("Finished converting.\n"), qPrintable(watcher.seen[1].text));
        QVERIFY(QFile::exists(folder.scriptPath()));
    }

    // With one file missing the box names it; a press while it is still missing shows the box again and
    // changes nothing; once it is there, the press exports.
    void startedWithOneFileMissing()
    {
        QStringList allButLast = kRequiredFiles;
        allButLast.removeLast();
        if (!haveFixtureSet("scalar-types"))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder("scalar-types", allButLast);
        BoxWatcher watcher;
        TMain w(folder.path());
        const QString box = "Not all the data files are at " + folder.sourceFolder() + "\nMissing: approoms.db.";
        QTRY_COMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, box);
        QVERIFY(w.ConvertBtn->isEnabled());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 2);
        QCOMPARE(watcher.seen[1].text, box);
        QVERIFY(!QFile::exists(folder.scriptPath()));
        QVERIFY(w.ConvertBtn->isEnabled());

        QVERIFY(QFile::copy(
            kFixtures + "/exports/scalar-types/V4SourceFiles/approoms.db", folder.sourceFolder() + "approoms.db"));
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 3);
        QVERIFY2(watcher.seen[2].text.startsWith("Finished converting.\n"), qPrintable(watcher.seen[2].text));
    }

    // A program folder that cannot be written (Program Files, a share read-only to the user): the box says
    // so and where to put the program instead, not that files are missing from a folder that does not
    // exist. CI runs as root, who writes anywhere: the folder's creation is made to fail.
    void sourceFolderThatCannotBeCreated()
    {
        ExeFolder folder;
        BoxWatcher watcher;
        TMain w(folder.path());
        QTRY_COMPARE(watcher.seen.size(), 1);
        QVERIFY(QDir().rmdir(folder.sourceFolder()));
        w.session().setFileOperations(std::make_unique<NoFolders>());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 2);
        QCOMPARE(watcher.seen[1].text,
            "The folder V4SourceFiles for the tables cannot be created in " + QString::fromStdString(folder.path())
                + ": the program's folder cannot be written.\nMove the program to a folder you can write to, such "
                  "as your Desktop, and start it there.");
        QCOMPARE(watcher.seen[1].icon, QMessageBox::NoIcon);
        QVERIFY(!QDir(folder.sourceFolder()).exists());
        QVERIFY(w.ConvertBtn->isEnabled());
    }

    // Tab, Esc (nothing), Space and Enter on the focused button; Close and the close box end at once.
    void keyboardAndClosing()
    {
        if (!haveFixtureSet("scalar-types"))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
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
        QTRY_COMPARE(watcher.seen.size(), 0);
        // Space presses the focused button as Enter does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(watcher.seen.size(), 1);
        QVERIFY(watcher.seen[0].text.startsWith("Finished converting.\n"));
        // Close ends the event loop, and with it the program (a guard ends a loop that does not end).
        QTimer::singleShot(0, &w, [&] { QTest::keyClick(w.Button1, Qt::Key_Return); });
        QTimer guard;
        guard.callOnTimeout([] { QCoreApplication::exit(1); });
        guard.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!w.isVisible());
        QTRY_COMPARE(watcher.seen.size(), 1);

        TMain again(folder.path());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(again.close()); // the close box: no question asked
        QTRY_COMPARE(watcher.seen.size(), 1);
    }

    // Not a test: with KV_SCREENSHOT_DIR set (under Xvfb), saves the window ready and during an export, and
    // the boxes of missing files and of the end.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KV_SCREENSHOT_DIR is not set");
        if (!haveFixtureSet("scalar-types"))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        // Each box is saved under the next name, once it has been drawn.
        QStringList boxes { "box-files-missing", "box-finished" };
        BoxWatcher watcher({}, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (box && !boxes.isEmpty()) {
                QTest::qWait(200);
                box->grab().save(dir + "/" + boxes.takeFirst() + ".png");
            }
            return QString();
        });
        {
            ExeFolder folder("scalar-types",
                { "appacc.db", "appbldgadd.db", "appchg.db", "appchgst.db", "appclose.db", "appitems.db" },
                "kelvatrope-XXXXXX");
            RecordingMain w(folder.path());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            for (const char* name : { "appres.db", "approoms.db" })
                QVERIFY(QFile::copy(
                    kFixtures + "/exports/scalar-types/V4SourceFiles/" + name, folder.sourceFolder() + name));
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
            // The tables are written on a thread of their own: the window lives until the end's box is saved.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir + "/box-finished.png"), 30000);
        }
        QVERIFY(QFile::exists(dir + "/window-exporting.png"));
    }
};

QTEST_MAIN(MainmenuTest)
#include "MainmenuTest.moc"
