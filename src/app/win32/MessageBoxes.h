#pragma once
// The two message boxes of the program on Windows: the system's message box, with the application title
// as caption, made wide enough for the whole caption and centred on the owner's screen.

#include <windows.h>

#include <string>

namespace kv::win32 {

// The plain box: no icon, the text unchanged and one OK button, which Enter and Esc both press. Modal to
// `owner`; returns once dismissed.
void showPlainMessage(HWND owner, const std::wstring& text);
// The error box: the stop icon, one OK button and the text.
void showErrorBox(HWND owner, const std::wstring& text);

// The outer width a box needs at `dpi` for its whole caption beside the title bar's close button.
int boxWidthForCaption(const std::wstring& caption, int dpi);

} // namespace kv::win32
