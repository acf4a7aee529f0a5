/*
 * Runs DeviceWatcherHelper against a simulated phone platform and an in-memory device store that
 * share one manually driven loop. Watcher events arrive when a test runs the loop, which lets it
 * check the state before and after a stop completes. The fixture turns each change event into a
 * short string, and the tests compare those strings with the device list and the running state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "DadAV/DeviceWatcherHelper.h"
#include "plat/ManualLoop.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

namespace DadAV {
namespace {

using plat::devices::DeviceWatcherStatus;

class DeviceWatcherHelperTest : public ::testing::Test {
protected:
    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<plat::ManualLoop> loop = plat::ManualLoop::Create();
    std::shared_ptr<plat::devices::InMemoryDeviceStore> store =
        plat::devices::InMemoryDeviceStore::Create(loop);
    std::shared_ptr<plat::phoneline::sim::SimPhoneLinePlatform> sim =
        plat::phoneline::sim::SimPhoneLinePlatform::Create({loop, store, nullptr});
    // Added before any test calls Start, so the device is already there for the first enumeration.
    std::string transport = sim->AddTransportDevice(plat::Guid::NewGuid());
    std::shared_ptr<DeviceWatcherHelper> helper = DeviceWatcherHelper::Create(sim, store);
    // "<id or -> <connected or -> <devices listed>" per report.
    std::vector<std::string> reports;

    DeviceWatcherHelperTest() {
        (void)helper->DeviceChangedEvent().Add(
            [this](const DeviceWatcherHelper::Sender& sender, const DeviceChangedEventArgs& args) {
                EXPECT_EQ(sender, helper);
                reports.push_back(args.Id.value_or("-") + " " +
                                  (args.Connected ? (*args.Connected ? "true" : "false") : "-") +
                                  " " + std::to_string(args.DeviceList.size()));
            });
    }
};

TEST_F(DeviceWatcherHelperTest, ReportsTheTransportDeviceAndItsConnectedFlag) {
    // A device of another kind never shows up.
    plat::devices::DeviceRecord headset;
    // Matches neither the kind nor the id expected; the list size of 1 below proves it was
    // filtered out.
    headset.Id = "other";
    headset.Kind = plat::devices::DeviceInformationKind::DeviceInterface;
    store->Add(headset);
    ASSERT_TRUE(helper->Start());
    loop->RunUntilIdle();
    sim->SetConnected(transport, true);
    loop->RunUntilIdle();
    EXPECT_TRUE(helper->IsRunning());
    ASSERT_EQ(helper->DeviceList().size(), 1U);
    EXPECT_EQ(DeviceWatcherHelper::ConnectedOf(helper->DeviceList()[0].Properties()), true);

    auto stopped = helper->Stop();
    // Stop only requests the stop; its task completes when the loop has run the watcher's answer.
    EXPECT_FALSE(stopped.IsCompleted());
    loop->RunUntilIdle();
    EXPECT_TRUE(stopped.IsCompleted());
    EXPECT_FALSE(helper->IsRunning());
    EXPECT_TRUE(helper->DeviceList().empty());
    // In order: the device appears unconnected, a report without id or flag still lists it, the
    // flag turns true, and the stop leaves an empty list.
    EXPECT_EQ(reports, (std::vector<std::string>{transport + " false 1", "- - 1",
                                                 transport + " true 1", "- - 0"}));
}

TEST_F(DeviceWatcherHelperTest, AStopWaitsForAStopInProgressSoRacingRestartsLeaveItStarted) {
    ASSERT_TRUE(helper->Start());
    loop->RunUntilIdle();
    // Keeps the watcher from finishing its stop, so both restarts are suspended in Stop at the
    // same time.
    store->HoldStops();
    // Two restarts close together, as a link change and a connection attempt make them.
    std::vector<bool> started;
    // The coroutines reach their captures through this lambda object, so it has to stay a named
    // local that outlives both restarts.
    const auto restart = [this, &started]() -> plat::Task<void> {
        co_await helper->Stop();
        started.push_back(helper->Start());
    };
    auto first = restart();
    auto second = restart();
    loop->RunUntilIdle();
    EXPECT_TRUE(started.empty()) << "a restart went on before the watcher had stopped";
    store->ReleaseStops();
    loop->RunUntilIdle();
    ASSERT_TRUE(first.IsCompleted());
    ASSERT_TRUE(second.IsCompleted());
    // Get rethrows a failure from inside the restart, which IsCompleted alone would hide.
    first.Get();
    second.Get();
    // The second start finds the first one's watcher running and answers false.
    EXPECT_EQ(started, (std::vector<bool>{true, false}));
    EXPECT_TRUE(helper->IsRunning());
    EXPECT_EQ(reports.back(), "- - 1") << "the device was not reported again";
}

TEST_F(DeviceWatcherHelperTest, StopOnAWatcherNeverStartedCompletesAtOnce) {
    // No loop run is needed here, as there is no watcher whose stop would have to be awaited.
    EXPECT_TRUE(helper->Stop().IsCompleted());
    EXPECT_FALSE(DeviceWatcherHelper::IsWatcherStarted(nullptr));
}

}  // namespace
}  // namespace DadAV
