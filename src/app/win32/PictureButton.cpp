#include "PictureButton.h"

#include "Form.h"
#include "resource.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <string>
#include <vector>

namespace kv::win32 {

ButtonPicture loadButtonPicture(HINSTANCE instance)
{
    const auto source = static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDB_CONVERT), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    constexpr int size = form::PictureSize;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(size * size);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, source, 0, size, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(source);
    const DWORD transparent = pixels[(size - 1) * size] & 0xFFFFFF;
    std::vector<DWORD> greyed(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const DWORD rgb = pixels[i] & 0xFFFFFF;
        if (rgb == transparent) {
            pixels[i] = 0;
            greyed[i] = 0;
            continue;
        }
        // Premultiplied and opaque; the grey keeps the drawing's light and dark in the lighter half of
        // the scale, as a disabled control is drawn.
        pixels[i] = rgb | 0xFF000000u;
        const DWORD luma = ((rgb >> 16 & 0xFF) * 30 + (rgb >> 8 & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100;
        const DWORD g = 96 + luma * 128 / 255;
        greyed[i] = 0xFF000000u | g << 16 | g << 8 | g;
    }
    auto make = [&](const std::vector<DWORD>& bits) {
        void* memory = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        if (bitmap && memory)
            CopyMemory(memory, bits.data(), bits.size() * sizeof(DWORD));
        return bitmap;
    };
    ButtonPicture picture { make(pixels), make(greyed) };
    ReleaseDC(nullptr, dc);
    return picture;
}

void drawPictureButton(const DRAWITEMSTRUCT& item, const ButtonPicture& picture, HFONT font, int dpi)
{
    HDC dc = item.hDC;
    RECT face = item.rcItem;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;

    // The face as the system draws its push buttons: themed where visual styles are on.
    if (HTHEME theme = OpenThemeData(item.hwndItem, L"BUTTON")) {
        // Not the default button's look: neither button is the default; the focus rectangle marks the focus.
        const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : PBS_NORMAL;
        DrawThemeParentBackground(item.hwndItem, dc, &face);
        DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &face, nullptr);
        CloseThemeData(theme);
    } else {
        DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }
    const int shift = pressed ? 1 : 0;
    const int size = form::scaled(form::PictureSize, dpi);
    const int left = face.left + form::scaled(form::PictureMargin, dpi) + shift;
    const int height = face.bottom - face.top;

    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, disabled ? picture.grey : picture.normal);
    const BLENDFUNCTION blend { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
    SetStretchBltMode(dc, COLORONCOLOR);
    AlphaBlend(dc, left, face.top + (height - size) / 2 + shift, size, size, source, 0, 0, form::PictureSize,
        form::PictureSize, blend);
    SelectObject(source, old);
    DeleteDC(source);

    RECT caption = face;
    caption.left = left + size + form::scaled(form::PictureSpacing, dpi);
    caption.top += shift;
    caption.bottom += shift;
    const int length = GetWindowTextLengthW(item.hwndItem);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(item.hwndItem, text.data(), length + 1);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    HGDIOBJ oldFont = SelectObject(dc, font);
    DrawTextW(dc, text.c_str(), length, &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);

    // The focus is always drawn, whether or not a key has been pressed yet.
    if (focused) {
        RECT mark = face;
        const int inset = form::scaled(4, dpi);
        InflateRect(&mark, -inset, -inset);
        DrawFocusRect(dc, &mark);
    }
}

} // namespace kv::win32
