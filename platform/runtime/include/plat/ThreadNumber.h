#pragma once

// A small sequential number per thread, for log lines and dispatcher names: readable where an
// operating-system thread id is not, and stable for the life of the thread.

#include <cstdint>

namespace plat {

// The calling thread's number. Numbers are handed out 1, 2, 3, ... in the order in which
// threads first call this; a thread keeps its number until it ends, and numbers are never
// reused. Lock-free and safe from any thread.
[[nodiscard]] std::int32_t CurrentThreadNumber() noexcept;

}  // namespace plat
