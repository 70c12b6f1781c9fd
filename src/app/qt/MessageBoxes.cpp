#include "MessageBoxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringDecoder>

namespace kv {

namespace {

// A held key's repeats are no presses of their own: a held Enter that started the export must not
// dismiss the box at its end before it is seen.
class KeyRepeatFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat())
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// Both boxes have no parent, so Qt centres them on the screen, and they are modal to the whole
// application, so the main window takes no input while one is open.
void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // QMessageBox sizes itself to its text and cuts a longer caption ("Kelvatrop... a V4 to V5" over
    // "Finished converting."): a spacer across its grid keeps it as wide as the caption needs.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        grid->addItem(new QSpacerItem(boxWidthForCaption(box.windowTitle()) - margins.left() - margins.right(), 0,
                          QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    // On the application: a key goes to the box's focused button first, not to the box.
    KeyRepeatFilter repeats;
    QApplication::instance()->installEventFilter(&repeats);
    box.exec();
    QApplication::instance()->removeEventFilter(&repeats);
}

} // namespace

int boxWidthForCaption(const QString& caption)
{
    // Title bars draw their caption in bold; beside it they hold the box's icon and up to three buttons,
    // each about as wide as the bar is high (a little over twice the font's height).
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(caption) + 4 * (2 * metrics.height() + 4) + 16;
}

void showPlainMessage(const QString& text)
{
    showBox(QMessageBox::NoIcon, text);
}

void showErrorBox(const std::string& text)
{
    showBox(QMessageBox::Critical, fromCoreText(text));
}

QString fromCoreText(const std::string& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!utf8.hasError())
        return decoded;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace kv
