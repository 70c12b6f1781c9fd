#pragma once
// The export button, a button with a picture: owner-drawn, since the system's buttons centre picture and
// caption together, while this one has its picture at a fixed distance from its left edge and its caption
// a fixed distance after the picture, both greyed while the button is disabled.

#include <windows.h>

namespace kv::win32 {

// The button's picture as 32-bit bitmaps, plain and greyed; the colour of its bottom-left pixel (white)
// is transparent in both, so the button face shows through.
struct ButtonPicture {
    HBITMAP normal = nullptr;
    HBITMAP grey = nullptr;
};
ButtonPicture loadButtonPicture(HINSTANCE instance);

// Draws the button for WM_DRAWITEM: the face as the system draws push buttons (themed where visual styles
// are on), the picture and the caption in `font`, all sized for `dpi`, and the focus always marked.
void drawPictureButton(const DRAWITEMSTRUCT& item, const ButtonPicture& picture, HFONT font, int dpi);

} // namespace kv::win32
