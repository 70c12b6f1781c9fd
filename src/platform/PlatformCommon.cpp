// What both sides of the platform layer share: path arithmetic, which file has a name, moving an open
// input file, and the local time's text (the C library has it on both, under two names).

#include "platform/Platform.h"

#include "base/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace kv::platform {

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (isPathSeparator(folder.back()))
        return folder + name;
    return folder + kPathSeparator + name;
}

std::string fileNameOf(const std::string& path)
{
    const auto last = std::find_if(path.rbegin(), path.rend(), isAnySeparator);
    return std::string(last.base(), path.end());
}

std::string folderOf(const std::string& path)
{
    std::string folder = path;
    while (!folder.empty()) {
        const char last = folder.back();
        if (isAnySeparator(last))
            break;
#ifdef _WIN32
        if (last == ':')
            break;
#endif
        folder.pop_back();
    }
    return folder;
}

bool endsInSeparator(const std::string& path)
{
    return !path.empty() && isAnySeparator(path.back());
}

std::vector<std::string> findFiles(const std::string& folder, const std::string& name)
{
    std::vector<std::string> files;
    for (const DirectoryEntry& entry : findIgnoringCase(folder, name)) {
        // A folder (or a device) named like the file is not the file.
        if (entry.kind == PathKind::File)
            files.push_back(entry.name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> somethingElseNamed(const std::string& folder, const std::string& name)
{
    for (const DirectoryEntry& entry : findIgnoringCase(folder, name)) {
        if (entry.kind == PathKind::Directory || entry.kind == PathKind::Other)
            return entry.name;
    }
    return std::nullopt;
}

std::string notARegularFile(const std::string& path)
{
    return shownName(path) + " is not a regular file";
}

std::string caseTwinsMessage(const std::string& folder, const std::vector<std::string>& names)
{
    return (folder.empty() ? std::string(".") : shownName(folder)) + ": " + listText(names)
        + " differ only in letter case; keep one of them in the folder";
}

// InputFile: its handle is -1 when closed on both sides.

InputFile::~InputFile()
{
    close();
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_handle(other.m_handle)
    , m_size(other.m_size)
    , m_path(std::move(other.m_path))
    , m_opened(other.m_opened)
{
    other.m_handle = -1;
    other.m_size = 0;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = other.m_handle;
        m_size = other.m_size;
        m_path = std::move(other.m_path);
        m_opened = other.m_opened;
        other.m_handle = -1;
        other.m_size = 0;
    }
    return *this;
}

bool InputFile::changedSinceOpened() const
{
    // The open file itself (written to, cut short or made longer), and what its path names now (a file
    // copied in its place is another file, which the open one no longer is).
    const std::optional<FileState> now = state();
    const std::optional<FileState> named = fileState(m_path);
    return !now || !named || *now != m_opened || *named != m_opened;
}

std::string localTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    long offsetSeconds = 0;
#ifdef _WIN32
    localtime_s(&local, &now);
    std::tm asUtc = local;
    offsetSeconds = static_cast<long>(_mkgmtime(&asUtc) - now);
#else
    localtime_r(&now, &local);
    offsetSeconds = local.tm_gmtoff;
#endif
    // A zone is never more than a day off UTC, so the offset's hours take two digits.
    constexpr long kMinutesADay = 24L * 60;
    const int offsetMinutes = static_cast<int>(std::labs(offsetSeconds) / 60 % kMinutesADay);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", local.tm_year + 1900,
        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offsetSeconds < 0 ? '-' : '+',
        offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

} // namespace kv::platform
