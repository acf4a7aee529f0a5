/*
 * Runs Bluetooth work on one process-wide dispatcher, which starts as the main one and can be
 * replaced by a caller's or by a dedicated one. The void forms of posting wrap their work as int
 * work, go through the int templates and then drop the result, so there is one path for both.
 * Dispatch picks how work reaches the dispatcher that is current at that moment. Failures of
 * fire-and-forget posts are logged and reported, since nobody awaits them.
 */
#include "BluetoothUtils/Threading/BtThreading.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/DispatcherUtils.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "plat/AtomicSharedPtr.h"

namespace Brindlewave::Bluetooth::Threading {

namespace {

using Brindlewave::Threading::AsyncAction;
using Brindlewave::Threading::DedicatedDispatcher;
using Brindlewave::Threading::IDispatcher;
using Brindlewave::Threading::MainThreadDispatcher;
using UiCommon::level_enum;
using UiCommon::Logger;

constexpr const char* kDispatcherName = "BtThreading";

// The mutex serialises AllocateDedicatedDispatcher alone. The dispatcher pointer is atomic, so
// reading or swapping it elsewhere takes no lock.
struct BtThreadingState {
    BtThreadingState() : dispatcher(MainThreadDispatcher::Dispatcher()) {}
    std::mutex _sallocationLock;
    plat::AtomicSharedPtr<IDispatcher> dispatcher;
};

// Created at the first use, from the main dispatcher of that moment. Never destroyed: posts
// and the Bluetooth thread may still be at work while the process runs its static destructors.
BtThreadingState& State() {
    // Initialisation of a function-local static is thread-safe, so concurrent first calls still
    // share one state.
    static auto* state = new BtThreadingState();
    return *state;
}

// The dispatcher's class as a log line shows it ("Brindlewave.Threading.DedicatedDispatcher").
std::string Describe(const std::shared_ptr<IDispatcher>& dispatcher) {
    if (!dispatcher) {
        return "null";
    }
    const IDispatcher& object = *dispatcher;  // clang warns on typeid of an expression
    const auto& type = typeid(object);
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, which is why the deleter is free and not delete.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // Falls back to the mangled name if demangling fails, so the log line still identifies the
    // class.
    const std::string_view raw = status == 0 && demangled ? demangled.get() : type.name();
    std::string name;
    // Turns "A::B" into "A.B": at the first colon both characters match, a dot is added and the
    // extra increment skips the second colon. At the last character compare sees just one
    // character, so it cannot match or run past the end.
    for (std::size_t at = 0; at < raw.size(); ++at) {
        if (raw.compare(at, 2, "::") == 0) {
            name += '.';
            ++at;
        } else {
            name += raw[at];
        }
    }
    return name;
}

// Takes the task by value so that the coroutine frame holds it until it ends. The catch-all keeps
// the failure from leaving a coroutine that has no awaiter.
plat::FireAndForget ReportPostFailure(plat::Task<void> posted) {
    try {
        co_await posted.ConfigureAwait(false);
    } catch (...) {
        const auto failure = std::current_exception();
        Logger::Log(level_enum::err, Errors::ExceptionUtils::ToStringNoStack(failure), "Post");
        Errors::ErrorReporter::ReportException(failure);
    }
}

// Success is ignored here; only an exception from the invocation itself reaches the callback. Both
// parameters are by value because the caller returns before the invocation ends.
plat::FireAndForget WatchInvocation(plat::Task<void> invocation,
                                    std::function<void(std::exception_ptr)> fail) {
    try {
        co_await invocation.ConfigureAwait(false);
    } catch (...) {
        fail(std::current_exception());
    }
}

// The by-value parameter keeps the callable, and whatever it captured, alive in the coroutine
// frame while its task is still running.
plat::Task<int> AwaitThenZero(BtWork<void> run) {
    co_await run();
    co_return 0;
}

}  // namespace

std::shared_ptr<IDispatcher> BtThreading::Dispatcher() {
    return State().dispatcher.load();
}

// Swaps atomically and hands back the previous dispatcher, so a caller can restore it later. Work
// already handed to the old one is not moved.
std::shared_ptr<IDispatcher> BtThreading::SetDispatcher(std::shared_ptr<IDispatcher> dispatcher) {
    return State().dispatcher.exchange(std::move(dispatcher));
}

// May be called repeatedly: once a dedicated dispatcher is in place, later calls leave it alone.
// The lock covers check and replacement together, or two callers could each create one.
void BtThreading::AllocateDedicatedDispatcher() {
    Logger::LogFunction();
    auto& state = State();
    std::lock_guard lock(state._sallocationLock);
    const auto main = MainThreadDispatcher::Dispatcher();
    const auto ours = state.dispatcher.load();
    Logger::Log(fmt::format("inside lock, maing dispatcher is: {0}, our dispatcher is:{1}",
                            Describe(main), Describe(ours)));
    // A dedicated dispatcher that is also the main one does not count as ours, so a separate one
    // is still created in that case.
    if (dynamic_cast<DedicatedDispatcher*>(ours.get()) != nullptr && ours != main) {
        return;
    }
    Logger::Log("allocating dedicated dispatcher");
    // The replaced dispatcher is not ours to quit: it is the main one, or a caller's.
    (void)state.dispatcher.exchange(std::make_shared<DedicatedDispatcher>(kDispatcherName, true));
}

// With a null dispatcher or one of another class the returned task is already complete, so it says
// nothing about work queued there.
plat::Task<void> BtThreading::WaitForIdle() {
    const auto dispatcher = Dispatcher();
    if (auto* dedicated = dynamic_cast<DedicatedDispatcher*>(dispatcher.get())) {
        return dedicated->WaitForIdle();
    }
    return plat::CompletedTask();
}

void BtThreading::Post(BtWork<void> run) {
    ObserveFireAndForget(PostAsync(std::move(run)));
}

plat::Task<void> BtThreading::PostAsync(BtWork<void> run) {
    return DropResult(PostAsync<int>(AsIntWork(std::move(run))));
}

plat::Task<void> BtThreading::PostOrRunAsync(BtWork<void> run) {
    return DropResult(PostOrRunAsync<int>(AsIntWork(std::move(run))));
}

void BtThreading::ObserveFireAndForget(plat::Task<void> posted) {
    ReportPostFailure(std::move(posted));
}

// The lambda owns the work and passes a copy into AwaitThenZero on each call, so the started
// coroutine does not depend on the lambda's lifetime.
BtWork<int> BtThreading::AsIntWork(BtWork<void> run) {
    return [run = std::move(run)]() {
        return AwaitThenZero(run);
    };
}

// An exception of the posted work passes through this await; it is just the value that gets lost.
plat::Task<void> BtThreading::DropResult(plat::Task<int> posted) {
    (void)co_await posted.ConfigureAwait(false);
}

// Loads the dispatcher once and uses that one throughout, so a concurrent SetDispatcher cannot
// change it between the null check and the call.
plat::Task<void> BtThreading::Dispatch(AsyncAction work, Route route) {
    const auto dispatcher = Dispatcher();
    // SetDispatcher accepts null; the work is then started directly, without any dispatcher.
    if (!dispatcher) {
        return Brindlewave::Threading::StartWork(std::move(work));
    }
    if (route == Route::QueueOrInline) {
        return Brindlewave::Threading::DispatcherUtils::DispatchSafely(*dispatcher,
                                                                       std::move(work));
    }
    return dispatcher->InvokeAsync(std::move(work), true);
}

// Lets a failure of the dispatch itself reach whoever waits for the work's result. If the work
// never got to run, it could not report anything on its own.
void BtThreading::ForwardRefusal(const plat::Task<void>& invocation,
                                 std::function<void(std::exception_ptr)> fail) {
    WatchInvocation(invocation, std::move(fail));
}

}  // namespace Brindlewave::Bluetooth::Threading
