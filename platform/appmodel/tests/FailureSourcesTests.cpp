/*
 * Exercises two implementations of the failure events: an in-memory one whose events the test
 * raises by hand, and a Linux one fed by real failures. The real failures are an exception
 * escaping a detached coroutine, one escaping work on a UI loop, and a faulted task dropped
 * unread. In those tests the handler passes what it saw through a promise and the test thread
 * waits on its future, so a missing event fails the test instead of hanging it. The last test lets
 * the process-ending function run in a child process.
 */
#include "plat/appmodel/FailureSources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"

namespace plat::appmodel {
namespace {

using namespace std::chrono_literals;
// Upper bound only: wait_for returns as soon as the handler has set its promise.
constexpr auto kDeadline = 20s;

TEST(InMemoryFailureSourcesTest, RaisesEachEventAndRecordsFailFast) {
    InMemoryFailureSources sources;
    // Comparing exception_ptr values compares identity, so the later check proves that this very
    // object reached the handler, not an equal copy.
    const auto failure = std::make_exception_ptr(InvalidOperationException("boom"));

    std::exception_ptr seen_xaml;
    sources.UnhandledException().Add([&](XamlUnhandledExceptionEventArgs& args) {
        seen_xaml = args.Exception();
        args.SetHandled(true);
    });
    EXPECT_TRUE(sources.RaiseUnhandledException(failure).Handled());
    EXPECT_EQ(seen_xaml, failure);

    bool handled_flag = false;
    // The second argument of the raise comes back as Handled(), and Propagate rethrows the
    // original exception with its type intact.
    sources.UnhandledErrorDetected().Add([&](UnhandledErrorDetectedEventArgs& args) {
        handled_flag = args.Error().Handled();
        EXPECT_THROW(args.Error().Propagate(), InvalidOperationException);
    });
    (void)sources.RaiseUnhandledErrorDetected(failure, true);
    EXPECT_TRUE(handled_flag);

    std::optional<std::uint64_t> id;
    sources.UnobservedTaskException().Add(
        [&](UnobservedTaskFailureEventArgs& args) { id = args.TaskId(); });
    (void)sources.RaiseUnobservedTaskException(failure, false, 7);
    EXPECT_EQ(id, 7u);

    sources.FailFast("first");
    sources.FailFast("second");
    EXPECT_EQ(sources.FailFastMessages(), (std::vector<std::string>{"first", "second"}));
}

// The gate is a by-value parameter, so it lives in the coroutine frame across the suspension. The
// exception is thrown after the caller has moved on, when no awaiter is left to receive it.
FireAndForget FailAfter(Task<void> gate) {
    co_await gate;
    throw InvalidOperationException("escaped from a detached coroutine");
}

TEST(LinuxFailureSourcesTest, FailureEscapingOffTheUiThreadIsACoreError) {
    auto sources = LinuxFailureSources::Create(nullptr);
    std::promise<std::string> message;
    sources->UnhandledErrorDetected().Add([&](UnhandledErrorDetectedEventArgs& args) {
        EXPECT_FALSE(args.Error().Handled());
        try {
            args.Error().Propagate();
        } catch (const std::exception& e) {
            message.set_value(e.what());
        }
    });
    sources->UnhandledException().Add(
        [](XamlUnhandledExceptionEventArgs&) { ADD_FAILURE() << "not on a UI thread"; });

    TaskCompletionSource<void> gate;
    FailAfter(gate.GetTask());
    // The copied source completes the task of the original. An exception leaving a std::thread
    // body would call std::terminate, so the failure must not come back out of SetResult.
    std::thread([gate]() mutable { gate.SetResult(); }).join();

    auto future = message.get_future();
    ASSERT_EQ(future.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(future.get(), "escaped from a detached coroutine");
}

TEST(LinuxFailureSourcesTest, FailureEscapingOnTheUiLoopIsAXamlException) {
    auto ui = EventLoop::Start("UI");
    auto sources = LinuxFailureSources::Create(ui->Context());
    std::promise<bool> on_ui_thread;
    sources->UnhandledException().Add([&](XamlUnhandledExceptionEventArgs& args) {
        EXPECT_NE(args.Exception(), nullptr);
        on_ui_thread.set_value(ui->HasThreadAccess());
    });
    // The event must be raised on the loop's own thread, which the handler records through
    // HasThreadAccess.
    ui->Post([] { throw InvalidOperationException("escaped from UI work"); });

    auto future = on_ui_thread.get_future();
    ASSERT_EQ(future.wait_for(kDeadline), std::future_status::ready);
    EXPECT_TRUE(future.get());
    ui->ShutdownGracefully().Wait();
}

TEST(LinuxFailureSourcesTest, DroppedFaultedTaskRaisesUnobservedOnTheLayersThread) {
    auto sources = LinuxFailureSources::Create(nullptr);
    struct Seen {
        std::thread::id thread;
        std::optional<std::uint64_t> task_id;
        std::string inner_message;
        bool is_aggregate = false;
    };
    std::promise<Seen> seen;
    sources->UnobservedTaskException().Add([&](UnobservedTaskFailureEventArgs& args) {
        Seen s{std::this_thread::get_id(), args.TaskId(), {}, false};
        // An exception_ptr can only be examined by rethrowing it, once for the aggregate and once
        // for its first inner exception. Any other type leaves is_aggregate false but still
        // fulfils the promise, so the test fails on a clear expectation rather than a timeout.
        try {
            std::rethrow_exception(args.Exception());
        } catch (const AggregateException& aggregate) {
            s.is_aggregate = true;
            try {
                std::rethrow_exception(aggregate.InnerExceptions().at(0));
            } catch (const std::exception& inner) {
                s.inner_message = inner.what();
            }
        } catch (...) {
        }
        seen.set_value(s);
    });

    std::uint64_t id = 0;
    {
        // Leaving the scope drops the faulted task without its failure having been read, which is
        // what triggers the event. The id is copied out first.
        auto task = FromException(TimeoutException("nobody looked"));
        id = task.Id();
    }
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(kDeadline), std::future_status::ready);
    const Seen s = future.get();
    EXPECT_NE(s.thread, std::this_thread::get_id());
    EXPECT_EQ(s.task_id, id);
    EXPECT_TRUE(s.is_aggregate);
    EXPECT_EQ(s.inner_message, "nobody looked");
}

TEST(FailFastDeathTest, EndsTheProcessWithTheMessageOnStderr) {
    // The threadsafe style runs the test binary afresh for the child instead of only forking,
    // which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FailFast("System.InvalidOperationException - fatal text HResult=-2146233079"),
                 "fatal text HResult=-2146233079");
}

}  // namespace
}  // namespace plat::appmodel
