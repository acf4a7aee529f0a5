/*
 * Failures are raised through in-memory sources, and the tests check the chain that follows: log
 * the capturing method, report the exception once, close the reporter, then either fail fast or
 * run the teardown action. UnhandledExceptionsHandler is static, so ScopedHandler pairs each Init
 * with an Uninit, and the fixture surrounds it with a recording logger, a recording reporter and a
 * teardown counter. Other cases cover repeated and simultaneous delivery, reporting switched off
 * and a teardown that throws. The last two use the Linux sources, one with a callback in place of
 * the real fail-fast and one in a child process that really dies.
 */
#include "Common/Errors/UnhandledExceptionsHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "plat/Exception.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/LocalSettings.h"

namespace Brindlewave::Errors {
namespace {

using namespace std::chrono_literals;
using plat::appmodel::InMemoryFailureSources;
using UiCommon::level_enum;

constexpr auto kDeadline = 20s;

// Undoes Init at the end of a scope.
struct ScopedHandler {
    // Some tests open a second scope while the fixture's is still open, so Init must work on top
    // of an earlier Init, and Uninit must bear being called again when the outer scope ends.
    ScopedHandler(bool hasUi, UnhandledExceptionsHandler::TeardownAction teardown,
                  std::shared_ptr<plat::appmodel::IFailureSources> sources) {
        UnhandledExceptionsHandler::Init(hasUi, std::move(teardown), std::move(sources));
    }
    ~ScopedHandler() { UnhandledExceptionsHandler::Uninit(); }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;
};

class UnhandledExceptionsHandlerTest : public ::testing::Test {
protected:
    // Returns the texts in the order they were logged, which lets tests compare whole sequences
    // and look at the first or last line.
    std::vector<std::string> CriticalLines() const {
        std::vector<std::string> lines;
        for (const auto& line : log_->Lines()) {
            if (line.level == level_enum::critical) {
                lines.push_back(line.line);
            }
        }
        return lines;
    }
    // Each comparison adds 0 or 1. Tests use the count to show that no error line was written when
    // nothing was reported.
    std::size_t ErrLineCount() const {
        std::size_t count = 0;
        for (const auto& line : log_->Lines()) {
            count += line.level == level_enum::err;
        }
        return count;
    }

    plat::appmodel::ScopedLocalSettings settings_;
    Testing::ScopedRecordingLogger log_;
    std::shared_ptr<Testing::RecordingErrorReporting> reporting_ =
        std::make_shared<Testing::RecordingErrorReporting>();
    Testing::ScopedErrorReporter installed_{reporting_};
    std::shared_ptr<InMemoryFailureSources> sources_ = std::make_shared<InMemoryFailureSources>();
    std::atomic<int> teardowns_{0};
    // Declared last so that it is destroyed first: Uninit runs while the sources, the reporter,
    // the logger and the counter used by the teardown lambda are still alive.
    ScopedHandler handler_{true, [this] { ++teardowns_; }, sources_};
};

struct SourceCase {
    const char* capturing_method;
    std::function<void(InMemoryFailureSources&, std::exception_ptr)> raise;
    // True when the source should end in a fail-fast message; false when it should run the
    // teardown action instead.
    bool fails_fast;
};

TEST_F(UnhandledExceptionsHandlerTest, EachSourceLogsReportsOnceClosesThenEndsOrTearsDown) {
    const SourceCase cases[] = {
        {"OnUnhandledException",
         [](InMemoryFailureSources& s, std::exception_ptr e) {
             // The handler logs and reports but leaves the event unhandled, so the decision stays
             // with the source. The unobserved-task case below likewise leaves the task
             // unobserved.
             EXPECT_FALSE(s.RaiseUnhandledException(e).Handled());
         },
         false},
        {"CoreApplication_UnhandledErrorDetected",
         [](InMemoryFailureSources& s, std::exception_ptr e) {
             (void)s.RaiseUnhandledErrorDetected(e, false);
         },
         true},
        {"TaskScheduler_UnobservedTaskException",
         [](InMemoryFailureSources& s, std::exception_ptr e) {
             EXPECT_FALSE(s.RaiseUnobservedTaskException(e, false, 7).Observed());
         },
         false},
        {"OnDispatcherExceptionOccurred",
         [](InMemoryFailureSources&, std::exception_ptr e) {
             // The dispatcher path has no event in the in-memory sources, so the handler's entry
             // point is called directly.
             UnhandledExceptionsHandler::OnDispatcherExceptionOccurred(
                 plat::UnhandledExceptionEventArgs(e, false));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capturing_method);
        // Everything is made anew for each case, so the counts below are those of one delivery and
        // not a running total.
        Testing::ScopedRecordingLogger log;
        auto reporting = std::make_shared<Testing::RecordingErrorReporting>();
        Testing::ScopedErrorReporter installed(reporting);
        auto sources = std::make_shared<InMemoryFailureSources>();
        std::atomic<int> teardowns{0};
        ScopedHandler handler(
            true, [&] { ++teardowns; }, sources);

        // An inner exception is needed to see that the chain is followed: it appears in the full
        // text and also gets a critical line of its own.
        const auto failure = std::make_exception_ptr(plat::InvalidOperationException(
            "it broke", std::make_exception_ptr(plat::TimeoutException("slow"))));
        c.raise(*sources, failure);

        // Each exception takes one line ending in a newline, and the inner one is introduced by an
        // arrow. The newline is part of the text, so in the expected lines ", message:" starts
        // after a line break.
        const std::string full_text =
            "System.InvalidOperationException - it broke HResult=-2146233079\n"
            " ---> System.TimeoutException - slow HResult=-2146233083\n";
        std::vector<std::string> critical;
        for (const auto& line : log->Lines()) {
            // A source may write critical lines of its own, such as the unobserved-task flag and
            // id, so the prefix picks out the common path.
            if (line.level == level_enum::critical &&
                line.line.starts_with("OnAnyUnhandledException()")) {
                critical.push_back(line.line);
            }
        }
        std::vector<std::string> expected = {
            "OnAnyUnhandledException() Capturing method: " + std::string(c.capturing_method) +
                ", Exception: " + full_text + ", message: it broke",
            "OnAnyUnhandledException() Inner exception: System.TimeoutException - slow "
            "HResult=-2146233083\n, message: slow",
        };
        if (c.fails_fast) {
            // Comes after the exception lines: the failure is on record before the process is told
            // to end.
            expected.push_back(
                "OnAnyUnhandledException() Terminating process because capturing method is "
                "CoreApplication_UnhandledErrorDetected");
        }
        EXPECT_EQ(critical, expected);
        // The entry point logs its own name before anything else, for example
        // "OnUnhandledException()".
        EXPECT_EQ(log->Lines().front().line, std::string(c.capturing_method) + "()");
        ASSERT_EQ(reporting->Exceptions().size(), 1u);
        // Pointers to exceptions compare equal only if they refer to the same object, so the
        // reporter received the original failure and not a new one built from its text.
        EXPECT_EQ(reporting->Exceptions()[0], failure);
        EXPECT_EQ(reporting->CloseCount(), 1);
        // The two endings exclude each other: the core-application source sends the full text to
        // fail-fast with no teardown, the others tear down once and send no fail-fast message.
        if (c.fails_fast) {
            EXPECT_EQ(sources->FailFastMessages(), std::vector<std::string>{full_text});
            EXPECT_EQ(teardowns, 0);
        } else {
            EXPECT_TRUE(sources->FailFastMessages().empty());
            EXPECT_EQ(teardowns, 1);
        }
    }
}

TEST_F(UnhandledExceptionsHandlerTest, AFailureOfWorkPostedToTheMainThreadIsHandledOnce) {
    const auto previous = Threading::MainThreadDispatcher::Dispatcher();
    Threading::MainThreadDispatcher::SetDispatcher(std::make_shared<Threading::DirectDispatcher>());

    // The direct dispatcher runs the work inline, so the whole chain, from the event to the
    // teardown, is over when this call returns.
    Threading::MainThreadDispatcher::InvokeAsync(
        [] { throw plat::InvalidOperationException("posted work broke"); }, true);
    // Put back before the first ASSERT, which would leave the test early and keep the replacement
    // installed for later tests.
    Threading::MainThreadDispatcher::SetDispatcher(previous);

    const auto critical = CriticalLines();
    ASSERT_FALSE(critical.empty());
    EXPECT_TRUE(critical.front().starts_with(
        "OnAnyUnhandledException() Capturing method: OnDispatcherExceptionOccurred"));
    ASSERT_EQ(reporting_->Exceptions().size(), 1u);
    EXPECT_EQ(reporting_->CloseCount(), 1);
    EXPECT_EQ(teardowns_, 1);
    EXPECT_TRUE(sources_->FailFastMessages().empty());  // the process goes on
}

// A core-application failure normally fails fast. With this message it takes the teardown ending
// instead, and it is still reported.
TEST_F(UnhandledExceptionsHandlerTest, EasterEggCoreErrorTearsDownInstead) {
    (void)sources_->RaiseUnhandledErrorDetected(
        std::make_exception_ptr(
            plat::InvalidOperationException("EasterEgg container exception test")),
        false);
    EXPECT_TRUE(sources_->FailFastMessages().empty());
    EXPECT_EQ(teardowns_, 1);
    EXPECT_EQ(reporting_->Exceptions().size(), 1u);
}

// The true argument marks the error as already handled. Comparing the complete list shows that the
// common path was not entered: one line, no report, no close and no ending.
TEST_F(UnhandledExceptionsHandlerTest, HandledCoreErrorLogsAndNothingMore) {
    (void)sources_->RaiseUnhandledErrorDetected(
        std::make_exception_ptr(plat::Exception("handled elsewhere")), true);
    EXPECT_EQ(CriticalLines(),
              std::vector<std::string>{"CoreApplication_UnhandledErrorDetected() Unhandled error "
                                       "(handled = True)"});
    EXPECT_TRUE(reporting_->Exceptions().empty());
    EXPECT_EQ(reporting_->CloseCount(), 0);
    EXPECT_EQ(teardowns_, 0);
    EXPECT_TRUE(sources_->FailFastMessages().empty());
}

TEST_F(UnhandledExceptionsHandlerTest, UnobservedLineShowsFlagAndTaskIdOrUnknown) {
    // Builds a new exception for each call, so the second is not taken for a repeat of the first.
    const auto failure = [] {
        return std::make_exception_ptr(
            plat::AggregateException({std::make_exception_ptr(std::runtime_error("x"))}));
    };
    (void)sources_->RaiseUnobservedTaskException(failure(), false, 42);
    (void)sources_->RaiseUnobservedTaskException(failure(), true, std::nullopt);
    const auto critical = CriticalLines();
    const std::string prefix = "TaskScheduler_UnobservedTaskException() ";
    // Searched for instead of compared by position, because the common path writes its own
    // critical lines between the two. An absent task id is printed as "unknown".
    EXPECT_NE(std::find(critical.begin(), critical.end(),
                        prefix + "was it marked observed: False task id: 42"),
              critical.end());
    EXPECT_NE(std::find(critical.begin(), critical.end(),
                        prefix + "was it marked observed: True task id: unknown"),
              critical.end());
}

TEST_F(UnhandledExceptionsHandlerTest, SecondDeliveryOfOneExceptionOnlyLogs) {
    // One exception type from the plat library and one from the standard library, since a repeat
    // has to be recognised for both.
    const std::exception_ptr failures[] = {
        std::make_exception_ptr(plat::InvalidOperationException("twice")),
        std::make_exception_ptr(std::runtime_error("twice, not ours")),
    };
    int expected_teardowns = 0;
    for (const auto& failure : failures) {
        // The first delivery comes through the dispatcher and the second through the UI source, so
        // what has been processed must be remembered across sources.
        UnhandledExceptionsHandler::OnDispatcherExceptionOccurred(
            plat::UnhandledExceptionEventArgs(failure, false));
        ++expected_teardowns;
        // Counts are taken between the deliveries, so the checks below measure only what the
        // second one adds.
        const std::size_t reports = reporting_->Exceptions().size();
        const std::size_t err_lines = ErrLineCount();
        const std::size_t critical_before = CriticalLines().size();

        (void)sources_->RaiseUnhandledException(failure);

        const auto critical = CriticalLines();
        // The repeat adds exactly two lines: the capturing line, then the one saying it was
        // already processed.
        ASSERT_EQ(critical.size(), critical_before + 2);
        EXPECT_TRUE(critical[critical_before].find("Capturing method: OnUnhandledException") !=
                    std::string::npos);
        EXPECT_EQ(critical.back(),
                  "OnAnyUnhandledException() This exception has already been processed");
        EXPECT_EQ(reporting_->Exceptions().size(), reports);
        EXPECT_EQ(ErrLineCount(), err_lines);
        EXPECT_EQ(teardowns_, expected_teardowns);
    }
    // One close for each distinct exception; the repeats close nothing.
    EXPECT_EQ(reporting_->CloseCount(), 2);
}

TEST_F(UnhandledExceptionsHandlerTest, OneExceptionFromTwoThreadsAtOnceIsReportedOnce) {
    for (int round = 0; round < 20; ++round) {
        // A new exception each round, or every round after the first would count as a repeat.
        const auto failure = std::make_exception_ptr(plat::Exception("race"));
        std::latch start(2);
        auto deliver = [&] {
            // Both threads wait here until the other arrives, which makes the deliveries as close
            // to simultaneous as possible. Checking for a repeat and recording the exception must
            // therefore act as one step.
            start.arrive_and_wait();
            (void)sources_->RaiseUnobservedTaskException(failure, false, 1);
        };
        std::thread first(deliver);
        std::thread second(deliver);
        first.join();
        second.join();
    }
    // 20 rounds with 2 deliveries each make 40 deliveries, of which one per round gets through to
    // the reporter and to the teardown.
    EXPECT_EQ(reporting_->Exceptions().size(), 20u);
    EXPECT_EQ(teardowns_, 20);
}

TEST_F(UnhandledExceptionsHandlerTest, WithoutUiTheXamlSourceIsNotSubscribed) {
    auto sources = std::make_shared<InMemoryFailureSources>();
    ScopedHandler headless(false, {}, sources);
    EXPECT_EQ(sources->UnhandledException().HandlerCount(), 0u);
    EXPECT_EQ(sources->UnhandledErrorDetected().HandlerCount(), 1u);
    EXPECT_EQ(sources->UnobservedTaskException().HandlerCount(), 1u);
    // A second Init on the same sources. The error count stays at 1 instead of rising to 2, so the
    // earlier subscriptions were dropped first.
    ScopedHandler with_ui(true, {}, sources);
    EXPECT_EQ(sources->UnhandledException().HandlerCount(), 1u);
    EXPECT_EQ(sources->UnhandledErrorDetected().HandlerCount(), 1u);
}

TEST_F(UnhandledExceptionsHandlerTest, ReportingOffSendsNothingButTeardownAndFailFastFollow) {
    ErrorReporter::SetReportingEnabled(false);
    (void)sources_->RaiseUnhandledException(std::make_exception_ptr(plat::Exception("ui")));
    (void)sources_->RaiseUnhandledErrorDetected(std::make_exception_ptr(plat::Exception("core")),
                                                false);
    EXPECT_TRUE(reporting_->Exceptions().empty());
    EXPECT_EQ(ErrLineCount(), 0u);
    // The UI failure accounts for the one teardown and the core failure for the one fail-fast
    // message: switching reporting off changes neither ending.
    EXPECT_EQ(teardowns_, 1);
    EXPECT_EQ(sources_->FailFastMessages().size(), 1u);
}

TEST_F(UnhandledExceptionsHandlerTest, AFailingTeardownReachesTheSource) {
    // Replaces the fixture's handler on the same sources. The teardown runs within the raising
    // call, so its exception comes out of RaiseUnhandledException.
    ScopedHandler throwing(
        true, [] { throw std::runtime_error("teardown broke"); }, sources_);
    EXPECT_THROW(
        (void)sources_->RaiseUnhandledException(std::make_exception_ptr(plat::Exception("ui"))),
        std::runtime_error);
}

// The caller gets no task to await, so a failure after the gate can only surface as an unhandled
// one. The gate is taken by value, so the coroutine keeps its own copy while suspended.
plat::FireAndForget FailWhenReleased(plat::Task<void> gate) {
    co_await gate;
    throw plat::InvalidOperationException("detached coroutine failed");
}

TEST_F(UnhandledExceptionsHandlerTest, ThroughTheLinuxBacking) {
    std::promise<std::string> fail_fast;
    // The callback stands in for the end of the process, so the test can go on to the second
    // failure. The promise carries the text over from whichever thread the callback runs on.
    auto sources = plat::appmodel::LinuxFailureSources::Create(
        nullptr, [&](std::string_view message) { fail_fast.set_value(std::string(message)); });
    // A promise accepts one value, so the teardown may run only once here: the coroutine's failure
    // must end in fail-fast alone.
    std::promise<void> torn_down;
    ScopedHandler handler(
        false, [&] { torn_down.set_value(); }, sources);

    // A failing detached coroutine takes the core-application path.
    plat::TaskCompletionSource<void> gate;
    FailWhenReleased(gate.GetTask());
    std::thread([gate]() mutable { gate.SetResult(); }).join();
    auto message = fail_fast.get_future();
    ASSERT_EQ(message.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(message.get(),
              "System.InvalidOperationException - detached coroutine failed "
              "HResult=-2146233079\n");

    // A dropped faulted task takes the unobserved path and tears down.
    { auto dropped = plat::FromException(plat::TimeoutException("never awaited")); }
    // The task above left its scope with nobody having read its failure. The teardown may come
    // from another thread, hence the wait with a deadline.
    auto done = torn_down.get_future();
    ASSERT_EQ(done.wait_for(kDeadline), std::future_status::ready);
    // One report for the coroutine and one for the dropped task.
    ASSERT_EQ(reporting_->Exceptions().size(), 2u);
    bool found = false;
    for (const auto& line : CriticalLines()) {
        // The dropped task's TimeoutException arrives wrapped in an AggregateException, so that is
        // the type named in the line.
        found |= line.find(
                     "Capturing method: TaskScheduler_UnobservedTaskException, Exception: "
                     "System.AggregateException") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

TEST(UnhandledExceptionsHandlerDeathTest, RealFailFastEndsTheProcessWithTheFullText) {
    // This style starts the test binary afresh for the child instead of only forking, which
    // matters when other threads may already be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so its Init leaves this process untouched and needs no
    // Uninit. No callback is passed, so the real fail-fast ends the child, and the pattern is
    // matched against what it wrote to stderr.
    EXPECT_DEATH(
        {
            auto sources = plat::appmodel::LinuxFailureSources::Create(nullptr);
            UnhandledExceptionsHandler::Init(false, {}, sources);
            plat::appmodel::UnhandledErrorDetectedEventArgs args(plat::appmodel::UnhandledError(
                std::make_exception_ptr(plat::InvalidOperationException("fatal core error")),
                false));
            sources->UnhandledErrorDetected().Raise(args);
        },
        "System.InvalidOperationException - fatal core error HResult=-2146233079");
}

}  // namespace
}  // namespace Brindlewave::Errors
