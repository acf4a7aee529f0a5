/*
 * Checks the shared pointer slot in two ways: exchange, store and load on one thread, then loads
 * racing with stores.
 */
#include "plat/AtomicSharedPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace plat {
namespace {

TEST(AtomicSharedPtrTest, ExchangeReturnsThePreviousValue) {
    AtomicSharedPtr<int> slot(std::make_shared<int>(1));
    const auto previous = slot.exchange(std::make_shared<int>(2));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(*previous, 1);
    EXPECT_EQ(*slot.load(), 2);
    slot.store(nullptr);
    EXPECT_EQ(slot.load(), nullptr);
}

// Under ThreadSanitizer this is the case std::atomic<std::shared_ptr> fails on libstdc++ 12.
TEST(AtomicSharedPtrTest, ReadersRacingWithSwapsAlwaysSeeAWholeValue) {
    AtomicSharedPtr<int> slot(std::make_shared<int>(0));
    constexpr int kReaders = 3;
    constexpr int kSwaps = 2000;
    // The extra count is for the writing thread, so the swaps begin only once each reader is
    // running.
    std::latch start(kReaders + 1);
    std::atomic<bool> done{false};
    std::vector<std::jthread> readers;
    std::atomic<int> torn{0};
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            start.arrive_and_wait();
            while (!done.load()) {
                const auto value = slot.load();
                if (!value || *value < 0 || *value > kSwaps) {
                    torn.fetch_add(1);
                }
            }
        });
    }
    start.arrive_and_wait();
    for (int i = 1; i <= kSwaps; ++i) {
        slot.store(std::make_shared<int>(i));
    }
    // Must precede the clear, which joins the jthreads: readers loop until they see the flag.
    // After the join, the count of bad reads is final.
    done = true;
    readers.clear();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(*slot.load(), kSwaps);
}

}  // namespace
}  // namespace plat
