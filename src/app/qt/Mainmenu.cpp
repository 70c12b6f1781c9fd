#include "Mainmenu.h"

#include "BitButton.h"
#include "Form.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace kv {

TMain* Main = nullptr;

namespace {

QString qtText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect qtRect(const form::Rect& r)
{
    return { r.left, r.top, r.width, r.height };
}

// The window's font in pixels, not points, since the layout is in pixels and does not scale with the
// system's font size; where "MS Sans Serif" is missing (everywhere but older Windows) the font matching
// falls back to the platform's sans-serif.
QFont windowFont()
{
    QFont font;
    font.setFamilies({ qtText(form::FontName), qtText(form::ScalableFontName) });
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(form::FontPixels);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// Where the fallback font is wider than the one the layout was made for, the instructions would run past
// the window's edge: narrow the label's glyphs, keeping their height and so the 13-pixel lines, until the
// widest line fits the label's width.
void fitInstructions(QLabel* label, int width)
{
    QFont font = label->font();
    auto widest = [&] {
        const QFontMetrics metrics(font);
        int w = 0;
        for (const std::string_view line : form::InstructionLines)
            w = std::max(w, metrics.horizontalAdvance(qtText(line)));
        return w;
    };
    for (int stretch = 100; stretch > 70 && widest() > width; stretch -= 2)
        font.setStretch(stretch - 2);
    label->setFont(font);
}

} // namespace

TMain::TMain(std::optional<std::string> exeFolder, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_form(*this)
    , m_exeFolder(std::move(exeFolder))
{
    Main = this;
    createComponents();
    FormCreate(this);
}

TMain::~TMain()
{
    if (m_worker.joinable())
        m_worker.join();
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
    if (Main == this)
        Main = nullptr;
}

void TMain::createComponents()
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(qtText(form::Caption));
    setFixedSize(form::ClientWidth, form::ClientHeight);
    setFont(windowFont());
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::WindowText, Qt::black);
    setPalette(windowPalette);

    for (const form::Component& c : form::Components) {
        QWidget* parent = c.kind == form::Kind::Panel ? static_cast<QWidget*>(this) : Panel3;
        QWidget* widget = nullptr;
        switch (c.kind) {
        case form::Kind::Panel: {
            auto* panel = new QFrame(parent);
            panel->setFrameShape(QFrame::NoFrame);
            widget = Panel3 = panel;
            break;
        }
        case form::Kind::Label: {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->move(c.rect.left, c.rect.top);
            if (c.name == "Label7") {
                label->setText(qtText(form::instructions("\n")));
                fitInstructions(label, c.rect.width);
                Label7 = label;
            } else {
                label->setText(qtText(c.caption));
                Label3 = label;
            }
            label->adjustSize(); // a label sizes itself to its text
            widget = label;
            break;
        }
        case form::Kind::ProgressBar:
            ProgressBar1 = new QProgressBar(parent);
            ProgressBar1->setRange(form::ProgressMinimum, form::ProgressMaximum);
            ProgressBar1->setValue(form::ProgressMinimum);
            ProgressBar1->setTextVisible(false);
            ProgressBar1->setFocusPolicy(Qt::NoFocus);
            ProgressBar1->setAccessibleName(qtText(form::ProgressBarName));
            widget = ProgressBar1;
            break;
        case form::Kind::PictureButton:
            ConvertBtn = new BitButton(parent);
            ConvertBtn->setIcon(QIcon(QStringLiteral(":/pictures/convert.xpm")));
            ConvertBtn->setIconSize(QSize(form::PictureSize, form::PictureSize));
            ConvertBtn->setMargin(form::PictureMargin);
            ConvertBtn->setSpacing(form::PictureSpacing);
            widget = ConvertBtn;
            break;
        case form::Kind::Button:
            Button1 = new QPushButton(parent);
            widget = Button1;
            break;
        }
        widget->setObjectName(qtText(c.name));
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            button->setText(qtText(c.caption));
            button->setAutoDefault(false);
            button->setDefault(false);
            button->installEventFilter(this); // Enter presses the focused button
        }
        if (c.kind != form::Kind::Label)
            widget->setGeometry(qtRect(c.rect));
        widget->setEnabled(c.enabledAsLoaded);
        widget->raise(); // each later component lies above the earlier ones
    }

    setTabOrder(ConvertBtn, ProgressBar1);
    setTabOrder(ProgressBar1, Button1);

    connect(ConvertBtn, &QPushButton::clicked, this, [this] { ConvertBtnClick(ConvertBtn); });
    connect(Button1, &QPushButton::clicked, this, [this] { CloseButton1Click(Button1); });
}

void TMain::FormCreate(QObject* /*Sender*/)
{
    m_form.FormCreate(GetExePath());
}

void TMain::ConvertBtnClick(QObject* /*Sender*/)
{
    m_form.ConvertBtnClick();
}

void TMain::CloseButton1Click(QObject* /*Sender*/)
{
    m_form.CloseButton1Click();
}

std::string TMain::GetExePath() const
{
    return form::executableFolder(m_exeFolder);
}

void TMain::setCursor(TCursor cursor)
{
    const bool wait = cursor == TCursor::crHourGlass;
    if (wait == m_waitCursor)
        return;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    m_waitCursor = wait;
}

void TMain::setProgressBarVisible(bool visible)
{
    ProgressBar1->setVisible(visible);
    Panel3->repaint(ConvertBtn->geometry());
}

void TMain::setProgressPosition(int position)
{
    ProgressBar1->setValue(position);
    ProgressBar1->repaint();
}

void TMain::setConvertButtonVisible(bool visible)
{
    ConvertBtn->setVisible(visible);
    Panel3->repaint(ConvertBtn->geometry());
}

void TMain::showMessage(const std::string& text)
{
    showPlainMessage(fromCoreText(text));
}

void TMain::setConvertButtonEnabled(bool enabled)
{
    ConvertBtn->setEnabled(enabled);
}

void TMain::focusConvertButton()
{
    ConvertBtn->setFocus(Qt::OtherFocusReason);
}

void TMain::showErrorBox(const std::string& text)
{
    kv::showErrorBox(text);
}

namespace {

// The run's window as the thread that writes the tables sees it: each new position of the bar queued for
// the window's thread, in order; WriteTables asks nothing else of it.
class QueuedProgress final : public ExportWindow {
public:
    explicit QueuedProgress(TMain& window)
        : m_window(window)
    {
    }
    void setProgressPosition(int position) override
    {
        TMain* window = &m_window;
        QMetaObject::invokeMethod(
            window, [window, position] { window->setProgressPosition(position); }, Qt::QueuedConnection);
    }
    void setCursor(TCursor /*cursor*/) override { }
    void setProgressBarVisible(bool /*visible*/) override { }
    void setConvertButtonVisible(bool /*visible*/) override { }
    void showMessage(const std::string& /*text*/) override { }

private:
    TMain& m_window;
};

} // namespace

void TMain::runTables(std::function<void(ExportWindow& progress)> tables, std::function<void()> end)
{
    m_exporting = true;
    m_endOfTables = std::move(end);
    // Input anywhere in the window is dropped meanwhile (eventFilter).
    QApplication::instance()->installEventFilter(this);
    m_worker = std::thread([this, tables = std::move(tables)] {
        QueuedProgress progress(*this);
        tables(progress);
        // After the last position, so the bar has reached it when the end runs.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_worker.join();
                QApplication::instance()->removeEventFilter(this);
                const std::function<void()> ending = std::move(m_endOfTables);
                ending();
                m_exporting = false;
            },
            Qt::QueuedConnection);
    });
}

void TMain::closeEvent(QCloseEvent* event)
{
    // Not while an export runs: its script is half written; the window closes once it has ended.
    if (m_exporting) {
        event->ignore();
        QApplication::beep();
        return;
    }
    QWidget::closeEvent(event);
}

void TMain::closeWindow()
{
    Main->close();
}

void TMain::dropPendingInput()
{
    // What the window system holds for the program is delivered now, through the filter, which throws the
    // input away; the rest (paints, timers) is handled as usual.
    m_droppingInput = true;
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(this);
    m_droppingInput = false;
}

void TMain::showEvent(QShowEvent* event)
{
    if (!m_shownBefore && !event->spontaneous()) {
        m_shownBefore = true;
        // Centred on the screen; the first focus goes to the first enabled control of the focus order.
        if (QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        for (const form::Id id : form::FocusOrder) {
            auto* control = Panel3->findChild<QWidget*>(qtText(form::component(id).name));
            if (control && control->isEnabled()) {
                control->setFocus(Qt::ActiveWindowFocusReason);
                break;
            }
        }
    }
    QWidget::showEvent(event);
}

bool TMain::eventFilter(QObject* watched, QEvent* event)
{
    // Input is dropped while the tables are written (keys and clicks in this window, not kept for after
    // the run) and while what came meanwhile is cleared (dropPendingInput).
    if (m_droppingInput || m_exporting) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (m_droppingInput || (widget && (widget == this || isAncestorOf(widget))))
                return true;
            break;
        }
        default:
            break;
        }
    }
    // The focused button is always marked: styles draw the focus frame only after a focus change by the
    // keyboard, and a mouse click clears that, so the window is told before every paint that it had one.
    if (event->type() == QEvent::Paint)
        setAttribute(Qt::WA_KeyboardFocusChange);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // A held Enter presses once: its repeats are not presses of their own.
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
