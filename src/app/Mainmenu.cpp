#include "Mainmenu.h"

#include "BitButton.h"
#include "MessageBoxes.h"
#include "export/RowText.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include <algorithm>

namespace kv {

TMain* Main = nullptr;

namespace {

const QString kCaption = QStringLiteral("Kelvatrope V4 data export");

// The five lines of the instructions, 13 pixels each, so that "3." stands at the left of the export
// button, the third step.
const QStringList kInstructions {
    QStringLiteral("1. Copy existing V4 data files to the V4SourceFiles folder (subfolder to this application "
                   "folder)"),
    QStringLiteral(" "),
    QStringLiteral("2. Delete any source V4 data files named PdoxUsrs.lck or Paradox.lck or PdoxUsrs.lck"),
    QStringLiteral(" "),
    QStringLiteral("3."),
};

// "MS Sans Serif" at 11 pixels (8 points at 96 pixels per inch); where it is missing (everywhere but
// older Windows) the font matching falls back to the platform's sans-serif. Pixels, not points, since the
// layout is in pixels and does not scale with the system's font size.
QFont windowFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif") });
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// Where the fallback font is wider than the one the layout was made for, the instructions would run past
// the window's edge: narrow the label's glyphs, keeping their height and so the 13-pixel lines, until the
// widest line fits the label's 431 pixels.
void fitInstructions(QLabel* label, int width)
{
    QFont font = label->font();
    auto widest = [&] {
        const QFontMetrics metrics(font);
        int w = 0;
        for (const QString& line : kInstructions)
            w = std::max(w, metrics.horizontalAdvance(line));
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
    , m_exeFolder(std::move(exeFolder))
{
    Main = this;
    createComponents();
    callHandler([this] { FormCreate(this); });
}

TMain::~TMain()
{
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
    if (Main == this)
        Main = nullptr;
}

void TMain::createComponents()
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(kCaption);
    setFixedSize(478, 178);
    setFont(windowFont());
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::WindowText, Qt::black);
    setPalette(windowPalette);

    // No bevel, no border, no caption: it cannot be told apart from the window. It reaches below the
    // client area, which simply cuts it off.
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::NoFrame);
    Panel3->setGeometry(8, 8, 465, 193);

    Label7 = new QLabel(Panel3);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setTextFormat(Qt::PlainText);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label7->setText(kInstructions.join(QLatin1Char('\n')));
    Label7->move(16, 24);
    fitInstructions(Label7, 431);
    Label7->adjustSize();

    // The bar first, the button over it: the bar's rectangle lies inside the button's, one pixel lower at
    // the top, so it cannot be seen while the button is shown.
    ProgressBar1 = new QProgressBar(Panel3);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(30, 73, 419, 24);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);

    ConvertBtn = new BitButton(Panel3);
    ConvertBtn->setObjectName(QStringLiteral("ConvertBtn"));
    ConvertBtn->setGeometry(30, 72, 419, 25);
    ConvertBtn->setText(QStringLiteral("Export data now (takes approx 1 minute)"));
    ConvertBtn->setIcon(QIcon(QStringLiteral(":/pictures/convert.xpm")));
    ConvertBtn->setIconSize(QSize(16, 16));
    ConvertBtn->setMargin(5);
    ConvertBtn->setSpacing(20);
    ConvertBtn->setAutoDefault(false);
    ConvertBtn->setDefault(false);
    ConvertBtn->setEnabled(false);
    ConvertBtn->raise();

    Button1 = new QPushButton(Panel3);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(160, 104, 145, 25);
    Button1->setText(QStringLiteral("Close"));
    Button1->setAutoDefault(false);
    Button1->setDefault(false);

    Label3 = new QLabel(Panel3);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setText(QStringLiteral("2020-09-21 V1.0"));
    Label3->move(0, 144);
    Label3->adjustSize();

    setTabOrder(ConvertBtn, ProgressBar1);
    setTabOrder(ProgressBar1, Button1);

    // Enter presses the focused button (a QPushButton outside a dialog ignores it); Space already does.
    ConvertBtn->installEventFilter(this);
    Button1->installEventFilter(this);

    connect(ConvertBtn, &QPushButton::clicked, this, [this] { callHandler([this] { ConvertBtnClick(ConvertBtn); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { callHandler([this] { CloseButton1Click(Button1); }); });
}

void TMain::FormCreate(QObject* /*Sender*/)
{
    const FormCreateResult result = m_session.FormCreate(GetExePath());
    if (result.message)
        showMessage(*result.message);
    ConvertBtn->setEnabled(result.exportEnabled);
}

void TMain::ConvertBtnClick(QObject* /*Sender*/)
{
    m_session.ConvertBtnClick(*this);
}

void TMain::ConvertData()
{
    m_session.ConvertData(*this);
}

void TMain::CloseButton1Click(QObject* /*Sender*/)
{
    Main->close();
}

std::string TMain::GetExePath() const
{
    if (m_exeFolder)
        return *m_exeFolder;
    // The core's own lookup, so the path is in the encoding the core's file calls expect.
    return kv::GetExePath(platform::executablePath());
}

TableFigures TMain::SQLFileCreate(const std::string& tableName, ScriptFile& scriptFile)
{
    return kv::SQLFileCreate(Query1(), scriptFile, tableName);
}

std::string TMain::StrippedOfNonAscii(std::string_view text)
{
    return kv::StrippedOfNonAscii(text);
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

void TMain::showEvent(QShowEvent* event)
{
    if (!m_shownBefore && !event->spontaneous()) {
        m_shownBefore = true;
        // Centred on the screen; the first focus goes to the export button when it is enabled, else Close.
        if (QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        if (ConvertBtn->isEnabled())
            ConvertBtn->setFocus(Qt::ActiveWindowFocusReason);
        else
            Button1->setFocus(Qt::ActiveWindowFocusReason);
    }
    QWidget::showEvent(event);
}

bool TMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
