/*
 * Runs the app's foreground life cycle as a chain of replaceable steps: start-up, suspend, resume
 * and teardown. Init walks the steps in a fixed order and records its progress in _stepsDone, so a
 * later call continues where an earlier one failed. CancelInit stops the chain through a shared
 * token. TearDown runs once per object, takes the UI down first and ends by stopping the
 * dispatchers, because earlier teardown steps may still need their threads.
 */
#include "LinkdeckUniversalClient/LifeCycle/ForegroundInitializer.h"

#include <exception>
#include <string>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"

namespace LinkdeckUniversalClient::LifeCycle {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::Tasks::TaskCancellationExtensions;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {

// Cancellation is checked before the step; a synchronous step that has begun runs to its end.
void RunStep(const plat::CancellationToken& token, const ForegroundInitializer::SyncStep& step) {
    token.ThrowIfCancellationRequested();
    step();
}

// The token is copied into the coroutine, but the step is a reference; it points into _steps,
// which Init keeps alive through its self pointer.
plat::Task<void> AwaitStep(plat::CancellationToken token, const ForegroundInitializer::AsyncStep& step) {
    token.ThrowIfCancellationRequested();
    co_await TaskCancellationExtensions::ThrowIfCancelled(step(), token);
}

// A teardown step that fails is logged; the teardown goes on.
plat::Task<void> TearDownStep(const char* what, plat::Task<void> step) {
    std::exception_ptr failure;
    try {
        co_await std::move(step);
    } catch (const std::exception&) {
        // The step is awaited inside the try, so an exception stored in its task surfaces here and
        // the caller can move on to the next step.
        failure = std::current_exception();
    }
    if (failure) {
        Logger::Log(level_enum::warn, std::string("failed ") + what + ", ex=" + ExceptionUtils::ToStringNoStack(failure),
                    "TearDown");
    }
}

// Turns a synchronous step into a task, so that its exception comes out at the co_await inside
// TearDownStep. The function is taken by value because the coroutine may outlive the caller's
// argument.
plat::Task<void> Invoke(std::function<void()> step) {
    step();
    co_return;
}

}  // namespace

ForegroundInitializer::ForegroundInitializer(Steps steps, plat::Duration dispatcherQuitBound)
    : _steps(std::move(steps)), _dispatcherQuitBound(dispatcherQuitBound) {}

std::shared_ptr<ForegroundInitializer> ForegroundInitializer::Create(plat::ioc::Resolver&) {
    return std::make_shared<ForegroundInitializer>(ContainerSteps());
}

plat::Task<void> ForegroundInitializer::Init(std::shared_ptr<plat::appmodel::SplashScreen>) {
    // Keeps the steps and the progress counter alive across the awaits below.
    const auto self = shared_from_this();
    Logger::LogFunction("Init");
    const auto token = _cancel.Token();
    // A chain that failed resumes at the failed step: the steps before it keep what they did
    // (subscriptions, registrations) and must not do it twice.
    std::size_t step = 0;
    // Numbers the steps from 0 by counting its own calls, so it must be called exactly once per
    // step, skipped or not. If initUi (number 3) throws, _stepsDone stays 3; the next Init skips
    // 0, 1 and 2, and 3 >= 3 runs initUi again. Inserting or reordering steps changes these
    // numbers.
    const auto due = [this, &step] { return step++ >= _stepsDone; };
    // Called after a step succeeds. The counter has already moved on, so it stores the number of
    // finished steps: 4 after initUi.
    const auto done = [this, &step] { _stepsDone = step; };
    if (due()) {
        co_await AwaitStep(token, _steps.requestExtendedExecution);
        done();
    }
    // The initUi step below comes after the main dispatcher has been set up.
    for (const SyncStep* sync : {&_steps.initStorage, &_steps.initMainDispatcher}) {
        if (due()) {
            RunStep(token, *sync);
            done();
        }
    }
    if (due()) {
        co_await AwaitStep(token, _steps.initUi);
        done();
    }
    for (const SyncStep* sync : {&_steps.startRegistry, &_steps.disableWelcomeToast, &_steps.startAppServices}) {
        if (due()) {
            RunStep(token, *sync);
            done();
        }
    }
    if (due()) {
        co_await AwaitStep(token, _steps.registerTriggerTasks);
        done();
    }
    if (due()) {
        RunStep(token, _steps.initTaskHandlers);
        done();
    }
    // The tenth and last step; once it is done, another Init finds no step due.
    if (due()) {
        co_await AwaitStep(token, _steps.switchToForeground);
        done();
        Logger::Log("done", "Init");
    }
}

void ForegroundInitializer::CancelInit() {
    Logger::LogFunction("CancelInit");
    // Takes effect at the next step boundary or in the wait of an asynchronous step; it does not
    // undo finished steps.
    _cancel.Cancel();
}

plat::Task<void> ForegroundInitializer::Suspend(plat::Duration budget) {
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_await _steps.suspend(budget);
    } catch (const std::exception&) {
        // A failed suspend is logged and swallowed, whereas Resume lets its failure reach the
        // caller.
        failure = std::current_exception();
    }
    if (failure) {
        Logger::Log(level_enum::warn, "failed to suspend, ex=" + ExceptionUtils::ToStringNoStack(failure), "Suspend");
    }
}

plat::Task<void> ForegroundInitializer::Resume() {
    const auto self = shared_from_this();
    Logger::LogFunction("Resume");
    co_await _steps.resume();
}

plat::Task<void> ForegroundInitializer::TearDown(bool quitting, std::function<void()> destroyContainer) {
    const auto self = shared_from_this();
    // The atomic exchange lets one caller through even if two arrive together; the others return
    // at once, without waiting for the teardown to finish.
    if (_tornDown.exchange(true)) {
        Logger::Log("already torn down", "TearDown");
        co_return;
    }
    Logger::Log(std::string("quitting=") + (quitting ? "True" : "False"), "TearDown");
    co_await TearDownStep("tearing down the UI", _steps.tearDownUi());
    // When quitting, the companion is told to go too; otherwise a background worker takes over
    // from the foreground app.
    if (quitting) {
        co_await TearDownStep("telling the companion to quit", _steps.tellCompanionToQuit());
    } else {
        co_await TearDownStep("starting the background worker", _steps.startBackgroundTask());
    }
    co_await TearDownStep("disposing the reconnector", Invoke(_steps.disposeReconnector));
    // Comes after the steps that resolve components from the container. An empty function means
    // there is nothing to destroy.
    if (destroyContainer) {
        co_await TearDownStep("destroying the container", Invoke(destroyContainer));
    }
    // Last, so that the steps above can still use the dispatchers' threads.
    co_await QuitDispatchers();
    Logger::Log("done", "TearDown");
}

plat::Task<void> ForegroundInitializer::QuitDispatchers() {
    const auto self = shared_from_this();
    // Dispatchers are stopped one after another and the time bound applies to each: with two
    // dispatchers and a bound of 3 seconds, the graceful waits can add up to 6 seconds.
    for (const auto& dispatcher : _steps.dedicatedDispatchers()) {
        bool graceful = true;
        try {
            co_await TaskCancellationExtensions::TimeoutAfter(dispatcher->QuitSafely(), _dispatcherQuitBound);
        } catch (const std::exception&) {
            // Covers a timeout and any other std::exception from QuitSafely. The flag carries the
            // outcome out of the handler, since C++ does not allow co_await inside a catch block.
            graceful = false;
        }
        if (!graceful) {
            Logger::Log(level_enum::warn, "dispatcher " + dispatcher->Name() + " did not quit in time, quitting at once",
                        "TearDown");
            co_await dispatcher->Quit();
        }
    }
}

}  // namespace LinkdeckUniversalClient::LifeCycle
