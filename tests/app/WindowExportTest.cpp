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
    // leaves the script that the fixture expects; a second press shows "database1 not connected".
    void fullExportFromTheWindow()
    {
        if (!haveFixtureSet("scalar-types"))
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
        if (!haveFixtureSet(set))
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
        if (!haveFixtureSet("scalar-types"))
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
        if (!haveFixtureSet("scalar-types"))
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
        if (!haveFixtureSet("scalar-types"))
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
};

QTEST_MAIN(WindowExportTest)
#include "WindowExportTest.moc"
