#include "OneWindowPerFolder.h"

#include "Mainmenu.h"
#include "MessageBoxes.h"

#include <cstdint>

namespace kv::win32 {

namespace {

constexpr wchar_t FolderProperty[] = L"Kelvatrope.Folder";

// The folder as a number (FNV-1a over its UTF-16 in lower case, since Windows' names ignore case): the
// mutex's name may not hold the path's backslashes, and a window property holds one number.
std::uint64_t folderKey(const std::string& folder)
{
    std::wstring text = screenText(folder);
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    std::uint64_t key = 14695981039346656037ULL;
    for (const wchar_t c : text) {
        key ^= static_cast<std::uint64_t>(c);
        key *= 1099511628211ULL;
    }
    // Never 0, which GetPropW gives for no property.
    return key | 1;
}

} // namespace

FolderClaim::FolderClaim(const std::string& folder)
{
    const std::wstring name = L"Local\\Kelvatrope.Convert." + std::to_wstring(folderKey(folder));
    m_mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    m_first = !(m_mutex && GetLastError() == ERROR_ALREADY_EXISTS);
}

FolderClaim::~FolderClaim()
{
    if (m_mutex)
        CloseHandle(m_mutex);
}

void markWindowOfFolder(HWND window, const std::string& folder)
{
    SetPropW(window, FolderProperty, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(folderKey(folder))));
}

HWND windowOfFolder(const std::string& folder, const wchar_t* windowClass)
{
    const auto key = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(folderKey(folder)));
    for (HWND w = FindWindowExW(nullptr, nullptr, windowClass, nullptr); w;
         w = FindWindowExW(nullptr, w, windowClass, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process != GetCurrentProcessId() && GetPropW(w, FolderProperty) == key)
            return w;
    }
    return nullptr;
}

void showAlreadyRunning(const std::string& folder, const wchar_t* windowClass)
{
    showPlainMessage(nullptr,
        L"The program is already running in this folder; its window is brought to the front. (Two exports "
        L"of one folder at once would write the same script.)");
    if (HWND running = windowOfFolder(folder, windowClass)) {
        if (IsIconic(running))
            ShowWindow(running, SW_RESTORE);
        SetForegroundWindow(GetLastActivePopup(running));
    }
}

} // namespace kv::win32
