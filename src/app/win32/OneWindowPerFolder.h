#pragma once
// One window per folder: two exports of one folder at once would write the same script, so a second start
// of the program in a folder where it already runs brings the running one's window to the front instead.
// Starts in other folders (another hotel's copy) are not affected.

#include <windows.h>

#include <string>

namespace kv::win32 {

// The claim of a folder by this process, held while it lives (a named mutex of the session, which the
// system drops when the process ends, however it ends).
class FolderClaim {
public:
    explicit FolderClaim(const std::string& folder);
    ~FolderClaim();
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    // Whether no other process had claimed the folder.
    bool first() const { return m_first; }

private:
    HANDLE m_mutex = nullptr;
    bool m_first = true;
};

// Marks `window` as the one of `folder`, for a later start there to find.
void markWindowOfFolder(HWND window, const std::string& folder);
// The window that another process marked as the one of `folder`, or nullptr.
HWND windowOfFolder(const std::string& folder, const wchar_t* windowClass);

// What a second start in the folder does: says so, then brings the running window to the front (its box,
// where it shows one).
void showAlreadyRunning(const std::string& folder, const wchar_t* windowClass);

} // namespace kv::win32
