#pragma once
// The two message boxes of the program, drawn by Qt.

#include <QString>

#include <string>

namespace kv {

// The plain message box: the application title as caption, no icon, the text unchanged and one OK button,
// which Enter and Esc both press; centred on the screen, modal. Returns once it has been dismissed.
void showPlainMessage(const QString& text);

// The error box: the application title as caption, the stop icon, one OK button and `text` (as
// form::errorBoxText has made it); centred on the screen, modal. The box is wide enough for its caption.
void showErrorBox(const std::string& text);

// The width a box needs for its whole caption in the title bar, beside the bar's icon and buttons.
int boxWidthForCaption(const QString& caption);

// The core's text for the screen: UTF-8 where it is valid UTF-8 (file names and our own messages), else
// each byte as its Latin-1 character, so a field name in a table's 8-bit code page still reads as letters.
QString fromCoreText(const std::string& text);

} // namespace kv
