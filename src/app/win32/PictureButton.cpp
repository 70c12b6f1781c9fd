#include "PictureButton.h"

#include "Form.h"
#include "resource.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <string>

namespace kv::win32 {

namespace {

constexpr wchar_t HotProperty[] = L"Kelvatrope.Hot";

// The bitmap resource `id` as rows of 32-bit pixels, top row first.
std::vector<DWORD> loadPixels(HINSTANCE instance, int id, int size)
{
    const auto source
        = static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, source, 0, static_cast<UINT>(size), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(source);
    return pixels;
}

HBITMAP makeBitmap(const std::vector<DWORD>& bits, int size)
{
    BITMAPINFO info {};
    info.bmiHeader = { sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    void* memory = nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    ReleaseDC(nullptr, dc);
    if (bitmap && memory)
        CopyMemory(memory, bits.data(), bits.size() * sizeof(DWORD));
    return bitmap;
}

DWORD channel(DWORD pixel, int shift)
{
    return pixel >> shift & 0xFF;
}

// The plain and greyed bitmaps of pixels whose alpha is in their top byte, not premultiplied. The grey
// keeps the drawing's light and dark in the lighter half of the scale, as a disabled control is drawn.
PictureAtSize makePicture(const std::vector<DWORD>& pixels, int size)
{
    std::vector<DWORD> plain(pixels.size());
    std::vector<DWORD> grey(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const DWORD p = pixels[i];
        const DWORD alpha = channel(p, 24);
        auto premultiplied = [alpha](DWORD value) { return (value * alpha + 127) / 255; };
        plain[i] = alpha << 24 | premultiplied(channel(p, 16)) << 16 | premultiplied(channel(p, 8)) << 8
            | premultiplied(channel(p, 0));
        const DWORD luma = (channel(p, 16) * 30 + channel(p, 8) * 59 + channel(p, 0) * 11) / 100;
        const DWORD g = premultiplied(96 + luma * 128 / 255);
        grey[i] = alpha << 24 | g << 16 | g << 8 | g;
    }
    return { size, makeBitmap(plain, size), makeBitmap(grey, size) };
}

LRESULT CALLBACK followMouse(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_MOUSEMOVE:
        if (!isHot(button)) {
            SetPropW(button, HotProperty, reinterpret_cast<HANDLE>(1));
            TRACKMOUSEEVENT leave { sizeof(TRACKMOUSEEVENT), TME_LEAVE, button, 0 };
            TrackMouseEvent(&leave);
            InvalidateRect(button, nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        RemovePropW(button, HotProperty);
        InvalidateRect(button, nullptr, FALSE);
        break;
    case WM_NCDESTROY:
        RemovePropW(button, HotProperty);
        RemoveWindowSubclass(button, followMouse, 0);
        break;
    default:
        break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

} // namespace

ButtonPicture loadButtonPicture(HINSTANCE instance)
{
    ButtonPicture picture;
    // The 16-pixel drawing is a 24-bit bitmap whose bottom-left pixel's colour (white) is transparent.
    constexpr int size = form::PictureSize;
    std::vector<DWORD> pixels = loadPixels(instance, IDB_CONVERT, size);
    const DWORD transparent = pixels[(size - 1) * size] & 0xFFFFFF;
    for (DWORD& p : pixels)
        p = (p & 0xFFFFFF) == transparent ? 0 : (p | 0xFF000000u);
    picture.push_back(makePicture(pixels, size));
    // The larger ones carry their own alpha channel.
    for (const auto& [id, larger] :
        { std::pair { IDB_CONVERT_20, 20 }, { IDB_CONVERT_24, 24 }, { IDB_CONVERT_32, 32 } })
        picture.push_back(makePicture(loadPixels(instance, id, larger), larger));
    return picture;
}

void deleteButtonPicture(ButtonPicture& picture)
{
    for (PictureAtSize& p : picture) {
        DeleteObject(p.normal);
        DeleteObject(p.grey);
    }
    picture.clear();
}

const PictureAtSize& pictureFor(const ButtonPicture& picture, int size)
{
    const PictureAtSize* best = &picture.front();
    for (const PictureAtSize& p : picture) {
        if (p.size <= size)
            best = &p;
    }
    return *best;
}

void trackHover(HWND button)
{
    SetWindowSubclass(button, followMouse, 0, 0);
}

bool isHot(HWND button)
{
    return GetPropW(button, HotProperty) != nullptr;
}

void drawPictureButton(const DRAWITEMSTRUCT& item, const ButtonPicture& picture, HFONT font, int dpi)
{
    HDC dc = item.hDC;
    RECT face = item.rcItem;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    // Not the default button's look: neither button is the default; the focus rectangle marks the focus.
    const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : isHot(item.hwndItem) ? PBS_HOT : PBS_NORMAL;

    // The face as the system draws its push buttons: themed where visual styles are on.
    HTHEME theme = OpenThemeData(item.hwndItem, L"BUTTON");
    if (theme) {
        DrawThemeParentBackground(item.hwndItem, dc, &face);
        DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &face, nullptr);
    } else {
        DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }
    const int shift = pressed && !theme ? 1 : 0;
    const int box = form::scaled(form::PictureSize, dpi);
    const int left = face.left + form::scaled(form::PictureMargin, dpi) + shift;
    const int height = face.bottom - face.top;

    // The picture drawn for the nearest size, at its own size, in the middle of its box.
    const PictureAtSize& drawn = pictureFor(picture, box);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, disabled ? drawn.grey : drawn.normal);
    const BLENDFUNCTION blend { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
    AlphaBlend(dc, left + (box - drawn.size) / 2, face.top + (height - drawn.size) / 2 + shift, drawn.size, drawn.size,
        source, 0, 0, drawn.size, drawn.size, blend);
    SelectObject(source, old);
    DeleteDC(source);

    RECT caption = face;
    caption.left = left + box + form::scaled(form::PictureSpacing, dpi);
    caption.top += shift;
    caption.bottom += shift;
    const int length = GetWindowTextLengthW(item.hwndItem);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(item.hwndItem, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, font);
    constexpr UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // The caption in the colour of the face it is on: the theme's where the theme drew the face (the
    // system's button text colour may be white for a dark scheme, while the themed face stays light).
    COLORREF colour = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    if (theme && FAILED(GetThemeColor(theme, BP_PUSHBUTTON, state, TMT_TEXTCOLOR, &colour)))
        colour = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    SetTextColor(dc, colour);
    if (theme)
        DrawThemeText(theme, dc, BP_PUSHBUTTON, state, text.c_str(), length, format, 0, &caption);
    else
        DrawTextW(dc, text.c_str(), length, &caption, format);
    SelectObject(dc, oldFont);
    if (theme)
        CloseThemeData(theme);

    // The focus is always drawn, whether or not a key has been pressed yet: around the caption, where it
    // crosses no part of the picture.
    if (focused) {
        const int inset = form::scaled(4, dpi);
        RECT mark = face;
        InflateRect(&mark, -inset, -inset);
        mark.left = caption.left - form::scaled(form::PictureSpacing, dpi) / 2;
        DrawFocusRect(dc, &mark);
    }
}

} // namespace kv::win32
