/*
 * Checks that thread numbers are positive, stable within a thread, distinct between threads and
 * rising in the order threads first ask, and that UnhandledExceptionEventArgs returns the failure
 * and flag it was given.
 */
#include "plat/ThreadNumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "plat/Exception.h"
#include "plat/UnhandledExceptionEventArgs.h"

namespace plat {
namespace {

TEST(ThreadNumberTest, StableOnOneThreadAndDistinctAcrossThreads) {
    const std::int32_t mine = CurrentThreadNumber();
    EXPECT_GT(mine, 0);
    EXPECT_EQ(CurrentThreadNumber(), mine);

    constexpr int kThreads = 8;
    // Sized up front so that each thread writes only its own element; growing the vector meanwhile
    // would move elements under the writers.
    std::vector<std::int32_t> numbers(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&numbers, i] {
            numbers[i] = CurrentThreadNumber();
            // A second call on the same thread must not draw a new number.
            if (CurrentThreadNumber() != numbers[i]) {
                // Marks a changed number with a value that the final positivity check rejects.
                numbers[i] = -1;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::int32_t> distinct(numbers.begin(), numbers.end());
    distinct.insert(mine);
    // Eight workers plus the test thread make nine; a shared number would shrink the set.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads + 1));
    EXPECT_TRUE(std::all_of(numbers.begin(), numbers.end(), [](auto n) { return n > 0; }));
}

TEST(ThreadNumberTest, LaterThreadsGetHigherNumbers) {
    std::int32_t first = 0;
    std::int32_t second = 0;
    // Joined before the second thread starts, which fixes the order of the two calls. The strict
    // comparison also rules out reusing a finished thread's number.
    std::thread([&first] { first = CurrentThreadNumber(); }).join();
    std::thread([&second] { second = CurrentThreadNumber(); }).join();
    EXPECT_LT(first, second);
}

TEST(UnhandledExceptionEventArgsTest, CarriesTheFailureAndTheTerminatingFlag) {
    const auto failure = std::make_exception_ptr(InvalidOperationException("boom"));
    const UnhandledExceptionEventArgs args(failure, true);
    // exception_ptr equality means the same exception object, not merely an equal message.
    EXPECT_EQ(args.Exception(), failure);
    EXPECT_TRUE(args.IsTerminating());
    EXPECT_FALSE(UnhandledExceptionEventArgs(failure, false).IsTerminating());
}

}  // namespace
}  // namespace plat
