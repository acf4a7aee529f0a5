/*
 * Hands deferred work to the main thread dispatcher, moving the closure along instead of copying
 * it.
 */
#include "CoreSwigUwp/Callbacks/Delivery.h"

#include <utility>

#include "Common/Threading/MainThreadDispatcher.h"

namespace Brindlewave::Swig {

void UiThreadDelivery::Post(std::function<void()> deferred) {
    Threading::MainThreadDispatcher::InvokeAsync(std::move(deferred), true);
}

}  // namespace Brindlewave::Swig
