// The POSIX side of the platform layer: file views, the parts of an open file mapped into memory, and the
// handler of a page that cannot be read.

#include "platform/Platform.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <limits>
#include <mutex>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

namespace kv::platform {

// FileView

namespace {

// The file views mapped now, as the handler of a page that cannot be read sees them. The handler runs
// inside a signal, on whichever thread touched the page, so the views are kept in fixed slots of atomics:
// nothing is allocated or locked. A slot is taken by setting its length from 0, and made visible to the
// handler by setting its base; it is given up in the opposite order.
namespace views {

struct Slot {
    std::atomic<void*> base { nullptr };
    std::atomic<std::size_t> length { 0 };
    std::atomic<bool> failed { false };
};

// Each open table has at most two views (its .db and its .mb).
std::array<Slot, 64> g_slots;

// Watches the `length` bytes mapped at `base`; returns the slot, or -1 when every slot is taken (the
// file is then read by copying).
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

// Stops watching `slot`, before its view is unmapped; returns whether a page of it could not be read.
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

// The slot whose view holds `address`, with the view's place; -1 when no view does.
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

struct sigaction g_busBefore { };

// A page of a watched view that the file no longer gives (it was cut short) or that could not be read
// raises SIGBUS. The whole view is then replaced by pages of zeros and noted as failed, and the access
// goes on; the reader learns of it from FileView::failed before it trusts what it read. A SIGBUS of
// anything else goes to what handled it before, or ends the process as it would have.
void onBusError(int number, siginfo_t* info, void* context)
{
    void* base = nullptr;
    std::size_t length = 0;
    const int slot = views::find(info->si_addr, base, length);
    if (slot >= 0 && ::mmap(base, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
        views::markFailed(slot);
        return;
    }
    if ((g_busBefore.sa_flags & SA_SIGINFO) != 0 && g_busBefore.sa_sigaction != nullptr) {
        g_busBefore.sa_sigaction(number, info, context);
    } else if (g_busBefore.sa_handler != SIG_DFL && g_busBefore.sa_handler != SIG_IGN) {
        g_busBefore.sa_handler(number);
    } else {
        // Returning repeats the access, which now ends the process.
        ::signal(SIGBUS, SIG_DFL);
    }
}

// Installs the handler once, before the first view is mapped; false when it cannot be.
bool guardViews()
{
    static std::once_flag once;
    static bool guarded = false;
    std::call_once(once, [] {
        struct sigaction action { };
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        guarded = ::sigaction(SIGBUS, &action, &g_busBefore) == 0;
    });
    return guarded;
}

} // namespace

FileView::~FileView()
{
    unmap();
}

bool FileView::failed() const
{
    return m_failedBefore || (m_guard >= 0 && views::failed(m_guard));
}

bool FileView::map(const InputFile& file, std::uint64_t offset, std::size_t count)
{
    unmap();
    if (file.m_handle < 0 || count == 0 || offset > file.m_size || count > file.m_size - offset || !guardViews())
        return false;
    static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset / page * page;
    const std::uint64_t length = offset - start + count;
    if (length > std::numeric_limits<std::size_t>::max()
        || start > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return false;
    void* base = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED,
        static_cast<int>(file.m_handle), static_cast<off_t>(start));
    if (base == MAP_FAILED)
        return false;
    const int guard = views::watch(base, static_cast<std::size_t>(length));
    if (guard < 0) {
        ::munmap(base, static_cast<std::size_t>(length));
        return false;
    }
    m_base = base;
    m_length = static_cast<std::size_t>(length);
    m_guard = guard;
    m_data = static_cast<const std::uint8_t*>(base) + (offset - start);
    m_offset = offset;
    m_size = count;
    return true;
}

void FileView::unmap()
{
    if (m_base == nullptr)
        return;
    m_failedBefore = views::unwatch(m_guard) || m_failedBefore;
    ::munmap(m_base, m_length);
    m_base = nullptr;
    m_length = 0;
    m_guard = -1;
    m_data = nullptr;
    m_offset = 0;
    m_size = 0;
}

} // namespace kv::platform
