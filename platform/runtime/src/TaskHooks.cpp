/*
 * Holds the process-wide hook for exceptions that have no caller to catch them, and the event for
 * task failures nobody observed. Both are created on first use. A reported failure goes to the
 * hook, or to stderr when none is set, and an exception from the hook itself is written to stderr.
 */
#include "plat/TaskHooks.h"

#include "plat/AtomicSharedPtr.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <typeinfo>

namespace plat {
namespace {

// Never destroyed: failures can escape, and tasks can die, during static destruction.
AtomicSharedPtr<const UnhandledExceptionHook>& HookSlot() {
    static auto& slot = *new AtomicSharedPtr<const UnhandledExceptionHook>();
    return slot;
}

void WriteToStderr(const char* what, const std::exception_ptr& failure) noexcept {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: a non-standard exception\n", what);
    }
}

}  // namespace

UnhandledExceptionHook SetUnhandledExceptionHook(UnhandledExceptionHook hook) {
    // An empty hook is stored as null, which restores reporting to stderr.
    auto replacement =
        hook ? std::make_shared<const UnhandledExceptionHook>(std::move(hook)) : nullptr;
    auto previous = HookSlot().exchange(std::move(replacement));
    return previous ? *previous : UnhandledExceptionHook{};
}

void ReportUnhandledException(std::exception_ptr failure) noexcept {
    if (!failure) {
        return;
    }
    // The loaded pointer keeps this hook alive while it runs, even if another thread replaces it
    // meanwhile.
    const auto hook = HookSlot().load();
    if (!hook) {
        WriteToStderr("Unhandled exception", failure);
        return;
    }
    try {
        (*hook)(failure);
    } catch (...) {
        WriteToStderr("The unhandled-exception hook failed", std::current_exception());
    }
}

Event<UnobservedTaskExceptionEventArgs&>& UnobservedTaskException() {
    // Never destroyed, like the hook slot.
    static auto& event = *new Event<UnobservedTaskExceptionEventArgs&>();
    return event;
}

}  // namespace plat
