#pragma once
// Inside the platform layer: the file views mapped now, as the handler of a page that cannot be read sees
// them. The handler runs inside a signal (POSIX) or an exception handler (Windows), on whichever thread
// touched the page, so the views are kept in fixed slots of atomics: nothing is allocated or locked.

#include <cstddef>
#include <cstdint>

namespace kv::platform::views {

// Watches the `length` bytes mapped at `base`; returns the slot, or -1 when every slot is taken (the
// caller then reads without a mapping).
int watch(void* base, std::size_t length);
// Stops watching `slot` (before its view is unmapped); returns whether a page of it could not be read.
bool unwatch(int slot);
bool failed(int slot);
// The slot whose view holds `address`, with the view's place; -1 when no view does. For the handler.
int find(const void* address, void*& base, std::size_t& length);
// Notes that a page of the view in `slot` could not be read. For the handler.
void markFailed(int slot);

} // namespace kv::platform::views
