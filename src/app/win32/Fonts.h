#pragma once
// The window's font and the labels' sizes.

#include <windows.h>

namespace kv::win32 {

// The window's font at `dpi`: "Microsoft Sans Serif" where the system gives it at the height asked for,
// else the face of the system's message font, at the same pixel height.
HFONT createWindowFont(int dpi);

// The size of a label's text in `font`, in pixels.
SIZE textSize(HWND label, HFONT font);

// A copy of `font` with glyphs narrowed, their height kept (and so the lines), until the label's text fits
// `width`: where the window's font is wider than the one the layout was made for, the instructions would
// otherwise run past the window's edge. The caller owns the font.
HFONT narrowedToFit(HWND label, HFONT font, int width);

} // namespace kv::win32
