#include "LinkdeckPwa/WebObjects/App/AppSuspendHandler.h"

#include <exception>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"

namespace LinkdeckPwa::WebObjects::App {

using Brindlewave::UiCommon::Logger;

AppSuspendHandler::Answer AppSuspendHandler::Pending() const {
    std::lock_guard lock(mutex_);
    return suspendDone_;
}

void AppSuspendHandler::DoneSuspending() {
    Logger::LogFunction();
    if (const Answer pending = Pending()) {
        pending->TrySetResult(true);
    }
}

plat::Task<void> AppSuspendHandler::HandleSuspending(std::int64_t deadlineMs) {
    return HandleSuspending(std::chrono::milliseconds(deadlineMs), false);
}

plat::Task<void> AppSuspendHandler::HandleSuspending(std::int64_t deadlineMs, bool throwErr) {
    return HandleSuspending(std::chrono::milliseconds(deadlineMs), throwErr);
}

plat::Task<void> AppSuspendHandler::HandleSuspending(plat::Duration deadline, bool throwErr) {
    const auto self = shared_from_this();
    Logger::Log("App is suspending", "HandleSuspending");
    Answer mine;
    std::exception_ptr failure;
    try {
        if (suspendingApp_.HasHandlers()) {
            mine = std::make_shared<plat::TaskCompletionSource<bool>>();
            {
                std::lock_guard lock(mutex_);
                suspendDone_ = mine;
            }
            suspendingApp_.Raise();
            auto answered =
                Brindlewave::Tasks::TaskCancellationExtensions::TimeoutAfter(mine->GetTask(), deadline);
            static_cast<void>(co_await answered);
        }
        Logger::Log("done", "HandleSuspending");
    } catch (...) {
        failure = std::current_exception();
    }
    if (mine) {
        // End this call's own suspension; a newer one that replaced it keeps waiting.
        mine->TrySetResult(false);
        std::lock_guard lock(mutex_);
        if (suspendDone_ == mine) {
            suspendDone_.reset();
        }
    }
    if (failure) {
        Logger::Log("ex=" + Brindlewave::Errors::ExceptionUtils::ToStringNoStack(failure),
                    "HandleSuspending");
        if (throwErr) {
            std::rethrow_exception(failure);
        }
    }
}

plat::Task<void> AppSuspendHandler::HandleResuming() {
    const auto self = shared_from_this();
    Logger::Log("App is resuming", "HandleResuming");
    std::exception_ptr failure;
    try {
        if (const Answer pending = Pending()) {
            Logger::Log("waiting for suspend task to finish", "HandleResuming");
            auto ended = pending->GetTask();
            static_cast<void>(co_await ended);
        }
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(resumingApp_, *this);
        Logger::Log("done", "HandleResuming");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logger::Log("ex=" + Brindlewave::Errors::ExceptionUtils::ToStringNoStack(failure),
                    "HandleResuming");
    }
}

}  // namespace LinkdeckPwa::WebObjects::App
