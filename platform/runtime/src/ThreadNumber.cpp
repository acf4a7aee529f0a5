#include "plat/ThreadNumber.h"

#include <atomic>

namespace plat {

std::int32_t CurrentThreadNumber() noexcept {
    // Constant-initialized, so usable during static initialization and destruction.
    static constinit std::atomic<std::int32_t> last_number{0};
    thread_local const std::int32_t number =
        last_number.fetch_add(1, std::memory_order_relaxed) + 1;
    return number;
}

}  // namespace plat
