// The stand-in core's clock: manual time fires its timers in due order on the core's thread,
// and steady time fires them on its own.

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corepwa/testing.h"

namespace {

namespace core = ::plat::corepwa::testing;
using std::chrono::milliseconds;

class ManualCoreClock : public ::testing::Test {
protected:
    ManualCoreClock() { core::UseManualCoreClock(true); }
    ~ManualCoreClock() override { core::UseManualCoreClock(false); }

    std::function<void()> Record(std::string name) {
        return [this, name] {
            std::lock_guard lock(mutex_);
            fired_.push_back(name);
            threads_.push_back(std::this_thread::get_id());
        };
    }
    std::vector<std::string> Fired() {
        core::RunOnCoreThread([] {});  // what was handed over has run
        std::lock_guard lock(mutex_);
        return fired_;
    }

    std::mutex mutex_;
    std::vector<std::string> fired_;
    std::vector<std::thread::id> threads_;
};

TEST_F(ManualCoreClock, FiresDueTimersInDueOrderOnTheCoreThread) {
    (void)core::ScheduleOnCoreClock(milliseconds(30), Record("30"));
    (void)core::ScheduleOnCoreClock(milliseconds(10), Record("10a"));
    (void)core::ScheduleOnCoreClock(milliseconds(20), Record("20"));
    (void)core::ScheduleOnCoreClock(milliseconds(10), Record("10b"));
    const auto cancelled = core::ScheduleOnCoreClock(milliseconds(5), Record("cancelled"));
    EXPECT_TRUE(core::CancelCoreTimer(cancelled));
    EXPECT_FALSE(core::CancelCoreTimer(cancelled));

    EXPECT_TRUE(Fired().empty());
    core::AdvanceCoreClock(milliseconds(15));
    EXPECT_EQ(Fired(), (std::vector<std::string>{"10a", "10b"}));
    core::AdvanceCoreClock(milliseconds(5));
    EXPECT_EQ(Fired(), (std::vector<std::string>{"10a", "10b", "20"}));
    core::AdvanceCoreClock(milliseconds(100));
    EXPECT_EQ(Fired(), (std::vector<std::string>{"10a", "10b", "20", "30"}));
    for (const auto& thread : threads_) {
        EXPECT_EQ(thread, core::CoreThreadId());
    }
}

TEST(SteadyCoreClock, FiresATimerOnItsOwn) {
    std::promise<std::thread::id> fired;
    (void)core::ScheduleOnCoreClock(milliseconds(1),
                                    [&] { fired.set_value(std::this_thread::get_id()); });
    auto thread = fired.get_future();
    ASSERT_EQ(thread.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(thread.get(), core::CoreThreadId());
}

}  // namespace
