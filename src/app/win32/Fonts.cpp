#include "Fonts.h"

#include "Dpi.h"
#include "Form.h"
#include "Mainmenu.h"

#include <string>

namespace kv::win32 {

namespace {

// Whether `font` is the face asked for at the height asked for: the font mapper gives the nearest font it
// has, another face where the one asked for is missing, and a bitmap font's nearest cell where it has no
// cell of that height.
bool givesWhatWasAsked(HFONT font, const LOGFONTW& asked)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW metrics {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // A negative height asks for the characters' height, the cell without its internal leading. A bitmap
    // font may have a cell of that height at one density and not at the next: only outlines scale.
    return lstrcmpiW(face, asked.lfFaceName) == 0 && metrics.tmHeight - metrics.tmInternalLeading == -asked.lfHeight
        && (metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
}

} // namespace

HFONT createWindowFont(int dpi)
{
    LOGFONTW font {};
    font.lfHeight = -form::scaled(form::FontPixels, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY; // ClearType where the user has it on
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS; // outlines, which scale, before bitmaps of the same name
    const std::wstring wanted = screenText(form::ScalableFontName);
    lstrcpynW(font.lfFaceName, wanted.c_str(), LF_FACESIZE);
    HFONT created = CreateFontIndirectW(&font);
    if (created && givesWhatWasAsked(created, font))
        return created;
    if (created)
        DeleteObject(created);
    // The face message boxes use, at the window's height.
    const NONCLIENTMETRICSW metrics = nonClientMetrics(dpi);
    lstrcpynW(font.lfFaceName, metrics.lfMessageFont.lfFaceName, LF_FACESIZE);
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
