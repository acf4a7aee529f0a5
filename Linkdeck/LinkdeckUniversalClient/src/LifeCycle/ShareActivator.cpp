/*
 * Handles the app being opened as a share target: it passes the share operation to a delegate and
 * reports the outcome back to the platform. The start is reported before the delegate runs, and
 * completion or an error once it has finished. The delegate is injectable; Create supplies the one
 * that forwards to the container's component.
 */
#include "LinkdeckUniversalClient/LifeCycle/ShareActivator.h"

#include <exception>
#include <string>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ShareOperationDelegator.h"
#include "plat/Exception.h"

namespace LinkdeckUniversalClient::LifeCycle {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

ShareActivator::ShareActivator(Delegate delegate) : _delegate(std::move(delegate)) {}

std::shared_ptr<ShareActivator> ShareActivator::Create(plat::ioc::Resolver&) {
    // The component is resolved at each share, not when the activator is built.
    return std::make_shared<ShareActivator>([](std::shared_ptr<plat::datatransfer::ShareOperation> operation) {
        using LinkdeckPwa::WebObjects::ExternalAppCommunication::ShareOperationDelegator;
        return Brindlewave::DI::ClassContainer::Resolve<ShareOperationDelegator>()->InvokeShareOperationEvent(
            std::move(operation));
    });
}

plat::Task<void> ShareActivator::HandleShareTargetActivated(
    std::shared_ptr<plat::appmodel::ShareTargetActivatedEventArgs> args) {
    constexpr const char* kMember = "HandleShareTargetActivated";
    // Keeps _delegate alive while its task is awaited.
    const auto self = shared_from_this();
    Logger::LogFunction(kMember);
    // Checked before ReportStarted, so a call without an operation reports nothing.
    if (!args || !args->ShareOperation()) {
        throw plat::ArgumentNullException("args");
    }
    const auto operation = args->ShareOperation();
    operation->ReportStarted();
    std::exception_ptr failure;
    try {
        co_await _delegate(operation);
    } catch (const std::exception&) {
        // The failure is kept and handled after the try block; it is not rethrown to the caller.
        failure = std::current_exception();
    }
    if (failure) {
        const std::string text = ExceptionUtils::ToStringNoStack(failure);
        Logger::Log(level_enum::warn, "share failed, ex=" + text, kMember);
        operation->ReportError(text);
        // Returning here keeps ReportCompleted from following ReportError on the same operation.
        co_return;
    }
    operation->ReportCompleted();
}

}  // namespace LinkdeckUniversalClient::LifeCycle
