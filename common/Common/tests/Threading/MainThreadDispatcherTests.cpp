/*
 * Work is posted through the static MainThreadDispatcher, and the tests check where its outcome
 * goes: onto the calling thread, into ExceptionOccurredEvent, or into a warning line. The
 * dispatcher is process-wide state, so the fixture saves it, lets a test replace it and puts it
 * back, while a recording logger collects the lines. The failure tests are parameterised and run
 * twice, with a plain function that throws and with a coroutine that throws. The last tests use
 * DirectDispatcher by itself and swap dispatchers while other threads post.
 */
#include "Common/Threading/MainThreadDispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../TestSupport.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "plat/TaskCompletionSource.h"
#include "plat/TaskHooks.h"

namespace Brindlewave::Threading {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::ScopedRecordingLogger;
using UiCommon::level_enum;

constexpr const char* kTag = "Threading.MainThreadDispatcher";

// A dispatcher that answers every post with a given completion, without running anything.
class RefusingDispatcher final : public IDispatcher {
public:
    // The answer is the outcome of the post itself, so a faulted task here stands for a dispatcher
    // that would not take the work.
    explicit RefusingDispatcher(plat::Task<void> answer) : _answer(std::move(answer)) {}
    [[nodiscard]] bool HasThreadAccess() const override { return false; }

protected:
    plat::Task<void> DoInvoke(Action) override { return _answer; }
    plat::Task<void> DoInvokeTask(AsyncAction) override { return _answer; }

private:
    plat::Task<void> _answer;
};

// Puts the process's main dispatcher back after each test.
class MainThreadDispatcherTest : public ::testing::Test {
protected:
    MainThreadDispatcherTest() : _previous(MainThreadDispatcher::Dispatcher()) {}
    // This body runs before the members are destroyed, so the recording logger is still installed
    // while the old dispatcher goes back.
    ~MainThreadDispatcherTest() override { MainThreadDispatcher::SetDispatcher(_previous); }

    // Keeps only the lines under this component's tag. The tests match the whole list, so a line
    // logged by something else would otherwise break them.
    [[nodiscard]] std::vector<Testing::LoggedLine> DispatcherLines() const {
        std::vector<Testing::LoggedLine> lines;
        for (const auto& line : log->Lines()) {
            if (line.tag == kTag) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    ScopedRecordingLogger log;

private:
    std::shared_ptr<IDispatcher> _previous;
};

TEST_F(MainThreadDispatcherTest, RunsWorkInlineBeforeTheProcessSetsADispatcher) {
    // Needs a process where nothing has left another dispatcher installed; the cast gives null for
    // any other type, and the test stops here.
    ASSERT_NE(dynamic_cast<DirectDispatcher*>(MainThreadDispatcher::Dispatcher().get()), nullptr);
    std::thread::id ranOn;

    MainThreadDispatcher::InvokeAsync([&] { ranOn = std::this_thread::get_id(); }, true);

    // A default-constructed id equals no running thread's id, so this also fails if the work has
    // not run by the time InvokeAsync returns.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

struct FailingWork {
    const char* form;
    // Both forms throw with the text "broken", so one expectation serves the two of them;
    // handleError is handed straight to InvokeAsync.
    std::function<void(bool handleError)> post;
};

class MainThreadDispatcherFailures : public MainThreadDispatcherTest,
                                     public ::testing::WithParamInterface<FailingWork> {};

TEST_P(MainThreadDispatcherFailures, ReachTheSubscriberWithTheTerminatingFlag) {
    std::vector<std::string> seen;
    plat::EventRegistration<const plat::UnhandledExceptionEventArgs&> subscription(
        MainThreadDispatcher::ExceptionOccurredEvent(),
        [&](const plat::UnhandledExceptionEventArgs& args) {
            EXPECT_TRUE(args.IsTerminating());
            try {
                // The arguments carry only an exception_ptr, so its text can be read only by
                // rethrowing it.
                std::rethrow_exception(args.Exception());
            } catch (const std::exception& e) {
                seen.emplace_back(e.what());
            }
        });

    GetParam().post(true);

    // One element means the event was raised exactly once; with a subscriber present the failure
    // is not logged as well.
    EXPECT_THAT(seen, ElementsAre("broken"));
    EXPECT_THAT(DispatcherLines(), IsEmpty());
}

TEST_P(MainThreadDispatcherFailures, WithoutSubscribersLogNothingAndReachNobody) {
    // Fails the test if the failure escapes to the process-wide hook. The assertion below guards
    // the premise: a handler left over from elsewhere would make the result meaningless.
    plat::ScopedUnhandledExceptionHook hook([](std::exception_ptr) { ADD_FAILURE(); });
    ASSERT_FALSE(MainThreadDispatcher::ExceptionOccurredEvent().HasHandlers());

    GetParam().post(true);

    EXPECT_THAT(DispatcherLines(), IsEmpty());
}

// With handleError false the subscriber is passed over, although it is there, and the failure's
// text is appended to a fixed prefix in a single warning.
TEST_P(MainThreadDispatcherFailures, WithoutErrorHandlingBecomeOneWarningLine) {
    int raised = 0;
    plat::EventRegistration<const plat::UnhandledExceptionEventArgs&> subscription(
        MainThreadDispatcher::ExceptionOccurredEvent(),
        [&](const plat::UnhandledExceptionEventArgs&) { ++raised; });

    GetParam().post(false);

    EXPECT_EQ(raised, 0);
    EXPECT_THAT(DispatcherLines(), ElementsAre(Testing::Line(level_enum::warn, kTag,
                                                             "InvokeAsync() Exception caught: "
                                                             "broken")));
}

// The name generator uses the form, so the cases end in "sync" and "async" instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    BothForms, MainThreadDispatcherFailures,
    ::testing::Values(FailingWork{"sync",
                                  [](bool handleError) {
                                      MainThreadDispatcher::InvokeAsync(
                                          [] { throw plat::InvalidOperationException("broken"); },
                                          handleError);
                                  }},
                      FailingWork{"async",
                                  [](bool handleError) {
                                      MainThreadDispatcher::InvokeAsync(
                                          []() -> plat::Task<void> {
                                              // Awaiting a finished task makes this lambda a
                                              // coroutine, so the exception travels through the
                                              // returned task instead of leaving the call
                                              // directly.
                                              co_await plat::CompletedTask();
                                              throw std::runtime_error("broken");
                                          },
                                          handleError);
                                  }}),
    [](const auto& info) { return std::string(info.param.form); });

TEST_F(MainThreadDispatcherTest, NullDispatcherDropsTheWorkWithAWarning) {
    MainThreadDispatcher::SetDispatcher(nullptr);
    bool ran = false;

    MainThreadDispatcher::InvokeAsync([&] { ran = true; }, true);

    EXPECT_FALSE(ran);
    EXPECT_THAT(DispatcherLines(),
                ElementsAre(Testing::Line(level_enum::warn, kTag,
                                          "InvokeAsync() Ignoring action, dispatcher is null")));
}

// Here the work never fails; the post does. Even with handleError true the event stays silent,
// because that flag covers failures of the work and not of the dispatcher.
TEST_F(MainThreadDispatcherTest, ARefusedPostIsLoggedAndNeverRaised) {
    MainThreadDispatcher::SetDispatcher(
        std::make_shared<RefusingDispatcher>(plat::FromException(plat::ObjectDisposedException())));
    int raised = 0;
    plat::EventRegistration<const plat::UnhandledExceptionEventArgs&> subscription(
        MainThreadDispatcher::ExceptionOccurredEvent(),
        [&](const plat::UnhandledExceptionEventArgs&) { ++raised; });

    MainThreadDispatcher::InvokeAsync([] {}, true);

    EXPECT_EQ(raised, 0);
    EXPECT_THAT(DispatcherLines(), ElementsAre(Testing::Line(level_enum::warn, kTag,
                                                             "InvokeAsync() Exception caught: "
                                                             "Cannot access a disposed object.")));
}

TEST_F(MainThreadDispatcherTest, DirectDispatcherStartsAsyncWorkDetached) {
    DirectDispatcher direct;
    plat::TaskCompletionSource<void> gate;
    std::atomic<int> hookCalls{0};
    plat::ScopedUnhandledExceptionHook hook([&](std::exception_ptr) { ++hookCalls; });
    bool started = false;

    // The coroutine runs inline up to the gate, so started is true on return. The returned task is
    // already complete: it reports the start, not the end, of async work.
    const auto posted = direct.InvokeAsync([&]() -> plat::Task<void> {
        started = true;
        co_await gate.GetTask();
        throw std::runtime_error("late");
    });

    EXPECT_TRUE(started);
    EXPECT_TRUE(posted.IsCompletedSuccessfully());
    gate.SetResult();
    // The coroutine resumes inside SetResult, so the late failure has reached the hook by now. A
    // synchronous failure, checked next, comes back in the returned task instead.
    EXPECT_EQ(hookCalls, 1);
    EXPECT_THROW(Testing::Await(direct.InvokeAsync([] { throw std::runtime_error("now"); })),
                 std::runtime_error);
}

TEST(DirectDispatcherThreads, HasThreadAccessOnEveryThread) {
    DirectDispatcher direct;
    bool elsewhere = false;
    std::thread([&] { elsewhere = direct.HasThreadAccess(); }).join();
    EXPECT_TRUE(direct.HasThreadAccess());
    EXPECT_TRUE(elsewhere);
}

// Under ThreadSanitizer: posts from several threads while the dispatcher is replaced.
TEST(MainThreadDispatcherThreads, PostsRaceSafelyWithReplacingTheDispatcher) {
    Testing::ScopedLoggerImpl quiet(nullptr);
    const auto previous = MainThreadDispatcher::Dispatcher();
    std::atomic<int> ran{0};
    {
        // The jthreads join as this block ends, so all posts are done before the old dispatcher
        // returns and the count is read: 3 threads times 200 posts gives 600. Each replacement
        // runs work inline, so a swap leaves nothing queued behind.
        std::vector<std::jthread> posters;
        for (int t = 0; t < 3; ++t) {
            posters.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    MainThreadDispatcher::InvokeAsync([&] { ran.fetch_add(1); }, true);
                }
            });
        }
        for (int i = 0; i < 200; ++i) {
            MainThreadDispatcher::SetDispatcher(std::make_shared<DirectDispatcher>());
        }
    }
    MainThreadDispatcher::SetDispatcher(previous);
    EXPECT_EQ(ran, 600);
}

}  // namespace
}  // namespace Brindlewave::Threading
