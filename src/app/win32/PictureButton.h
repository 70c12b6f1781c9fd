#pragma once
// The export button, a button with a picture: owner-drawn, since the system's buttons centre picture and
// caption together, while this one has its picture at a fixed distance from its left edge and its caption
// a fixed distance after the picture, both greyed while the button is disabled. It is drawn as the system
// draws its push buttons, themed where visual styles are on (face, caption colour, hover), and carries its
// picture drawn for 100 %, 125 %, 150 % and 200 %.

#include <windows.h>

#include <vector>

namespace kv::win32 {

// The button's picture at one size, as 32-bit premultiplied bitmaps, plain and greyed, transparent around
// the drawing so the button face shows through.
struct PictureAtSize {
    int size = 0;
    HBITMAP normal = nullptr;
    HBITMAP grey = nullptr;
};
// The picture at every size it was drawn at, smallest first; the owner deletes the bitmaps
// (deleteButtonPicture).
using ButtonPicture = std::vector<PictureAtSize>;
ButtonPicture loadButtonPicture(HINSTANCE instance);
void deleteButtonPicture(ButtonPicture& picture);
// The largest of the picture's sizes that fits a box of `size` pixels (the smallest where none does).
const PictureAtSize& pictureFor(const ButtonPicture& picture, int size);

// Makes `button` follow the mouse, so that it is drawn hot while the mouse is over it.
void trackHover(HWND button);
bool isHot(HWND button);

// Draws the button for WM_DRAWITEM: the face as the system draws push buttons (themed where visual styles
// are on, hot under the mouse), the picture and the caption in `font` in the face's own text colour, all
// sized for `dpi`, and the focus always marked, around the caption and clear of the picture.
void drawPictureButton(const DRAWITEMSTRUCT& item, const ButtonPicture& picture, HFONT font, int dpi);

} // namespace kv::win32
