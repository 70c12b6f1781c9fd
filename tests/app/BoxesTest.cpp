// The two message boxes and the one place through which the window's handlers are called.

#include "AppTestSupport.h"
#include "MainForm.h"
#include "MessageBoxes.h"
#include "base/Exceptions.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTest>

#include <stdexcept>

using namespace kv;
using kv::test::BoxWatcher;
using kv::test::kTitle;

class BoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(kv::test::setUpTestApplication()); }

    // The bed: 32 x 32 in at most 16 colours, the same in the Windows icon; the button's picture: 16 x 16
    // with its white ground transparent.
    void pictures()
    {
        const QImage bed = QImage(":/pictures/bed.xpm").convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(bed.size(), QSize(32, 32));
        QSet<QRgb> colours;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                colours.insert(bed.pixel(x, y));
        QVERIFY(colours.size() <= 16);
        QCOMPARE(bed.pixelColor(0, 0), QColor(0, 0, 128)); // the dark blue ground
        QVERIFY(colours.contains(qRgb(255, 255, 0)) && colours.contains(qRgb(255, 0, 0))
            && colours.contains(qRgb(255, 255, 255)));

        if (QImageReader::supportedImageFormats().contains("ico")) {
            const QImage icon = QImage(KV_PICTURES_DIR "/bed.ico").convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(icon, bed);
        }

        const QImage picture = QImage(":/pictures/convert.xpm").convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(picture.size(), QSize(16, 16));
        QCOMPARE(qAlpha(picture.pixel(0, 15)), 0);
        QCOMPARE(picture.pixelColor(10, 12), QColor(0, 128, 128)); // the teal box
    }

    // An exception leaving a handler is shown in the error box, and the program goes on.
    void handlerExceptionsGoToTheErrorBox()
    {
        BoxWatcher watcher({ BoxWatcher::Dismiss::Enter, BoxWatcher::Dismiss::Escape, BoxWatcher::Dismiss::ClickOk });
        int after = 0;
        form::callHandler([] { throw EInOutError(101); }, showErrorBox);
        ++after;
        form::callHandler(
            [] { throw EDatabaseError("appres.db: block 12 (offset 0x6000) links to block 4000"); }, showErrorBox);
        ++after;
        form::callHandler([] { throw std::runtime_error("out of memory (std::exception)"); }, showErrorBox);
        ++after;
        QCOMPARE(after, 3);
        QCOMPARE(watcher.seen.size(), 3);
        // A message that begins with a word begins with a capital; a file's name stays as it is.
        const QStringList texts { "Disk full.", "appres.db: block 12 (offset 0x6000) links to block 4000.",
            "Out of memory (std::exception)" };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(watcher.seen[i].text, texts[i]);
            QCOMPARE(watcher.seen[i].title, kTitle);
            QCOMPARE(watcher.seen[i].icon, QMessageBox::Critical);
            QCOMPARE(watcher.seen[i].buttons, QStringList { "OK" });
            QVERIFY(watcher.seen[i].centred);
            QVERIFY2(watcher.seen[i].width >= boxWidthForCaption(kTitle),
                qPrintable(QString::number(watcher.seen[i].width)));
        }
    }

    // The plain box: title, no icon, the text unchanged, one OK that Enter, Esc and a click all press, and
    // that the repeat of a held Enter does not.
    void plainMessageBox()
    {
        BoxWatcher watcher({ BoxWatcher::Dismiss::Enter, BoxWatcher::Dismiss::Escape, BoxWatcher::Dismiss::ClickOk,
            BoxWatcher::Dismiss::HeldEnter });
        showPlainMessage("Not all the data files are at /tmp/V4SourceFiles/");
        showPlainMessage("Finished converting.");
        showPlainMessage("<b>not markup</b>");
        showPlainMessage("Finished converting.\nThe script is /tmp/KelvatropeV4Data.sql.");
        QCOMPARE(watcher.seen.size(), 4);
        QCOMPARE(watcher.seen[3].note, QString("held Enter kept it open"));
        const QStringList texts { "Not all the data files are at /tmp/V4SourceFiles/", "Finished converting.",
            "<b>not markup</b>", "Finished converting.\nThe script is /tmp/KelvatropeV4Data.sql." };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(watcher.seen[i].text, texts[i]);
            QCOMPARE(watcher.seen[i].title, kTitle);
            QCOMPARE(watcher.seen[i].icon, QMessageBox::NoIcon);
            QCOMPARE(watcher.seen[i].buttons, QStringList { "OK" });
            QVERIFY(watcher.seen[i].centred);
            // Short texts do not make a box that cuts its caption.
            QVERIFY2(watcher.seen[i].width >= boxWidthForCaption(kTitle),
                qPrintable(QString::number(watcher.seen[i].width)));
        }
    }
};

QTEST_MAIN(BoxesTest)
#include "BoxesTest.moc"
