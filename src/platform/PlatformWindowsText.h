#pragma once
// Inside the Windows side of the platform layer: UTF-8 paths as the system's UTF-16, handles as the
// header's integers, and the system's last error as an input/output code.

#include "platform/Platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <limits>
#include <string>

namespace kv::platform {

inline int lastInOutCode()
{
    return inOutCodeFromSystemError(static_cast<int>(::GetLastError()));
}

// A text that is not valid UTF-8 cannot name a file: "Invalid filename".
inline constexpr int kInvalidNameCode = 3;

inline bool toWide(const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    const int length = static_cast<int>(text.size());
    const int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(needed));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), needed) == needed;
}

inline std::string toUtf8(const wchar_t* wide, std::size_t count)
{
    if (count == 0 || count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int length = static_cast<int>(count);
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string text(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), needed, nullptr, nullptr);
    return text;
}

inline HANDLE asHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

inline std::intptr_t fromHandle(HANDLE handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

// The header's "no file" value, -1, is INVALID_HANDLE_VALUE.
inline constexpr std::intptr_t kNoHandle = -1;

// The file created new at `path` (a live export's temporary) is open as `file`: when it is the file a
// RemoveOnInterrupt watches, an interrupt deletes it through that handle, since no one may delete it by
// its path while it is open.
void registerLiveFile(HANDLE file, const std::wstring& path);
// Closes an output file, which is then no longer the live one; false when the system could not.
bool closeFile(HANDLE file);

// What the system says of an open file, as the state the core compares.
inline FileState stateOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    FileState state;
    state.volume = info.dwVolumeSerialNumber;
    state.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    state.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    state.written = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    return state;
}

} // namespace kv::platform
