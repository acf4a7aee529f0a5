/*
 * Checks the rules for subscribing to an event and raising it: handlers run in the order they were
 * added, tokens remove them, and a raise works on the handlers present when it began. Handlers
 * append to a local list or counter, so the calls can be compared exactly. One test mixes raises
 * with changes from several threads, and one ties a subscription to a scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "plat/Event.h"

namespace plat {
namespace {

TEST(Event, HandlersRunInOrderAndTokensRemoveThem) {
    Event<int> event;
    std::vector<int> calls;
    // Each entry encodes the argument and the handler: raising 1 gives 11 and 12, and raising 2
    // after the first handler is removed gives only 22.
    auto first = event.Add([&](int v) { calls.push_back(v * 10 + 1); });
    auto second = event.Add([&](int v) { calls.push_back(v * 10 + 2); });
    EXPECT_NE(first, second);
    event.Raise(1);
    event.Remove(first);
    event.Remove(first);         // unknown now: ignored
    event.Remove(EventToken{});  // zero token: ignored
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<int>{11, 12, 22}));
    // A null handler is not stored and yields a token that tests as false.
    EXPECT_FALSE(event.Add(nullptr));
}

TEST(Event, HandlersMayAddAndRemoveDuringARaise) {
    Event<> event;
    std::vector<std::string> calls;
    // Declared ahead of the handler, which captures it by reference and reads it only when raised,
    // after Add has filled it in.
    EventToken self;
    EventToken later;
    self = event.Add([&] {
        calls.emplace_back("self");
        event.Remove(self);
        later = event.Add([&] { calls.emplace_back("added"); });
    });
    (void)event.Add([&] { calls.emplace_back("other"); });
    event.Raise();  // the snapshot: "added" is not called yet
    // The first raise calls self and other. By now self is removed and added stands behind other,
    // so this one calls other, then added.
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "other", "other", "added"}));
}

TEST(Event, ConcurrentRaisesAddsAndRemoves) {
    Event<int> event;
    std::atomic<long> total{0};
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    // Sized for both groups of threads, so adding and raising begin together and overlap.
    std::latch start(kThreads * 2);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                // How often this handler runs depends on timing, possibly not at all, so the total
                // has no fixed value. What is certain is that each token is removed, leaving no
                // handlers at the end.
                auto token = event.Add([&](int v) { total += v; });
                event.Remove(token);
            }
        });
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                event.Raise(1);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(event.HandlerCount(), 0U);
    EXPECT_GE(total.load(), 0);
}

TEST(EventRegistration, RemovesItsHandlerWhenItEnds) {
    Event<> event;
    int calls = 0;
    {
        EventRegistration<> registration(event, [&] { ++calls; });
        event.Raise();
        // The move hands over the one subscription: the second raise still counts once, and the
        // handler is removed when the new owner ends.
        EventRegistration<> moved = std::move(registration);
        event.Raise();
    }
    event.Raise();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(event.HasHandlers());
}

}  // namespace
}  // namespace plat
