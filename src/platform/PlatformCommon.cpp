// What both sides of the platform layer share: path arithmetic, which file has a name, and moving an open
// input file.

#include "platform/Platform.h"

#include "base/Text.h"
#include "platform/PlatformViews.h"

#include <algorithm>
#include <array>
#include <atomic>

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

std::string caseTwinsMessage(const std::string& folder, const std::vector<std::string>& names)
{
    return (folder.empty() ? std::string(".") : folder) + ": " + listText(names)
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
        other.m_handle = -1;
        other.m_size = 0;
    }
    return *this;
}

// FileView

bool FileView::failed() const
{
    return m_failedBefore || (m_guard >= 0 && views::failed(m_guard));
}

// The views watched now. A slot is taken by setting its length from 0, and made visible to the handler
// by setting its base; it is given up in the opposite order.
namespace views {

namespace {

struct Slot {
    std::atomic<void*> base { nullptr };
    std::atomic<std::size_t> length { 0 };
    std::atomic<bool> failed { false };
};

// Each open table has at most two views (its .db and its .mb).
std::array<Slot, 64> g_slots;

} // namespace

int watch(void* base, std::size_t length)
{
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        Slot& slot = g_slots[i];
        std::size_t free = 0;
        if (slot.length.compare_exchange_strong(free, length)) {
            slot.failed.store(false);
            slot.base.store(base);
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool unwatch(int slot)
{
    Slot& watched = g_slots[static_cast<std::size_t>(slot)];
    watched.base.store(nullptr);
    const bool failed = watched.failed.load();
    watched.length.store(0);
    return failed;
}

bool failed(int slot)
{
    return g_slots[static_cast<std::size_t>(slot)].failed.load(std::memory_order_relaxed);
}

int find(const void* address, void*& base, std::size_t& length)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        void* const watched = g_slots[i].base.load();
        const std::size_t size = g_slots[i].length.load();
        const auto start = reinterpret_cast<std::uintptr_t>(watched);
        if (watched != nullptr && at >= start && at - start < size) {
            base = watched;
            length = size;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void markFailed(int slot)
{
    g_slots[static_cast<std::size_t>(slot)].failed.store(true);
}

} // namespace views

} // namespace kv::platform
