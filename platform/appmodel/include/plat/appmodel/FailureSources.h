#pragma once

// The places where the platform tells the app about failures nobody handled:
//   - the XAML application's unhandled exception (a failure escaped on the UI thread),
//   - the core application's unhandled error (a failure escaped anywhere else),
//   - unobserved task failures (a faulted task was dropped without anyone looking),
// and the platform's fail-fast, which ends the process at once.
//
// `IFailureSources` is what components subscribe to. `InMemoryFailureSources` lets a test
// raise each event from a thread it chooses and records fail-fast requests;
// `LinuxFailureSources` feeds the events from the async kernel's hooks.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/Event.h"
#include "plat/SyncContext.h"

namespace plat {
class EventLoop;
}

namespace plat::appmodel {

// Ends the process at once: writes `message` and a line end to stderr and aborts. No
// destructors, handlers or flushes of ours run.
[[noreturn]] void FailFast(std::string_view message) noexcept;

class XamlUnhandledExceptionEventArgs {
public:
    explicit XamlUnhandledExceptionEventArgs(std::exception_ptr exception)
        : exception_(std::move(exception)) {}

    [[nodiscard]] const std::exception_ptr& Exception() const noexcept { return exception_; }
    // Whether a handler took care of the failure; initially false.
    [[nodiscard]] bool Handled() const noexcept { return handled_; }
    void SetHandled(bool handled) noexcept { handled_ = handled; }

private:
    std::exception_ptr exception_;
    bool handled_ = false;
};

// A failure the core application met, possibly already handled by the platform.
class UnhandledError {
public:
    UnhandledError(std::exception_ptr exception, bool handled)
        : exception_(std::move(exception)), handled_(handled) {}

    [[nodiscard]] bool Handled() const noexcept { return handled_; }
    // Raises the stored failure as an exception on the calling thread.
    [[noreturn]] void Propagate() const { std::rethrow_exception(exception_); }

private:
    std::exception_ptr exception_;
    bool handled_;
};

class UnhandledErrorDetectedEventArgs {
public:
    explicit UnhandledErrorDetectedEventArgs(UnhandledError error) : error_(std::move(error)) {}
    [[nodiscard]] const UnhandledError& Error() const noexcept { return error_; }

private:
    UnhandledError error_;
};

class UnobservedTaskFailureEventArgs {
public:
    // `exception` is the task's failure wrapped in an AggregateException.
    UnobservedTaskFailureEventArgs(std::exception_ptr exception, bool observed,
                                   std::optional<std::uint64_t> task_id)
        : exception_(std::move(exception)), observed_(observed), task_id_(task_id) {}

    [[nodiscard]] const std::exception_ptr& Exception() const noexcept { return exception_; }
    [[nodiscard]] bool Observed() const noexcept { return observed_; }
    void SetObserved() noexcept { observed_ = true; }
    // The id of the task that failed, when the platform knows it.
    [[nodiscard]] const std::optional<std::uint64_t>& TaskId() const noexcept { return task_id_; }

private:
    std::exception_ptr exception_;
    bool observed_;
    std::optional<std::uint64_t> task_id_;
};

class IFailureSources {
public:
    IFailureSources() = default;
    IFailureSources(const IFailureSources&) = delete;
    IFailureSources& operator=(const IFailureSources&) = delete;
    virtual ~IFailureSources() = default;

    // Raised on the UI thread.
    [[nodiscard]] virtual Event<XamlUnhandledExceptionEventArgs&>& UnhandledException() = 0;
    // Raised on the thread where the failure escaped.
    [[nodiscard]] virtual Event<UnhandledErrorDetectedEventArgs&>& UnhandledErrorDetected() = 0;
    // Raised on a thread of the platform layer.
    [[nodiscard]] virtual Event<UnobservedTaskFailureEventArgs&>& UnobservedTaskException() = 0;
    // Ends the process at once with `message` (see plat::appmodel::FailFast). A test's
    // implementation may record the request and return instead.
    virtual void FailFast(std::string_view message) = 0;
};

// Test sources: each Raise... raises its event on the calling thread; FailFast records.
class InMemoryFailureSources final : public IFailureSources {
public:
    [[nodiscard]] Event<XamlUnhandledExceptionEventArgs&>& UnhandledException() override {
        return xaml_;
    }
    [[nodiscard]] Event<UnhandledErrorDetectedEventArgs&>& UnhandledErrorDetected() override {
        return core_;
    }
    [[nodiscard]] Event<UnobservedTaskFailureEventArgs&>& UnobservedTaskException() override {
        return unobserved_;
    }
    void FailFast(std::string_view message) override;

    // Each returns the args after the handlers ran.
    XamlUnhandledExceptionEventArgs RaiseUnhandledException(std::exception_ptr exception);
    UnhandledErrorDetectedEventArgs RaiseUnhandledErrorDetected(std::exception_ptr exception,
                                                                bool handled);
    UnobservedTaskFailureEventArgs RaiseUnobservedTaskException(
        std::exception_ptr exception, bool observed, std::optional<std::uint64_t> task_id);

    [[nodiscard]] std::vector<std::string> FailFastMessages() const;

private:
    Event<XamlUnhandledExceptionEventArgs&> xaml_;
    Event<UnhandledErrorDetectedEventArgs&> core_;
    Event<UnobservedTaskFailureEventArgs&> unobserved_;
    mutable std::mutex mutex_;
    std::vector<std::string> fail_fast_messages_;
};

// Sources fed by the async kernel, for as long as the object lives:
//   - a failure that reaches the kernel's unhandled-exception hook raises UnhandledException
//     when it escaped on the UI context's thread (a process with a UI), else
//     UnhandledErrorDetected (not handled), on the thread where it escaped;
//   - a faulted task dropped unobserved raises UnobservedTaskException on this layer's own
//     thread (never inside the dropping Task's destructor), with the failure wrapped once in
//     an AggregateException and the task's id.
// An event without handlers writes the failure to stderr instead. Create one per process.
class LinuxFailureSources final : public IFailureSources,
                                  public std::enable_shared_from_this<LinuxFailureSources> {
public:
    using FailFastFunction = std::function<void(std::string_view)>;

    // `ui_context`: the UI thread's context, null for a process without a UI. `fail_fast`
    // defaults to plat::appmodel::FailFast.
    [[nodiscard]] static std::shared_ptr<LinuxFailureSources> Create(
        std::shared_ptr<SyncContext> ui_context, FailFastFunction fail_fast = {});
    // Restores the kernel's previous hook and stops the layer's thread after what it queued.
    ~LinuxFailureSources() override;

    [[nodiscard]] Event<XamlUnhandledExceptionEventArgs&>& UnhandledException() override {
        return xaml_;
    }
    [[nodiscard]] Event<UnhandledErrorDetectedEventArgs&>& UnhandledErrorDetected() override {
        return core_;
    }
    [[nodiscard]] Event<UnobservedTaskFailureEventArgs&>& UnobservedTaskException() override {
        return unobserved_;
    }
    void FailFast(std::string_view message) override;

    LinuxFailureSources(std::shared_ptr<SyncContext> ui_context, FailFastFunction fail_fast);

private:
    void Attach();
    void OnEscaped(const std::exception_ptr& failure);
    void OnUnobserved(std::exception_ptr failure, bool observed, std::uint64_t task_id);

    const std::shared_ptr<SyncContext> ui_context_;
    const FailFastFunction fail_fast_;
    std::unique_ptr<EventLoop> loop_;
    Event<XamlUnhandledExceptionEventArgs&> xaml_;
    Event<UnhandledErrorDetectedEventArgs&> core_;
    Event<UnobservedTaskFailureEventArgs&> unobserved_;
    std::function<void(std::exception_ptr)> previous_hook_;
    EventToken unobserved_token_;
};

// The process's failure sources.
class FailureSources {
public:
    FailureSources() = delete;
    // The installed sources; at first use, LinuxFailureSources without a UI context.
    [[nodiscard]] static std::shared_ptr<IFailureSources> Current();
    // Installs `sources` (null: the default again at next use) and returns the replaced ones.
    static std::shared_ptr<IFailureSources> SetCurrent(std::shared_ptr<IFailureSources> sources);
};

}  // namespace plat::appmodel
