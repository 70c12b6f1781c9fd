/*
 * Answers questions about density and system sizes through the per-monitor functions of user32.dll
 * where they exist, and otherwise by scaling the system-wide values. The function pointers are
 * looked up once and shared. Each query tests its own pointer, so one can fall back while another
 * does not.
 */
#include "Dpi.h"

#include <initializer_list>

namespace kv::win32 {

namespace {

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiCall = int(WINAPI*)(int, UINT);
using SystemParametersInfoForDpiCall = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

// The per-monitor calls of user32.dll, null where this Windows has none of them.
struct DensityCalls {
    GetDpiForWindowCall dpiForWindow = nullptr;
    GetSystemMetricsForDpiCall systemMetricsForDpi = nullptr;
    SystemParametersInfoForDpiCall parametersForDpi = nullptr;
};

template <typename Call> Call lookUp(HMODULE module, const char* name)
{
    // Through the generic function type, as GetProcAddress hands out every function alike.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const DensityCalls& densityCalls()
{
    // Filled on the first call and reused afterwards; C++ makes this initialisation run once even
    // if threads arrive together.
    static const DensityCalls calls = [] {
        DensityCalls found;
        if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
            found.dpiForWindow = lookUp<GetDpiForWindowCall>(user, "GetDpiForWindow");
            found.systemMetricsForDpi = lookUp<GetSystemMetricsForDpiCall>(user, "GetSystemMetricsForDpi");
            found.parametersForDpi = lookUp<SystemParametersInfoForDpiCall>(user, "SystemParametersInfoForDpi");
        }
        return found;
    }();
    return calls;
}

// A size of the system's density at `dpi`.
int rescaled(int size, int dpi)
{
    // MulDiv rounds to the nearest integer and keeps the sign: with a system density of 96, a font
    // height of -12 at 144 becomes -18.
    return MulDiv(size, dpi, systemDpi());
}

} // namespace

int systemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // The fallback of 96 also keeps the divisor in rescaled above zero.
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int windowDpi(HWND window)
{
    if (const auto call = densityCalls().dpiForWindow) {
        // GetDpiForWindow returns 0 for an invalid window, which then gets the system's density.
        if (const UINT dpi = call(window))
            return static_cast<int>(dpi);
    }
    return systemDpi();
}

int systemMetric(int index, int dpi)
{
    if (const auto call = densityCalls().systemMetricsForDpi)
        return call(index, static_cast<UINT>(dpi));
    return rescaled(GetSystemMetrics(index), dpi);
}

NONCLIENTMETRICSW nonClientMetrics(int dpi)
{
    NONCLIENTMETRICSW metrics {};
    // The system reads the structure's size from this field, so it must be set before either call.
    metrics.cbSize = sizeof(metrics);
    if (const auto call = densityCalls().parametersForDpi) {
        if (call(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(dpi)))
            return metrics;
    }
    // Reached when the per-density function is missing or has failed.
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    // What the system gives is for its own density: the sizes this program reads, for `dpi`.
    for (LOGFONTW* font : { &metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
             &metrics.lfStatusFont, &metrics.lfMessageFont })
        font->lfHeight = rescaled(font->lfHeight, dpi);
    // Fields not rescaled here, such as iScrollWidth and iMenuHeight, stay at the system's density
    // on this path.
    metrics.iCaptionWidth = rescaled(metrics.iCaptionWidth, dpi);
    metrics.iCaptionHeight = rescaled(metrics.iCaptionHeight, dpi);
    metrics.iBorderWidth = rescaled(metrics.iBorderWidth, dpi);
    metrics.iPaddedBorderWidth = rescaled(metrics.iPaddedBorderWidth, dpi);
    return metrics;
}

} // namespace kv::win32
