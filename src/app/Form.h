#pragma once
// The window as both toolkits draw it, with no toolkit in sight: the application's title, the window's
// caption, size and font, every component with its place, size, caption and tab order, the instructions,
// the error box's full-stop rule, and the sizes scaled for a screen's pixel density. The Qt window
// (src/app/qt) and the native Windows window (src/app/win32) only draw what is written here, so a caption
// or a position is changed in one place.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kv::form {

// The text of the taskbar button and the caption of both message boxes.
inline constexpr std::string_view ApplicationTitle = "Kelvatrope Convert Data V4 to V5";
// The window's own title bar.
inline constexpr std::string_view Caption = "Kelvatrope V4 data export";
inline constexpr int ClientWidth = 478;
inline constexpr int ClientHeight = 178;
// "MS Sans Serif", 11 pixels high at 96 pixels per inch (8 points); each toolkit falls back to the
// system's dialog font where it is missing. Every component uses it.
inline constexpr std::string_view FontName = "MS Sans Serif";
// Its TrueType twin, with the same metrics: on Windows "MS Sans Serif" is a bitmap font whose few sizes
// stop growing at 150 %, and it gets no ClearType, so the native window asks for this one.
inline constexpr std::string_view ScalableFontName = "Microsoft Sans Serif";
inline constexpr int FontPixels = 11;
// The progress bar's name for screen readers (it has no caption of its own).
inline constexpr std::string_view ProgressBarName = "Export progress";
// The sizes below are pixels at this density.
inline constexpr int DesignDpi = 96;

enum class Kind { Panel, Label, ProgressBar, PictureButton, Button };

struct Rect {
    int left;
    int top;
    int width;
    int height;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Component {
    std::string_view name;
    Kind kind;
    Rect rect; // Panel3 within the window's client area, every other component within Panel3
    std::string_view caption;
    int tabOrder; // the component's place in its parent's tab order; -1: none (the labels)
    bool enabledAsLoaded;
};

// Identifies a component by its place in Components.
enum class Id : std::size_t { Panel3, Label7, Label3, ProgressBar1, ConvertBtn, Button1 };

// The five lines of the instructions, 13 pixels each, so that "3." stands at the left of the export
// button, the third step.
inline constexpr std::array<std::string_view, 5> InstructionLines = {
    "1. Copy existing V4 data files to the V4SourceFiles folder (subfolder to this application folder)",
    " ",
    "2. Delete any source V4 data files named PdoxUsrs.lck or Paradox.lck or PdoxUsrs.lck",
    " ",
    "3.",
};
inline constexpr int InstructionLineHeight = 13;

// In the order they are created, each above the ones before it: the export button lies over the
// progress bar, whose rectangle is inside the button's, one pixel lower at the top, so the bar cannot be
// seen while the button is shown. Panel3 reaches below the client area, which simply cuts it off; it has
// no bevel, border or caption, so it cannot be told apart from the window. Label7 sizes itself to its
// text within its rectangle.
inline constexpr std::array<Component, 6> Components = { {
    { "Panel3", Kind::Panel, { 8, 8, 465, 193 }, "", 0, true },
    { "Label7", Kind::Label, { 16, 24, 431, 65 }, "", -1, true },
    { "Label3", Kind::Label, { 0, 144, 79, 13 }, "2020-09-21 V1.0", -1, true },
    { "ProgressBar1", Kind::ProgressBar, { 30, 73, 419, 24 }, "", 1, true },
    { "ConvertBtn", Kind::PictureButton, { 30, 72, 419, 25 }, "Export data now (takes approx 1 minute)", 0, false },
    { "Button1", Kind::Button, { 160, 104, 145, 25 }, "Close", 2, true },
} };

constexpr const Component& component(Id id)
{
    return Components[static_cast<std::size_t>(id)];
}

// The controls that take the focus, in tab order; the progress bar takes none. When the window is first
// activated the focus goes to the first of them that is enabled.
inline constexpr std::array<Id, 2> FocusOrder = { Id::ConvertBtn, Id::Button1 };

// The export button's 16 x 16 picture lies this far from the button's left edge, and the caption begins
// this far to the right of the picture; both are vertically centred. The picture's bottom-left pixel
// (white) is its transparent colour.
inline constexpr int PictureSize = 16;
inline constexpr int PictureMargin = 5;
inline constexpr int PictureSpacing = 20;

inline constexpr int ProgressMinimum = 0;
inline constexpr int ProgressMaximum = 100;

// The instructions as one text, the lines joined by `lineBreak`.
std::string instructions(std::string_view lineBreak);

// The message as the error box shows it: a "." is added when the code of its last character is above that
// of "." (a letter or a digit), so "Disk full" becomes "Disk full." while "...folder." and "(code 5)" stay.
std::string errorBoxText(std::string message);

// The message with its first letter a capital where it begins with a word ("cannot write the script ..."
// becomes "Cannot write the script ..."); one that begins with a file name or a path ("appres.db: ...")
// stays as it is, since the name is the file's own.
std::string sentenceStart(std::string message);

// A length in pixels at DesignDpi for a screen of `dpi` pixels per inch, rounded to the nearest pixel.
constexpr int scaled(int pixels, int dpi)
{
    const long long product = static_cast<long long>(pixels) * dpi;
    const long long half = DesignDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / DesignDpi : -((-product + half) / DesignDpi));
}
// A rectangle for a screen of `dpi` pixels per inch: its edges are scaled, not its size, so edges that
// meet at 100 % (the bar's and the button's) still meet at 150 % and 200 %.
constexpr Rect scaled(const Rect& r, int dpi)
{
    const int left = scaled(r.left, dpi);
    const int top = scaled(r.top, dpi);
    return { left, top, scaled(r.left + r.width, dpi) - left, scaled(r.top + r.height, dpi) - top };
}

} // namespace kv::form
