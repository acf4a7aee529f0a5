/*
 * Checks the lazily created shared instance: the first read constructs it, later reads share it, a
 * setter replaces or clears it, and a throwing constructor leaves nothing behind. Singleton state
 * is static and outlives a test, so the fixture clears the Counted instance and its counter around
 * each one.
 */
#include "Common/Patterns/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Brindlewave::Patterns::Singleton;

// Counts constructions; its constructor is private, reachable only through the singleton.
class Counted {
public:
    // Atomic because the racing test may construct from several threads.
    static inline std::atomic<int> constructions{0};

private:
    // Without this friendship the singleton could not call the private constructor.
    friend class Brindlewave::Patterns::Singleton<Counted>;
    Counted() { constructions.fetch_add(1); }
};

class Other {};

class Throwing {
public:
    // The fixture does not reset this count, so only one test may depend on the first attempt
    // failing.
    static inline int attempts = 0;
    Throwing() {
        if (++attempts == 1) {
            throw std::runtime_error("first construction fails");
        }
    }
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An instance left over from elsewhere would make the first read construct nothing.
        Singleton<Counted>::SetInstance(nullptr);
        Counted::constructions = 0;
    }
    void TearDown() override { Singleton<Counted>::SetInstance(nullptr); }
};

TEST_F(SingletonTest, FirstReadCreatesOnceThroughPrivateConstructorAndLaterReadsShareIt) {
    const auto first = Singleton<Counted>::Instance();
    const auto second = Singleton<Counted>::Instance();

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Counted::constructions.load(), 1);
    // The types differ, so the addresses are compared as void pointers.
    EXPECT_NE(static_cast<void*>(Singleton<Other>::Instance().get()),
              static_cast<void*>(first.get()));
}

TEST_F(SingletonTest, SetterReplacesAndNullLetsTheNextReadCreateAgain) {
    const auto created = Singleton<Counted>::Instance();
    Singleton<Counted>::SetInstance(nullptr);

    const auto recreated = Singleton<Counted>::Instance();
    // The old instance is still held by created, so its address cannot be reused and the
    // comparison is sound.
    EXPECT_NE(recreated, created);
    EXPECT_EQ(Counted::constructions.load(), 2);

    Singleton<Counted>::SetInstance(created);
    EXPECT_EQ(Singleton<Counted>::Instance(), created);
    EXPECT_EQ(Counted::constructions.load(), 2);
}

TEST_F(SingletonTest, FailedConstructionLeavesNoInstanceAndTheNextReadRetries) {
    EXPECT_THROW((void)Singleton<Throwing>::Instance(), std::runtime_error);
    EXPECT_NE(Singleton<Throwing>::Instance(), nullptr);
    EXPECT_EQ(Throwing::attempts, 2);
}

TEST_F(SingletonTest, RacingFirstReadsCreateExactlyOneInstance) {
    constexpr int kThreads = 8;
    // Holds the threads until all eight have arrived, so that their first reads overlap as far as
    // possible.
    std::latch start(kThreads);
    // Sized up front; each thread writes only its own slot, so no lock is needed.
    std::vector<std::shared_ptr<Counted>> seen(kThreads);
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = Singleton<Counted>::Instance();
        });
    }
    // The results may be read only after this point, when each thread has finished.
    threads.clear();  // joins

    EXPECT_EQ(Counted::constructions.load(), 1);
    for (const auto& instance : seen) {
        EXPECT_EQ(instance, seen.front());
    }
}

}  // namespace
