#pragma once
// Names for screen readers of the controls that have no caption to be named by.

#include <windows.h>

#include <string>

namespace kv::win32 {

// Gives `control` the name `name`: as its window text, and, where the system's accessibility services
// take it (Windows 7 and later), as the name they report, which otherwise comes from the nearest label
// before the control (for the bar, the instructions while the button is hidden).
void nameForScreenReaders(HWND control, const std::wstring& name);

} // namespace kv::win32
