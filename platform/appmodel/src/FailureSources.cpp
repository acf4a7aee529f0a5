/*
 * Routes failures that nobody caught to events, and ends the process on demand.
 * LinuxFailureSources attaches to the unhandled-exception hook and the unobserved-task event:
 * OnEscaped raises directly in the calling thread, OnUnobserved goes through a loop thread of its
 * own, and without handlers both write to stderr. InMemoryFailureSources raises the same kinds of
 * event on request and records fail-fast messages. FailureSources holds the current instance and
 * makes a default one when there is none. Linux instances are made through Create, because Attach
 * needs an owning shared_ptr and so cannot run in the constructor.
 */
#include "plat/appmodel/FailureSources.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/TaskHooks.h"

namespace plat::appmodel {
namespace {

constexpr auto kDrainTimeout = std::chrono::seconds(2);

// A single write may take only part of the text: if it accepts 4 of 10 bytes, the loop goes on
// with the other 6. An error or a zero result ends it and drops the rest.
void WriteAll(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void WriteToStderr(std::string_view what, const std::exception_ptr& failure) noexcept {
    try {
        // An exception_ptr gives no direct access to the object it holds, so the message is
        // reached by rethrowing.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(what.size()), what.data(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%.*s: a non-standard exception\n", static_cast<int>(what.size()),
                     what.data());
    }
}

}  // namespace

void FailFast(std::string_view message) noexcept {
    // write(2) directly: stdio may be locked or its buffers broken by the failure.
    WriteAll(STDERR_FILENO, message);
    WriteAll(STDERR_FILENO, "\n");
    std::abort();
}

// ----- InMemoryFailureSources -----

void InMemoryFailureSources::FailFast(std::string_view message) {
    // Only records the text and returns, so the caller goes on running, unlike after the free
    // FailFast.
    std::lock_guard lock(mutex_);
    fail_fast_messages_.emplace_back(message);
}

XamlUnhandledExceptionEventArgs InMemoryFailureSources::RaiseUnhandledException(
    std::exception_ptr exception) {
    XamlUnhandledExceptionEventArgs args(std::move(exception));
    xaml_.Raise(args);
    return args;
}

UnhandledErrorDetectedEventArgs InMemoryFailureSources::RaiseUnhandledErrorDetected(
    std::exception_ptr exception, bool handled) {
    UnhandledErrorDetectedEventArgs args(UnhandledError(std::move(exception), handled));
    core_.Raise(args);
    return args;
}

UnobservedTaskFailureEventArgs InMemoryFailureSources::RaiseUnobservedTaskException(
    std::exception_ptr exception, bool observed, std::optional<std::uint64_t> task_id) {
    UnobservedTaskFailureEventArgs args(std::move(exception), observed, task_id);
    unobserved_.Raise(args);
    return args;
}

std::vector<std::string> InMemoryFailureSources::FailFastMessages() const {
    std::lock_guard lock(mutex_);
    return fail_fast_messages_;
}

// ----- LinuxFailureSources -----

std::shared_ptr<LinuxFailureSources> LinuxFailureSources::Create(
    std::shared_ptr<SyncContext> ui_context, FailFastFunction fail_fast) {
    auto sources =
        std::make_shared<LinuxFailureSources>(std::move(ui_context), std::move(fail_fast));
    sources->Attach();
    return sources;
}

LinuxFailureSources::LinuxFailureSources(std::shared_ptr<SyncContext> ui_context,
                                         FailFastFunction fail_fast)
    : ui_context_(std::move(ui_context)),
      fail_fast_(fail_fast ? std::move(fail_fast)
                           : FailFastFunction([](std::string_view m) { appmodel::FailFast(m); })),
      loop_(EventLoop::Start("FailureSources")) {}

void LinuxFailureSources::Attach() {
    // Both callbacks hold weak pointers. A strong one would keep this object alive through its own
    // registration, and the destructor that undoes the registration would not run.
    std::weak_ptr<LinuxFailureSources> weak = weak_from_this();
    previous_hook_ = SetUnhandledExceptionHook([weak](std::exception_ptr failure) {
        if (auto self = weak.lock()) {
            self->OnEscaped(failure);
        } else {
            WriteToStderr("Unhandled exception", failure);
        }
    });
    unobserved_token_ =
        plat::UnobservedTaskException().Add([weak](UnobservedTaskExceptionEventArgs& args) {
            // Inside the last Task handle's destructor: only copy and hand over.
            if (auto self = weak.lock()) {
                self->OnUnobserved(args.Exception(), args.Observed(), args.TaskId());
            }
        });
}

LinuxFailureSources::~LinuxFailureSources() {
    plat::UnobservedTaskException().Remove(unobserved_token_);
    SetUnhandledExceptionHook(std::move(previous_hook_));
    auto drained = loop_->ShutdownGracefully();
    // A posted report can hold the last reference, so this destructor can run on the loop's own
    // thread, where waiting for the loop would mean waiting for itself.
    if (!loop_->HasThreadAccess()) {
        (void)drained.WaitFor(kDrainTimeout);
    }
}

void LinuxFailureSources::FailFast(std::string_view message) {
    fail_fast_(message);
}

void LinuxFailureSources::OnEscaped(const std::exception_ptr& failure) {
    // Without a UI context, as in the default instance that Current makes, each escaped failure
    // takes the core_ path below.
    if (ui_context_ && ui_context_->HasThreadAccess()) {
        if (!xaml_.HasHandlers()) {
            WriteToStderr("Unhandled exception on the UI thread", failure);
            return;
        }
        XamlUnhandledExceptionEventArgs args(failure);
        xaml_.Raise(args);
        return;
    }
    if (!core_.HasHandlers()) {
        WriteToStderr("Unhandled exception", failure);
        return;
    }
    UnhandledErrorDetectedEventArgs args(UnhandledError(failure, false));
    core_.Raise(args);
}

void LinuxFailureSources::OnUnobserved(std::exception_ptr failure, bool observed,
                                       std::uint64_t task_id) {
    // The posted report carries its own copies and a weak pointer; if the object is gone when the
    // loop gets to it, the report is dropped.
    std::weak_ptr<LinuxFailureSources> weak = weak_from_this();
    (void)loop_->TryPost([weak, failure = std::move(failure), observed, task_id] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (!self->unobserved_.HasHandlers()) {
            WriteToStderr("Unobserved task exception", failure);
            return;
        }
        // Task id 0 stands for no id: 0 becomes nullopt, while 7 stays 7.
        UnobservedTaskFailureEventArgs args(
            std::make_exception_ptr(AggregateException({failure})), observed,
            task_id == 0 ? std::nullopt : std::optional<std::uint64_t>(task_id));
        self->unobserved_.Raise(args);
    });
}

// ----- FailureSources -----

namespace {

std::mutex& CurrentMutex() {
    // Allocated once and never destroyed, so code that runs during static destruction can still
    // lock it.
    static auto& mutex = *new std::mutex();
    return mutex;
}

std::shared_ptr<IFailureSources>& CurrentSources() {
    static auto& sources = *new std::shared_ptr<IFailureSources>();
    return sources;
}

}  // namespace

std::shared_ptr<IFailureSources> FailureSources::Current() {
    std::lock_guard lock(CurrentMutex());
    auto& sources = CurrentSources();
    if (!sources) {
        sources = LinuxFailureSources::Create(nullptr);
    }
    return sources;
}

std::shared_ptr<IFailureSources> FailureSources::SetCurrent(
    std::shared_ptr<IFailureSources> sources) {
    std::lock_guard lock(CurrentMutex());
    // The old instance leaves with the return value, so its destructor, which may wait for its
    // loop, does not run under this lock. Setting null makes the next Current build a new default.
    return std::exchange(CurrentSources(), std::move(sources));
}

}  // namespace plat::appmodel
