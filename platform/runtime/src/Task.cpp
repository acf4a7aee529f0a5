/*
 * Makes a task that is already complete when the caller gets it.
 */
#include "plat/Task.h"

namespace plat {

Task<void> CompletedTask() {
    auto state = std::make_shared<detail::TaskState<void>>();
    (void)state->TrySetResult();
    return Task<void>(std::move(state));
}

}  // namespace plat
