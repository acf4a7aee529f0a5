#include "CoreSwigUwp/Callbacks/Delivery.h"

#include <exception>

#include "plat/TaskHooks.h"

namespace Brindlewave::Swig {

void UiThreadDelivery::Post(std::function<void()> deferred) {
    try {
        deferred();
    } catch (...) {
        plat::ReportUnhandledException(std::current_exception());
    }
}

}  // namespace Brindlewave::Swig
