/*
 * Gathers failures that nothing else caught from four sources: the UI, the core application,
 * unobserved tasks and the main-thread dispatcher. Init subscribes one handler to each, the UI one
 * only when there is a UI, and all of them lead to OnAnyUnhandledException. That method logs the
 * failure, drops it if it was processed before, reports it, and then either ends the process or
 * runs the teardown action. The subscriptions and the record of processed failures are shared
 * state under one mutex.
 */
#include "Common/Errors/UnhandledExceptionsHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "plat/Exception.h"

namespace Brindlewave::Errors {
namespace {

using plat::appmodel::IFailureSources;
using UiCommon::level_enum;
using UiCommon::Logger;

// Passed by the core handler and compared in OnAnyUnhandledException, where it selects the
// fail-fast path. The other handlers must pass different names.
constexpr std::string_view kCoreCapturingMethod = "CoreApplication_UnhandledErrorDetected";
constexpr const char* kSavedValue = "True";

[[nodiscard]] const char* BoolText(bool value) noexcept {
    return value ? "True" : "False";
}

// What Init set up, and the failures already processed. One mutex guards it all, so that
// two sources delivering one failure on two threads cannot both take it.
struct HandlerState {
    std::mutex mutex;
    std::shared_ptr<IFailureSources> sources;
    std::shared_ptr<const UnhandledExceptionsHandler::TeardownAction> teardown;
    plat::EventToken xaml_token;
    plat::EventToken core_token;
    plat::EventToken unobserved_token;
    plat::EventToken dispatcher_token;
    // Failures that carry no data map of their own (not a plat::Exception).
    std::vector<std::exception_ptr> processed;
};

// Never destroyed: a failure can escape during static destruction.
HandlerState& State() {
    static auto& state = *new HandlerState();
    return state;
}

// Called with the state's mutex held. It also runs when some sources were not subscribed, on the
// first Init or after one without a UI; their tokens are then still empty. Clearing the tokens
// keeps a later call from removing the same subscription twice.
void Unsubscribe(HandlerState& state) {
    if (state.sources) {
        state.sources->UnhandledException().Remove(state.xaml_token);
        state.sources->UnhandledErrorDetected().Remove(state.core_token);
        state.sources->UnobservedTaskException().Remove(state.unobserved_token);
    }
    Threading::MainThreadDispatcher::ExceptionOccurredEvent().Remove(state.dispatcher_token);
    state.sources.reset();
    state.teardown.reset();
    state.xaml_token = {};
    state.core_token = {};
    state.unobserved_token = {};
    state.dispatcher_token = {};
}

// True the first time `e` is seen; marks it.
[[nodiscard]] bool MarkFirstDelivery(const std::exception_ptr& e) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    try {
        // Rethrowing gives access to the exception object itself, so a mark written to its data is
        // seen by the next delivery of the same failure. That is why it is caught by non-const
        // reference.
        std::rethrow_exception(e);
    } catch (plat::Exception& known) {
        auto& data = known.Data();
        if (data.contains(std::string(UnhandledExceptionsHandler::kSavedKey))) {
            return false;
        }
        data[std::string(UnhandledExceptionsHandler::kSavedKey)] = kSavedValue;
        return true;
    } catch (...) {
        // Pointers are equal only when they refer to the same exception object, so two separate
        // failures with the same text both count as new. The stored pointer keeps its object
        // alive, so a later exception cannot reuse the address and pass for this one.
        if (std::find(state.processed.begin(), state.processed.end(), e) != state.processed.end()) {
            return false;
        }
        state.processed.push_back(e);
        return true;
    }
}

}  // namespace

void UnhandledExceptionsHandler::Init(bool hasUi, TeardownAction doInTeardown,
                                      std::shared_ptr<IFailureSources> sources) {
    // Checked before anything changes, so a failed Init leaves the earlier subscriptions in place.
    if (!sources) {
        throw plat::ArgumentNullException("UnhandledExceptionsHandler needs failure sources.");
    }
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Makes a repeated Init replace the earlier setup; otherwise each failure would reach the
    // handlers twice.
    Unsubscribe(state);
    state.sources = sources;
    state.teardown =
        doInTeardown ? std::make_shared<const TeardownAction>(std::move(doInTeardown)) : nullptr;
    if (hasUi) {
        state.xaml_token = sources->UnhandledException().Add(&OnUnhandledException);
    }
    state.core_token =
        sources->UnhandledErrorDetected().Add(&CoreApplication_UnhandledErrorDetected);
    state.unobserved_token =
        sources->UnobservedTaskException().Add(&TaskScheduler_UnobservedTaskException);
    state.dispatcher_token = Threading::MainThreadDispatcher::ExceptionOccurredEvent().Add(
        &OnDispatcherExceptionOccurred);
}

// The record of processed failures is kept, so one handled before Uninit still counts as processed
// after another Init.
void UnhandledExceptionsHandler::Uninit() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    Unsubscribe(state);
}

void UnhandledExceptionsHandler::OnUnhandledException(
    plat::appmodel::XamlUnhandledExceptionEventArgs& args) {
    Logger::LogFunction();
    // Not marked handled: what happens next is the teardown action's to decide.
    OnAnyUnhandledException("OnUnhandledException", args.Exception());
}

void UnhandledExceptionsHandler::CoreApplication_UnhandledErrorDetected(
    plat::appmodel::UnhandledErrorDetectedEventArgs& args) {
    Logger::LogFunction();
    const bool handled = args.Error().Handled();
    Logger::Log(level_enum::critical,
                fmt::format("Unhandled error (handled = {0})", BoolText(handled)));
    // An error already handled elsewhere is only logged: it is not propagated, reported or
    // followed by teardown.
    if (handled) {
        return;
    }
    // Propagate hands over the failure by throwing it, so it is caught here to obtain a pointer.
    // If nothing is thrown, `failure` stays null and OnAnyUnhandledException returns at once.
    std::exception_ptr failure;
    try {
        args.Error().Propagate();
    } catch (...) {
        failure = std::current_exception();
    }
    OnAnyUnhandledException(kCoreCapturingMethod, failure);
}

void UnhandledExceptionsHandler::OnDispatcherExceptionOccurred(
    const plat::UnhandledExceptionEventArgs& args) {
    Logger::LogFunction();
    OnAnyUnhandledException("OnDispatcherExceptionOccurred", args.Exception());
}

void UnhandledExceptionsHandler::TaskScheduler_UnobservedTaskException(
    plat::appmodel::UnobservedTaskFailureEventArgs& args) {
    Logger::LogFunction();
    const std::string task_id =
        args.TaskId().has_value() ? std::to_string(*args.TaskId()) : std::string("unknown");
    Logger::Log(
        level_enum::critical,
        fmt::format("was it marked observed: {0} task id: ", BoolText(args.Observed())) + task_id);
    // Not marked observed.
    OnAnyUnhandledException("TaskScheduler_UnobservedTaskException", args.Exception());
}

// The common end of the four handlers. Each failure goes through the full course once; a repeat
// delivery is logged in full and then stops, whichever source brings it. A failure seen first by
// the UI handler and then by the core handler therefore does not reach the fail-fast on its second
// delivery.
void UnhandledExceptionsHandler::OnAnyUnhandledException(std::string_view capturingMethod,
                                                         std::exception_ptr e) {
    if (!e) {
        return;
    }
    const std::string full_text = ExceptionUtils::FullText(e);
    const std::string message = ExceptionUtils::Message(e);
    Logger::Log(level_enum::critical,
                fmt::format("Capturing method: {0}, Exception: {1}, message: {2}", capturingMethod,
                            full_text, message));
    if (const auto inner = ExceptionUtils::InnerException(e)) {
        Logger::Log(level_enum::critical,
                    fmt::format("Inner exception: {0}, message: {1}",
                                ExceptionUtils::FullText(inner), ExceptionUtils::Message(inner)));
    }
    if (!MarkFirstDelivery(e)) {
        Logger::Log(level_enum::critical, "This exception has already been processed");
        return;
    }

    // Reporting and closing come before the fail-fast and the teardown, since the process may not
    // run any further code after either.
    ErrorReporter::ReportException(e);
    ErrorReporter::Close();

    // Copied under the lock and used after it is released. The teardown action may then call Init
    // or Uninit, which take the same non-recursive mutex, and its copy stays alive even if they
    // drop the stored one.
    std::shared_ptr<IFailureSources> sources;
    std::shared_ptr<const TeardownAction> teardown;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        sources = state.sources;
        teardown = state.teardown;
    }
    // Only a failure from the core handler ends the process here, and not when its message
    // contains kEasterEggMessage anywhere. That exception and the failures from the other three
    // sources go on to the teardown action, so one failure leads to a fail-fast or a teardown, not
    // both.
    if (capturingMethod == kCoreCapturingMethod &&
        message.find(kEasterEggMessage) == std::string::npos) {
        Logger::Log(level_enum::critical, "Terminating process because capturing method is " +
                                              std::string(capturingMethod));
        // The sources may be gone if Uninit ran while this failure was being processed; the
        // process is then ended directly.
        if (sources) {
            sources->FailFast(full_text);
        } else {
            plat::appmodel::FailFast(full_text);
        }
        return;  // only a test's fail-fast returns
    }
    if (teardown && *teardown) {
        (*teardown)();
    }
}

}  // namespace Brindlewave::Errors
