// Whole exports from the window's export button, offscreen: the script the fixture expects, the boxes of a
// failed run (each dismissed through the box's own widgets), and the window as it was afterwards.

#include "WindowTestSupport.h"

using namespace kv;
using namespace kv::test;

class WindowExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(kv::test::setUpTestApplication()); }

    // Started with all files: no message, the button enabled and focused; Enter starts the export, which
    // leaves the script that the fixture expects and its report beside it, both named in the end box. Keys
    // pressed while the export runs are dropped, and a held Enter does not dismiss the end box. A second
    // press exports again.
    void fullExportFromTheWindow()
    {
        if (!haveFixtureSet("scalar-types"))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder("scalar-types");
        const QString reportPath = QString::fromStdString(folder.path()) + "KelvatropeV4Data.txt";
        BoxWatcher watcher({ BoxWatcher::Dismiss::HeldEnter }, [&] {
            return QString("button %1, bar %2, script %3, report %4; ")
                .arg(Main->findChild<QWidget*>("ConvertBtn")->isVisible() ? "shown" : "hidden")
                .arg(Main->findChild<QWidget*>("ProgressBar1")->isVisible() ? "shown" : "hidden")
                .arg(QFile::exists(folder.scriptPath()) ? "in place" : "absent")
                .arg(QFile::exists(reportPath) ? "in place" : "absent");
        });
        RecordingMain w(folder.path());
        QTRY_COMPARE(watcher.seen.size(), 0);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.ConvertBtn->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ConvertBtn));
        // While the export runs: the held Enter's repeats, a fresh Enter and a click, all waiting for a
        // window that does not listen.
        w.onPosition = [&](int position) {
            if (position != 40)
                return;
            for (const bool repeat : { true, true, false })
                QCoreApplication::postEvent(w.ConvertBtn,
                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat));
            const QPoint centre = w.Button1->rect().center();
            QCoreApplication::postEvent(w.Button1,
                new QMouseEvent(QEvent::MouseButtonPress, centre, w.Button1->mapToGlobal(centre), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(w.Button1,
                new QMouseEvent(QEvent::MouseButtonRelease, centre, w.Button1->mapToGlobal(centre), Qt::LeftButton,
                    Qt::NoButton, Qt::NoModifier));
        };

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(watcher.seen.size(), 1);
        w.onPosition = nullptr;
        QCOMPARE(watcher.seen[0].text,
            "Finished converting.\nThe script is " + folder.scriptPath() + ", its report " + reportPath + ".");
        QCOMPARE(watcher.seen[0].title, kTitle);
        QCOMPARE(watcher.seen[0].icon, QMessageBox::NoIcon);
        QCOMPARE(watcher.seen[0].note,
            QString("button shown, bar hidden, script in place, report in place; held Enter kept it open"));
        QCOMPARE(w.calls.filter("bar ").filter(QRegularExpression("^bar \\d")),
            QStringList({ "bar 0 in the button's place, hourglass", "bar 5 in the button's place, hourglass",
                "bar 10 in the button's place, hourglass", "bar 40 in the button's place, hourglass",
                "bar 60 in the button's place, hourglass", "bar 65 in the button's place, hourglass",
                "bar 85 in the button's place, hourglass", "bar 90 in the button's place, hourglass",
                "bar 100 in the button's place, hourglass" }));
        QCOMPARE(
            readFile(folder.scriptPath()), readFile(kFixtures + "/exports/scalar-types/expected/KelvatropeV4Data.sql"));
        const QByteArray report = readFile(reportPath);
        QVERIFY(report.startsWith("\xEF\xBB\xBFKelvatrope V4 data export\r\n"));
        QVERIFY(report.contains("\r\nFrom:     " + folder.sourceFolder().toUtf8() + "\r\n"));
        QVERIFY(report.contains("  sqlcmd -S SERVER -E -b -x -i KelvatropeV4Data.sql\r\n"));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w.ConvertBtn->isVisible());
        QVERIFY(w.ConvertBtn->isEnabled());
        QVERIFY(!w.ProgressBar1->isVisible());
        QVERIFY(!w.Database1().Connected());
        // Nothing that came during the export reached a button afterwards: no second export, and the
        // window is still open (the click was on Close).
        QTest::qWait(50);
        QTRY_COMPARE(watcher.seen.size(), 1);
        QCOMPARE(w.calls.filter(QRegularExpression("^bar 0")).size(), 1);
        QVERIFY(w.isVisible());
        // The button shown again has the focus back, so the next Enter presses it, not Close (the offscreen
        // platform does not give the activation back when a box is clicked away).
        QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.ConvertBtn));
        w.activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ConvertBtn));

        // A second press: another whole export, no new start needed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(watcher.seen.size(), 2);
        QVERIFY(watcher.seen[1].text.startsWith("Finished converting.\n"));
        QCOMPARE(w.calls.filter(QRegularExpression("^bar 0")).size(), 2);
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
        const QString copyAgain = " Copy the table again from the V4 installation; if it stays damaged, the command "
                                  "line's --salvage writes what can be read.";
        QTest::newRow("a missing .mb") << "fail-missing-mb" << false
                                       << "appchg.db: record 1, field Memo: the value is stored in appchg.mb, which "
                                          "is missing."
                + copyAgain;
        QTest::newRow("a date that cannot be written")
            << "scalar-types" << true
            << "appitems.db: record 1, field Sale Date: 'day -366' is not a valid date and time." + copyAgain;
    }

    void failedExportFromTheWindow()
    {
        QFETCH(QString, set);
        QFETCH(bool, badDate);
        QFETCH(QString, text);
        if (!haveFixtureSet(set))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder(set);
        // The first record's Sale Date, 1988-04-03 (day 725830, stored big-endian with its top bit flipped),
        // becomes day -366, and back.
        auto setFirstSaleDate = [&](const QByteArray& from, const QByteArray& to) {
            QFile table(folder.sourceFolder() + "appitems.db");
            QVERIFY(table.open(QIODevice::ReadWrite));
            QByteArray bytes = table.readAll();
            const qsizetype at = bytes.indexOf(QByteArray::fromHex(from));
            QVERIFY(at > 0);
            bytes.replace(at, 4, QByteArray::fromHex(to));
            table.seek(0);
            QCOMPARE(table.write(bytes), bytes.size());
        };
        if (badDate)
            setFirstSaleDate("800B1346", "7FFFFE92");
        BoxWatcher watcher;
        TMain w(folder.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 1);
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

        // The table copied again: the next press exports, no new start needed.
        if (!badDate)
            return;
        setFirstSaleDate("7FFFFE92", "800B1346");
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 2);
        QVERIFY(watcher.seen[1].text.startsWith("Finished converting.\n"));
        QCOMPARE(
            readFile(folder.scriptPath()), readFile(kFixtures + "/exports/scalar-types/expected/KelvatropeV4Data.sql"));
    }

    // The script cannot be created: the error box, and nothing else changes; a further press tries again.
    void scriptNotCreated()
    {
        if (!haveFixtureSet("scalar-types"))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder("scalar-types");
        BoxWatcher watcher;
        RecordingMain w(folder.path());
        w.session().setScriptWriter(std::make_unique<FailingWriter>(FailingWriter::Where::Create, 5));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text,
            "Cannot write the script " + folder.scriptPath()
                + ": access is denied. Move the program to a folder you can write to, such as your Desktop.");
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen[0].title, kTitle);
        QCOMPARE(w.calls, QStringList());
        QVERIFY(w.ConvertBtn->isVisible());
        QVERIFY(w.Database1().Connected());
        QVERIFY(!QApplication::overrideCursor());

        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 2);
        QVERIFY(watcher.seen[1].text.startsWith("Finished converting.\n"));
        QCOMPARE(
            readFile(folder.scriptPath()), readFile(kFixtures + "/exports/scalar-types/expected/KelvatropeV4Data.sql"));
    }

    // While the tables are written the event loop goes on (a timer of the window's thread ticks), the bar
    // moves under the hourglass, a key on Close and the close box are refused; the end's box comes once.
    void theWindowAnswersWhileTheTablesAreWritten()
    {
        if (!haveFixtureSet("scalar-types"))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder("scalar-types");
        BoxWatcher watcher;
        RecordingMain w(folder.path());
        // A tenth of a second a table: an export that lasts about a second.
        w.session().setScriptWriter(std::make_unique<SlowWriter>(std::chrono::milliseconds(100)));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        int ticks = 0;
        QTimer ticker;
        ticker.callOnTimeout([&] { ++ticks; });
        ticker.start(10);
        int ticksAt5 = 0;
        int ticksAt90 = 0;
        bool closed = true;
        w.onPosition = [&](int position) {
            if (position == 5) {
                ticksAt5 = ticks;
                closed = w.close();
                QTest::keyClick(w.Button1, Qt::Key_Return);
                QTest::mouseClick(w.Button1, Qt::LeftButton);
            }
            if (position == 90)
                ticksAt90 = ticks;
        };
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(w.exporting());
        QTRY_COMPARE(watcher.seen.size(), 1);
        QVERIFY(watcher.seen[0].text.startsWith("Finished converting.\n"));
        QVERIFY(ticksAt90 - ticksAt5 > 10);
        QVERIFY(!closed);
        QVERIFY(w.isVisible());
        QVERIFY(!w.exporting());
        QCOMPARE(w.calls.filter(QRegularExpression("^bar \\d")).size(), 9);
        QCOMPARE(
            readFile(folder.scriptPath()), readFile(kFixtures + "/exports/scalar-types/expected/KelvatropeV4Data.sql"));
        QVERIFY(w.close()); // once it has ended
    }

    // A full disk as the script is closed: the error box with its next step and no end message; no script.
    void diskFullAtTheClose()
    {
        if (!haveFixtureSet("scalar-types"))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder("scalar-types");
        BoxWatcher watcher;
        TMain w(folder.path());
        w.session().setScriptWriter(std::make_unique<FailingWriter>(FailingWriter::Where::Close, 101));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text,
            "Cannot complete the script " + folder.scriptPath()
                + ": the disk is full; the earlier script is unchanged. Make room on the disk and try again.");
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QVERIFY(!QFile::exists(folder.scriptPath()));
        QVERIFY(w.ConvertBtn->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        // The disk has room again: the next press exports.
        QTest::mouseClick(w.ConvertBtn, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 2);
        QVERIFY(watcher.seen[1].text.startsWith("Finished converting.\n"));
    }

    // An exception leaving FormCreate (two table files that differ only in letter case) is shown in the
    // error box before the window; the window then opens with the export button enabled, to try again.
    void formCreateFailure()
    {
        if (!haveFixtureSet("scalar-types"))
            QSKIP("the shared fixtures are not at KV_FIXTURES_DIR");
        ExeFolder folder("scalar-types");
        // Where names differ only in case, the copy finds its target already there.
        if (!QFile::copy(folder.sourceFolder() + "appres.db", folder.sourceFolder() + "APPRES.DB"))
            QSKIP("this file system does not hold names that differ only in case");
        BoxWatcher watcher;
        TMain w(folder.path());
        QTRY_COMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen[0].title, kTitle);
        QVERIFY(!watcher.seen[0].mainVisible);
        QVERIFY2(watcher.seen[0].text.endsWith("differ only in letter case; keep one of them in the folder."),
            qPrintable(watcher.seen[0].text));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.ConvertBtn->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ConvertBtn));
    }
};

QTEST_MAIN(WindowExportTest)
#include "WindowExportTest.moc"
