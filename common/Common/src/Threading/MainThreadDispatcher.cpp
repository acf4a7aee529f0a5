/*
 * Hands work to one process-wide, replaceable dispatcher and keeps failures away from the poster.
 * Post wraps the work so that its own failure ends in the event or a warning line, while a failure
 * to post is caught separately and logged. Until another dispatcher is set, a DirectDispatcher
 * takes the work.
 */
#include "Common/Threading/MainThreadDispatcher.h"

#include <exception>
#include <string>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "plat/AtomicSharedPtr.h"

namespace Brindlewave::Threading {
namespace {

using Errors::ExceptionUtils;
using UiCommon::level_enum;
using UiCommon::Logger;

// Never destroyed: late callbacks post during static destruction too.
plat::AtomicSharedPtr<IDispatcher>& Slot() {
    static auto& slot =
        *new plat::AtomicSharedPtr<IDispatcher>(std::make_shared<DirectDispatcher>());
    return slot;
}

void LogCaught(const std::exception_ptr& failure) {
    Logger::Log(level_enum::warn, "Exception caught: " + ExceptionUtils::Message(failure),
                "InvokeAsync");
}

// The flag picks one outlet: true raises the event and logs nothing here, false logs the warning
// and raises nothing.
void HandleFailure(const std::exception_ptr& failure, bool handleError) {
    if (!handleError) {
        LogCaught(failure);
        return;
    }
    auto& event = MainThreadDispatcher::ExceptionOccurredEvent();
    if (event.HasHandlers()) {
        event.Raise(plat::UnhandledExceptionEventArgs(failure, true));
    }
}

// What actually runs on the dispatcher: the work, with its failure turned into the event or
// the warning line.
plat::Task<void> RunGuarded(AsyncAction work, bool handleError) {
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        HandleFailure(failure, handleError);
    }
}

// A refused post fails the dispatcher's completion; that is logged, not raised.
plat::FireAndForget ObserveRefusal(plat::Task<void> posted) {
    try {
        co_await posted.ConfigureAwait(false);
    } catch (const plat::OperationCanceledException&) {
        // Dropped unrun by a dispatcher that shut down: nothing ran, nothing failed.
    } catch (...) {
        LogCaught(std::current_exception());
    }
}

}  // namespace

std::shared_ptr<IDispatcher> MainThreadDispatcher::Dispatcher() {
    return Slot().load();
}

void MainThreadDispatcher::SetDispatcher(std::shared_ptr<IDispatcher> dispatcher) {
    Slot().store(std::move(dispatcher));
}

plat::Event<const plat::UnhandledExceptionEventArgs&>&
MainThreadDispatcher::ExceptionOccurredEvent() {
    // Left undestroyed like the slot, so that a late failure can still reach it.
    static auto& event = *new plat::Event<const plat::UnhandledExceptionEventArgs&>();
    return event;
}

AsyncAction MainThreadDispatcher::AsAsync(Action work) {
    // Emptiness is kept, because a wrapper around an empty action would itself count as work and
    // pass the check in Post.
    if (!work) {
        return {};
    }
    return [work = std::move(work)]() -> plat::Task<void> {
        // A throw here leaves before any task exists; RunGuarded makes the call inside its try, so
        // it is caught like a failed task.
        work();
        return plat::CompletedTask();
    };
}

void MainThreadDispatcher::Post(AsyncAction work, bool handleError) {
    // Holding this pointer keeps the dispatcher alive through the call, even if SetDispatcher
    // replaces it meanwhile.
    const auto dispatcher = Dispatcher();
    if (!dispatcher) {
        Logger::Log(level_enum::warn, "Ignoring action, dispatcher is null", "InvokeAsync");
        return;
    }
    if (!work) {
        return;
    }
    const auto guarded = [work = std::move(work), handleError] {
        return RunGuarded(work, handleError);
    };
    plat::Task<void> posted;
    // Covers a dispatcher that throws from the call itself; one that reports through its task is
    // left to ObserveRefusal.
    try {
        posted = dispatcher->InvokeAsync(guarded, true);
    } catch (...) {
        LogCaught(std::current_exception());
        return;
    }
    ObserveRefusal(std::move(posted));
}

}  // namespace Brindlewave::Threading
