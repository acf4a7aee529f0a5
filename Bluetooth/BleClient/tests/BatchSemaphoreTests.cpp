#include <gtest/gtest.h>

#include <vector>

#include "BleClient/Gatt/BatchSemaphore.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/Clock.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {
namespace {

using namespace std::chrono_literals;

class BatchSemaphoreTest : public ::testing::Test {
protected:
    plat::Task<std::optional<bool>> Wait(std::int32_t timeout = 60000) {
        return semaphore.WaitAsync(timeout, plat::CancellationToken::None());
    }
    // Takes `count` units, each of which must be free at once.
    void Take(int count) {
        for (int i = 0; i < count; ++i) {
            const auto wait = Wait();
            ASSERT_TRUE(wait.IsCompleted());
            ASSERT_EQ(wait.Get(), std::optional<bool>(true));
        }
    }
    void Release(int count) {
        for (int i = 0; i < count; ++i) {
            semaphore.Release();
        }
    }

    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock defaultClock{clock};
    Brindlewave::Testing::ScopedRecordingLogger log;
    BatchSemaphore semaphore{5};
};

TEST_F(BatchSemaphoreTest, UnitsComeBackOnlyInWholeBatches) {
    // Each step: units to take, releases, then the free units expected.
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> steps;
        std::vector<int> free;
    } cases[] = {
        {"four releases free nothing, the fifth frees all", {{5, 4}, {0, 1}}, {0, 5}},
        {"three and two make one batch", {{3, 3}, {2, 2}}, {2, 5}},
        {"releases without takers never pass the maximum", {{0, 5}}, {5}},
        {"a batch counts releases, not units", {{1, 4}, {0, 1}, {1, 4}}, {4, 5, 4}},
    };
    for (const auto& c : cases) {
        BatchSemaphore fresh(5);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            for (int t = 0; t < c.steps[i].first; ++t) {
                ASSERT_EQ(fresh.WaitAsync(0, {}).Get(), std::optional<bool>(true)) << c.name;
            }
            for (int r = 0; r < c.steps[i].second; ++r) {
                fresh.Release();
            }
            EXPECT_EQ(fresh.FreeUnits(), c.free[i]) << c.name << " step " << i;
        }
    }
}

TEST_F(BatchSemaphoreTest, ASixthWaiterGoesOnWhenTheBatchIsDone) {
    Take(5);
    const auto sixth = Wait();
    EXPECT_FALSE(sixth.IsCompleted());
    Release(4);
    EXPECT_FALSE(sixth.IsCompleted());
    Release(1);
    ASSERT_TRUE(sixth.IsCompleted());
    EXPECT_EQ(sixth.Get(), std::optional<bool>(true));
    EXPECT_EQ(semaphore.FreeUnits(), 4);
}

TEST_F(BatchSemaphoreTest, ResetFreesEveryUnitAndCountsFromZero) {
    Take(3);
    Release(2);
    semaphore.Reset();
    EXPECT_EQ(semaphore.FreeUnits(), 5);
    Take(5);
    Release(4);
    EXPECT_EQ(semaphore.FreeUnits(), 0);
    Release(1);
    EXPECT_EQ(semaphore.FreeUnits(), 5);
}

TEST_F(BatchSemaphoreTest, ATimedOutWaitAnswersFalseAndTakesNoUnit) {
    Take(5);
    const auto wait = Wait(1000);
    clock->Advance(999ms);
    EXPECT_FALSE(wait.IsCompleted());
    clock->Advance(1ms);
    ASSERT_TRUE(wait.IsCompleted());
    EXPECT_EQ(wait.Get(), std::optional<bool>(false));
    Release(5);
    EXPECT_EQ(semaphore.FreeUnits(), 5);
}

TEST_F(BatchSemaphoreTest, CancelledOrDisposedWaitsAnswerNoValue) {
    Take(5);
    plat::CancellationTokenSource source;
    const auto cancelled = semaphore.WaitAsync(60000, source.Token());
    const auto disposed = Wait();
    source.Cancel();
    ASSERT_TRUE(cancelled.IsCompleted());
    EXPECT_EQ(cancelled.Get(), std::nullopt);
    EXPECT_FALSE(disposed.IsCompleted());
    semaphore.Dispose();
    ASSERT_TRUE(disposed.IsCompleted());
    EXPECT_EQ(disposed.Get(), std::nullopt);
    EXPECT_EQ(Wait().Get(), std::nullopt);
    std::size_t exLines = 0;
    for (const auto& text : log->Texts()) {
        exLines += text.find("ex=") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(exLines, 3U);
    // Giving back after disposal is logged and swallowed.
    EXPECT_NO_THROW(semaphore.Reset());
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
