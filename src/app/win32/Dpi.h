#pragma once
// The pixel density of the window and the system's sizes and fonts at a density. Windows 10 (1607) gives
// them per monitor; Windows 7 and 8.1 have no such calls, so they are looked up when first needed, and
// where they are missing the system's one density stands for every window's.

#include <windows.h>

namespace kv::win32 {

// The pixels per inch that `window` is drawn at: its monitor's, else the system's.
int windowDpi(HWND window);
// The pixels per inch of the system (the primary screen's as the user logged on).
int systemDpi();
// GetSystemMetrics(`index`) for a screen of `dpi`.
int systemMetric(int index, int dpi);
// The fonts and sizes of title bars and message boxes for a screen of `dpi`.
NONCLIENTMETRICSW nonClientMetrics(int dpi);

} // namespace kv::win32
