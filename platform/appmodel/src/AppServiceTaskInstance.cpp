/*
 * Tracks the life of one background task around an app-service connection. The task ends when its
 * handler has returned and no deferral is pending, whichever comes last; both paths go through one
 * check, which raises the ended event and then closes the connection. Canceling only raises an
 * event.
 */
#include "plat/appmodel/AppServiceTaskInstance.h"

#include <utility>

#include "plat/TaskHooks.h"

namespace plat::appmodel {

AppServiceTaskInstance::AppServiceTaskInstance(Passkey,
                                               std::shared_ptr<AppServiceTriggerDetails> details)
    : id_(Guid::NewGuid()), details_(std::move(details)) {}

void AppServiceTaskInstance::Activate(std::shared_ptr<AppServiceTriggerDetails> details,
                                      const AppServiceActivationHandler& handler) {
    Create(std::move(details))->RunHandler(handler);
}

// A missing handler, or one that throws, still counts as returned; otherwise handlerRunning_ would
// stay set and the task could never end.
void AppServiceTaskInstance::RunHandler(const AppServiceActivationHandler& handler) {
    if (handler) {
        try {
            handler(shared_from_this());
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
    }
    HandlerReturned();
}

std::shared_ptr<AppServiceTaskInstance> AppServiceTaskInstance::Create(
    std::shared_ptr<AppServiceTriggerDetails> details) {
    return std::make_shared<AppServiceTaskInstance>(Passkey{}, std::move(details));
}

std::shared_ptr<BackgroundTaskDeferral> AppServiceTaskInstance::GetDeferral() {
    {
        std::lock_guard lock(mutex_);
        // Counted before the deferral exists: one taken in the handler makes this 1, so the
        // handler's return does not end the task; completing it brings 0, and the task ends.
        ++pendingDeferrals_;
    }
    // A running task is the platform's: each deferral keeps its instance (and so the
    // connection) alive until it is completed or dropped.
    return std::make_shared<BackgroundTaskDeferral>(
        [self = shared_from_this()] { self->DeferralCompleted(); });
}

void AppServiceTaskInstance::HandlerReturned() {
    {
        std::lock_guard lock(mutex_);
        handlerRunning_ = false;
    }
    EndIfDone();
}

bool AppServiceTaskInstance::IsEnded() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

std::size_t AppServiceTaskInstance::PendingDeferrals() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(pendingDeferrals_);
}

void AppServiceTaskInstance::Cancel(BackgroundTaskCancellationReason reason) {
    canceled_.Raise(*this, reason);
}

void AppServiceTaskInstance::DeferralCompleted() {
    {
        std::lock_guard lock(mutex_);
        --pendingDeferrals_;
    }
    EndIfDone();
}

void AppServiceTaskInstance::EndIfDone() {
    {
        std::lock_guard lock(mutex_);
        if (ended_ || handlerRunning_ || pendingDeferrals_ > 0) {
            return;
        }
        // Set under the lock so that only one of two racing callers goes on. The event and Close
        // run unlocked, as an event handler may call back in, for example to IsEnded.
        ended_ = true;
    }
    ended_event_.Raise();
    if (details_ && details_->AppServiceConnection()) {
        details_->AppServiceConnection()->Close();
    }
}

}  // namespace plat::appmodel
