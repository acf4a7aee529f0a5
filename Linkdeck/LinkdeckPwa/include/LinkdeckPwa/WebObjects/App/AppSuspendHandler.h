#pragma once

// Lets the page take part in suspension: the page hears `SuspendingApp` and holds the
// suspension until it calls DoneSuspending or the deadline passes; a resume waits for a
// pending suspension to end first. Each suspension ends its own pending answer, so a newer
// overlapping suspension is not ended early by an older one.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include <plat/Clock.h>
#include <plat/Event.h>
#include <plat/Task.h>
#include <plat/TaskCompletionSource.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/App/VoidDelegate.h"

namespace LinkdeckPwa::WebObjects::App {

class AppSuspendHandler final : public CommonComponent::Subscribable,
                                public std::enable_shared_from_this<AppSuspendHandler> {
public:
    plat::EventToken add_ResumingApp(VoidDelegate handler) { return resumingApp_.Add(std::move(handler)); }
    plat::EventToken add_SuspendingApp(VoidDelegate handler) {
        return suspendingApp_.Add(std::move(handler));
    }
    void remove_ResumingApp(plat::EventToken token) { resumingApp_.Remove(token); }
    void remove_SuspendingApp(plat::EventToken token) { suspendingApp_.Remove(token); }

    void DoneSuspending();
    [[nodiscard]] plat::Task<void> HandleResuming();
    // The shell's form. With `throwErr` a time-out or a failing subscriber fails the action.
    [[nodiscard]] plat::Task<void> HandleSuspending(plat::Duration deadline, bool throwErr);
    // Script's forms: the deadline in milliseconds.
    [[nodiscard]] plat::Task<void> HandleSuspending(std::int64_t deadlineMs);
    [[nodiscard]] plat::Task<void> HandleSuspending(std::int64_t deadlineMs, bool throwErr);

private:
    using Answer = std::shared_ptr<plat::TaskCompletionSource<bool>>;
    [[nodiscard]] Answer Pending() const;

    plat::Event<> suspendingApp_;
    plat::Event<> resumingApp_;
    mutable std::mutex mutex_;  // guards suspendDone_; never held while completing or raising
    Answer suspendDone_;
};

}  // namespace LinkdeckPwa::WebObjects::App
