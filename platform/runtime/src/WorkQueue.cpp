/*
 * Runs work items behind a catch-all handler and sets thread names.
 */
#include "WorkQueue.h"

#include <pthread.h>

#include "plat/TaskHooks.h"

namespace plat::detail {

void RunWorkItem(Work& work) noexcept {
    try {
        work();
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
}

void SetCurrentThreadName(const std::string& name) noexcept {
    // Given a longer name, pthread_setname_np fails instead of shortening it.
    constexpr std::size_t kMaxLength = 15;  // the kernel keeps 16 bytes with the terminator
    (void)pthread_setname_np(pthread_self(), name.substr(0, kMaxLength).c_str());
}

}  // namespace plat::detail
