/*
 * Paints the button in layers: the style draws an empty bevel, then the picture and the caption
 * are placed from the left edge by the two stored distances, and the focus frame goes on top. The
 * setters store a distance and request a repaint, so a new value shows at the next paint event.
 */
#include "BitButton.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace kv {

BitButton::BitButton(QWidget* parent)
    : QPushButton(parent)
{
}

void BitButton::setMargin(int margin)
{
    m_margin = margin;
    update();
}

void BitButton::setSpacing(int spacing)
{
    m_spacing = spacing;
    update();
}

void BitButton::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Kept aside because the option is emptied of text and icon before the style draws with it;
    // both are painted separately below.
    const QString caption = option.text;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    // A pressed button shows its face shifted as the style shifts a label.
    int shiftX = 0;
    int shiftY = 0;
    if (isDown()) {
        shiftX = style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this);
        shiftY = style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this);
    }

    const QSize pictureSize = iconSize();
    int left = m_margin + shiftX;
    if (!icon().isNull()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap picture = icon().pixmap(pictureSize, devicePixelRatio(), mode);
        painter.drawPixmap(left, (height() - pictureSize.height()) / 2 + shiftY, picture);
        // With margin 5, spacing 20 and a picture 16 wide, the caption starts at 5 + 16 + 20 = 41;
        // without an icon it starts at the margin.
        left += pictureSize.width() + m_spacing;
    }
    const QRect captionRect(left, shiftY, width() - left, height());
    painter.drawItemText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(), isEnabled(),
        caption, QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace kv
