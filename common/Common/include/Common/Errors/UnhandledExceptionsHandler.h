#pragma once

// The process's last line of defence. Init() hooks every place where a failure can escape
// the program's own handling; each escaped failure is logged in full, reported once through
// ErrorReporter, the reporter closed so that the report leaves, and then either the process
// ends at once (a core-application error) or the teardown action runs (every other source).
//
// A failure delivered twice (by two sources, possibly on two threads at once) is reported and
// torn down for only once: the first delivery marks it "saved".
//
// Threads: each handler runs on the thread its source raises on. Init from the set-up path.

#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "plat/UnhandledExceptionEventArgs.h"
#include "plat/appmodel/FailureSources.h"

namespace Brindlewave::Errors {

class UnhandledExceptionsHandler {
public:
    UnhandledExceptionsHandler() = delete;

    using TeardownAction = std::function<void()>;

    static constexpr std::string_view kSavedKey = "saved";
    static constexpr std::string_view kEasterEggMessage = "EasterEgg container exception test";

    // Stores `doInTeardown` (may be empty) and subscribes the handlers to `sources`: the XAML
    // application's unhandled exception only when `hasUi`, the core application's unhandled
    // error and unobserved task failures always. A second Init replaces the first.
    static void Init(bool hasUi, TeardownAction doInTeardown,
                     std::shared_ptr<plat::appmodel::IFailureSources> sources =
                         plat::appmodel::FailureSources::Current());
    // Undoes Init: unsubscribes and forgets the action and the sources (tests).
    static void Uninit();

    // The handlers; each logs its entry and passes the failure on to OnAnyUnhandledException
    // under its own name as the capturing method.
    static void OnUnhandledException(plat::appmodel::XamlUnhandledExceptionEventArgs& args);
    static void CoreApplication_UnhandledErrorDetected(
        plat::appmodel::UnhandledErrorDetectedEventArgs& args);
    static void OnDispatcherExceptionOccurred(const plat::UnhandledExceptionEventArgs& args);
    static void TaskScheduler_UnobservedTaskException(
        plat::appmodel::UnobservedTaskFailureEventArgs& args);

    // Logs, reports once, closes the reporter, then fails fast (core-application errors,
    // unless the message holds kEasterEggMessage) or runs the teardown action. A failure of
    // the teardown action reaches the caller.
    static void OnAnyUnhandledException(std::string_view capturingMethod, std::exception_ptr e);
};

}  // namespace Brindlewave::Errors
