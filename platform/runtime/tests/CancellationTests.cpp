/*
 * Exercises cancellation sources, tokens and callback registrations: when callbacks run and in
 * which order, how disposal interacts with a running callback, how errors are collected, and how
 * linking and timed cancellation behave. Threaded cases are steered by latches and promises, and
 * the timed case by a manually advanced clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "plat/Cancellation.h"
#include "plat/Clock.h"

namespace plat {
namespace {

using namespace plat::testing;

TEST(Cancellation, NoneTokenNeverCancels) {
    const auto token = CancellationToken::None();
    EXPECT_FALSE(token.CanBeCanceled());
    EXPECT_FALSE(token.IsCancellationRequested());
    EXPECT_NO_THROW(token.ThrowIfCancellationRequested());
    bool called = false;
    // Registering on this token is allowed, but the callback is not run.
    auto registration = token.Register([&] { called = true; });
    EXPECT_FALSE(called);
}

TEST(Cancellation, RegistrationsBeforeDuringAndAfterCancel) {
    CancellationTokenSource source;
    const auto token = source.Token();
    std::vector<std::string> calls;
    // Declared outside the callback so that the registration made inside it outlives that call.
    CancellationRegistration added_during;
    auto before = token.Register([&] {
        calls.emplace_back("before");
        // Registering on a token being canceled runs the callback at once.
        added_during = token.Register([&] { calls.emplace_back("during"); });
    });
    // Unregistered before Cancel, so its name must be missing from the expected list.
    auto removed = token.Register([&] { calls.emplace_back("removed"); });
    EXPECT_TRUE(removed.Unregister());

    source.Cancel();
    source.Cancel();  // only the first call runs callbacks

    auto after = token.Register([&] { calls.emplace_back("after"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "during", "after"}));
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_THROW(token.ThrowIfCancellationRequested(), OperationCanceledException);
}

TEST(Cancellation, CallbacksRunNewestFirst) {
    CancellationTokenSource source;
    std::vector<int> order;
    auto first = source.Token().Register([&] { order.push_back(1); });
    auto second = source.Token().Register([&] { order.push_back(2); });
    source.Cancel();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(Cancellation, DisposingWhileTheCallbackRunsElsewhereWaitsForIt) {
    CancellationTokenSource source;
    // The latch proves that the callback has started, and the promise then holds it there while
    // another thread disposes the registration.
    std::latch callback_started(1);
    std::promise<void> release_callback;
    std::atomic<bool> callback_finished{false};
    auto registration = source.Token().Register([&] {
        callback_started.count_down();
        release_callback.get_future().wait();
        callback_finished = true;
    });
    std::thread canceller([&] { source.Cancel(); });
    callback_started.wait();

    auto disposed = std::async(std::launch::async, [&] {
        registration.Dispose();
        return callback_finished.load();
    });
    // Dispose should still be blocked after 50 ms, as the callback cannot finish before the
    // promise is set.
    EXPECT_EQ(disposed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    release_callback.set_value();
    EXPECT_TRUE(disposed.get());  // Dispose returned only after the callback had finished
    canceller.join();
}

TEST(Cancellation, DisposingFromInsideTheCallbackDoesNotWait) {
    CancellationTokenSource source;
    // Declared first so that the callback can capture and dispose its own registration. A Dispose
    // that waited here would wait for itself, and the test would hang.
    CancellationRegistration registration;
    bool disposed = false;
    registration = source.Token().Register([&] {
        registration.Dispose();
        disposed = true;
    });
    source.Cancel();
    EXPECT_TRUE(disposed);
}

TEST(Cancellation, ThrowingCallbacksAreAggregatedAfterAllRan) {
    CancellationTokenSource source;
    int ran = 0;
    auto a = source.Token().Register([&] {
        ++ran;
        throw IOException("first");
    });
    auto b = source.Token().Register([&] {
        ++ran;
        throw FormatException("second");
    });
    try {
        source.Cancel();
        FAIL() << "Cancel should throw";
    } catch (const AggregateException& e) {
        // Both errors arrive together, so the first throw did not stop the other callback.
        EXPECT_EQ(e.InnerExceptions().size(), 2U);
    }
    EXPECT_EQ(ran, 2);
}

TEST(Cancellation, LinkedSourceFollowsAnyParentButNotTheOtherWay) {
    CancellationTokenSource first;
    CancellationTokenSource second;
    auto linked = CancellationTokenSource::CreateLinked({first.Token(), second.Token()});
    linked.Cancel();
    EXPECT_FALSE(first.IsCancellationRequested());

    // The first linked source is already canceled, so a fresh one is needed to show cancellation
    // coming from a parent.
    auto relinked = CancellationTokenSource::CreateLinked({first.Token(), second.Token()});
    second.Cancel();
    EXPECT_TRUE(relinked.IsCancellationRequested());

    // Its parent was canceled before linking, so the new source starts out canceled.
    auto already = CancellationTokenSource::CreateLinked({second.Token()});
    EXPECT_TRUE(already.IsCancellationRequested());
}

TEST(Cancellation, CancelAfterUsesTheGivenClock) {
    auto clock = std::make_shared<ManualClock>();
    CancellationTokenSource source;
    source.CancelAfter(std::chrono::seconds(5), clock);
    clock->Advance(std::chrono::seconds(4));
    EXPECT_FALSE(source.IsCancellationRequested());
    // Moves the deadline from 5 to 4 + 5 = 9 seconds. At 8 the old deadline has passed without
    // effect, and the last second reaches 9.
    source.CancelAfter(std::chrono::seconds(5), clock);  // rescheduled from now
    clock->Advance(std::chrono::seconds(4));
    EXPECT_FALSE(source.IsCancellationRequested());
    clock->Advance(std::chrono::seconds(1));
    EXPECT_TRUE(source.IsCancellationRequested());
    // Neither the replaced timer nor the fired one may stay behind in the clock.
    EXPECT_EQ(clock->PendingTimers(), 0U);
}

}  // namespace
}  // namespace plat
