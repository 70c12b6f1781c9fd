#pragma once
// Our own bugs (a call out of order, an index out of range) are reported one way: KV_ASSERT(condition,
// message) throws InternalError naming the source file and line, as fmt's FMT_ASSERT does for its own.
// It throws rather than aborts, so that a run still removes its unfinished script and says what happened,
// and so that a test can expect it. Damaged input is never reported this way: that is EDatabaseError.

#include <stdexcept>
#include <string>

namespace kv {

class InternalError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// "internal error at Table.cpp:87: fieldBytes() called without a current record".
[[noreturn]] void assertionFailed(const char* file, int line, const std::string& message);

} // namespace kv

// `message` is evaluated only when `condition` is false.
#define KV_ASSERT(condition, message)                                                                                  \
    ((condition) ? static_cast<void>(0) : ::kv::assertionFailed(__FILE__, __LINE__, (message)))
