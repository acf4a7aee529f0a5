/*
 * Builds a threading object that calls the given handler when posted work fails with a fatal RPC
 * exception. Other exceptions pass to the awaiting caller without touching the handler.
 */
#include "BluetoothUtils/Threading/BtThreadingFrameworkFailureMonitorFactory.h"

#include <string>
#include <utility>

#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Threading/BtThreadingExceptionMonitorDecorator.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"

namespace Brindlewave::Bluetooth::Threading {

std::shared_ptr<IBtThreading> BtThreadingFrameworkFailureMonitorFactory::Create(
    std::function<void()> handler) {
    auto decorator = std::make_shared<BtThreadingExceptionMonitorDecorator>(
        [](const std::exception_ptr& failure) {
            return BtExceptionExtenstions::IsFatalRpcException(failure);
        });
    (void)decorator->ExceptionOccured().Add(
        [handler = std::move(handler)](const std::exception_ptr& failure) {
            UiCommon::Logger::Log("Got exception: " + Errors::ExceptionUtils::Message(failure),
                                  "Create");
            // An empty handler is allowed; calling an empty std::function would throw
            // std::bad_function_call.
            if (handler) {
                handler();
            }
        });
    return decorator;
}

}  // namespace Brindlewave::Bluetooth::Threading
