#pragma once
// A push button with a picture at a fixed distance from its left edge and the caption a fixed distance to
// the right of the picture, both left-aligned (QPushButton centres them instead). While the button is
// disabled the picture is drawn in QIcon's disabled mode, greyed, and the caption in the disabled colour.

#include <QPushButton>

namespace kv {

class BitButton : public QPushButton {
    Q_OBJECT
public:
    explicit BitButton(QWidget* parent = nullptr);

    // Pixels from the left edge to the picture.
    int margin() const { return m_margin; }
    void setMargin(int margin);
    // Pixels from the picture to the caption.
    int spacing() const { return m_spacing; }
    void setSpacing(int spacing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_margin = 5;
    int m_spacing = 20;
};

} // namespace kv
