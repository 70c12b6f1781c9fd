#include "Fonts.h"

#include "Form.h"
#include "Mainmenu.h"

#include <string>

namespace kv::win32 {

HFONT createWindowFont(int dpi)
{
    LOGFONTW font {};
    font.lfHeight = -form::scaled(form::FontPixels, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    const std::wstring wanted = screenText(form::FontName);
    lstrcpynW(font.lfFaceName, wanted.c_str(), LF_FACESIZE);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(
        dc, &font,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM seen) -> int {
            *reinterpret_cast<bool*>(seen) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    if (!found) {
        NONCLIENTMETRICSW metrics {};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(dpi));
        lstrcpynW(font.lfFaceName, metrics.lfMessageFont.lfFaceName, LF_FACESIZE);
    }
    return CreateFontIndirectW(&font);
}

SIZE textSize(HWND label, HFONT font)
{
    const int length = GetWindowTextLengthW(label);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(label, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r { 0, 0, 0, 0 };
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return { r.right - r.left, r.bottom - r.top };
}

HFONT narrowedToFit(HWND label, HFONT font, int width)
{
    LOGFONTW narrow {};
    GetObjectW(font, sizeof(narrow), &narrow);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    SIZE size = textSize(label, font);
    HFONT narrowed = nullptr;
    for (int average = metrics.tmAveCharWidth * width / size.cx; average > 0 && size.cx > width; --average) {
        if (narrowed)
            DeleteObject(narrowed);
        narrow.lfWidth = average;
        narrowed = CreateFontIndirectW(&narrow);
        size = textSize(label, narrowed);
    }
    return narrowed ? narrowed : CreateFontIndirectW(&narrow);
}

} // namespace kv::win32
