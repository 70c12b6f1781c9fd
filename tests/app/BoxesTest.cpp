// The two message boxes and the one place through which the window's handlers are called.

#include "Application.h"
#include "BoxWatcher.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QTest>

#include <stdexcept>

using namespace kv;
using kv::test::BoxWatcher;

namespace {
const QString kTitle = QStringLiteral("Kelvatrope Convert Data V4 to V5");
}

class BoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        QCOMPARE(QGuiApplication::applicationDisplayName(), kTitle);
        QVERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize> { QSize(32, 32) });
    }

    void errorBoxFullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Disk full"
                                << "Disk full.";
        QTest::newRow("digit") << "I/O error 112"
                               << "I/O error 112.";
        QTest::newRow("full stop") << "Not found."
                                   << "Not found.";
        QTest::newRow("parenthesis") << "Cannot open (code 5)"
                                     << "Cannot open (code 5)";
        QTest::newRow("slash, above the full stop") << "/tmp/"
                                                    << "/tmp/.";
        QTest::newRow("hyphen, below it") << "A-"
                                          << "A-";
        QTest::newRow("blank, below it") << "A "
                                         << "A ";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxFullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(errorBoxText(message.toStdString())), shown);
    }

    // An exception leaving a handler is shown in the error box, and the program goes on.
    void handlerExceptionsGoToTheErrorBox()
    {
        BoxWatcher watcher({ BoxWatcher::Dismiss::Enter, BoxWatcher::Dismiss::Escape, BoxWatcher::Dismiss::ClickOk });
        int after = 0;
        callHandler([] { throw EInOutError(101); });
        ++after;
        callHandler([] { throw EDatabaseError("appres.db: block 12 (offset 0x6000) links to block 4000"); });
        ++after;
        callHandler([] { throw std::runtime_error("out of memory (std::exception)"); });
        ++after;
        QCOMPARE(after, 3);
        QCOMPARE(watcher.seen.size(), 3);
        const QStringList texts { "Disk full.", "appres.db: block 12 (offset 0x6000) links to block 4000.",
            "out of memory (std::exception)" };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(watcher.seen[i].text, texts[i]);
            QCOMPARE(watcher.seen[i].title, kTitle);
            QCOMPARE(watcher.seen[i].icon, QMessageBox::Critical);
            QCOMPARE(watcher.seen[i].buttons, QStringList { "OK" });
            QVERIFY(watcher.seen[i].centred);
        }
    }

    // The plain box: title, no icon, the text unchanged, one OK that Enter, Esc and a click all press.
    void plainMessageBox()
    {
        BoxWatcher watcher({ BoxWatcher::Dismiss::Enter, BoxWatcher::Dismiss::Escape, BoxWatcher::Dismiss::ClickOk });
        showPlainMessage("database1 not connected");
        showPlainMessage("Finished converting.");
        showPlainMessage("<b>not markup</b>");
        QCOMPARE(watcher.seen.size(), 3);
        const QStringList texts { "database1 not connected", "Finished converting.", "<b>not markup</b>" };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(watcher.seen[i].text, texts[i]);
            QCOMPARE(watcher.seen[i].title, kTitle);
            QCOMPARE(watcher.seen[i].icon, QMessageBox::NoIcon);
            QCOMPARE(watcher.seen[i].buttons, QStringList { "OK" });
            QVERIFY(watcher.seen[i].centred);
        }
    }
};

QTEST_MAIN(BoxesTest)
#include "BoxesTest.moc"
