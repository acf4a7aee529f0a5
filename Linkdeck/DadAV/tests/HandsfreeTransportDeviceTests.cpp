/*
 * Tests the transport device on a simulated platform and an in-memory device store: open, access
 * request, app registration, connection, removal, stop and restart. A watcher on the store reports
 * the device, and these reports drive the later steps as loop work, so state is read after the
 * loop has run. The fixture keeps errors and connection changes in one list, which lets a test
 * check their order and that nothing else was raised.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "DadAV/HandsfreeTransportDevice.h"
#include "DadAV/Testing/HfTestSupport.h"
#include "DadAV/HfThreading.h"
#include "plat/ManualLoop.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

namespace DadAV {
namespace {

using Brindlewave::Bluetooth::Threading::ScopedBtDispatcher;
using plat::phoneline::sim::SimPhoneLineOperation;

class HandsfreeTransportDeviceTest : public ::testing::Test {
protected:
    Testing::InlineHfThreading inlineThreading;
    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<plat::ManualLoop> loop = plat::ManualLoop::Create();
    std::shared_ptr<plat::devices::InMemoryDeviceStore> store =
        plat::devices::InMemoryDeviceStore::Create(loop);
    std::shared_ptr<plat::phoneline::sim::SimPhoneLinePlatform> sim =
        plat::phoneline::sim::SimPhoneLinePlatform::Create({loop, store, nullptr});
    std::string transport = sim->AddTransportDevice(plat::Guid::NewGuid());
    std::shared_ptr<HandsfreeTransportDevice> device = HandsfreeTransportDevice::Create(sim, store);
    std::vector<std::string> events;

    HandsfreeTransportDeviceTest() {
        (void)device->Error().Add([this](PhoneConnectionState state) {
            events.push_back("error " + std::string(ToString(state)));
        });
        (void)device->ConnectedChanged().Add([this] {
            // The event carries no value, so the state is read while it is being raised; Connected
            // must be up to date by then.
            events.push_back(device->Connected() ? "connected" : "disconnected");
        });
    }

    // Takes a task that has already been started, runs the loop until nothing is left and returns
    // the result. The check is an EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    bool Run(const plat::Task<bool>& task) {
        loop->RunUntilIdle();
        EXPECT_TRUE(task.IsCompleted());
        return task.Get();
    }

    // Compares whole entries, so the transport id has to be part of the text.
    [[nodiscard]] long Count(const std::string& entry) const {
        const auto journal = sim->Journal();
        return std::count(journal.begin(), journal.end(), entry);
    }

    [[nodiscard]] bool Logged(const std::string& part) const {
        const auto lines = log->Lines();
        return std::any_of(lines.begin(), lines.end(), [&part](const auto& line) {
            return line.line.find(part) != std::string::npos ||
                   line.pii.find(part) != std::string::npos;
        });
    }
};

TEST_F(HandsfreeTransportDeviceTest, AConnectedDeviceIsOpenedAllowedRegisteredAndConnected) {
    sim->SetConnected(transport, true);
    ASSERT_TRUE(Run(device->Start(transport)));
    EXPECT_TRUE(device->Registered());
    EXPECT_TRUE(device->Connected());
    EXPECT_EQ(events, std::vector<std::string>{"connected"});
    EXPECT_EQ(Count("RequestAccess " + transport), 1);
    EXPECT_EQ(Count("RegisterApp " + transport), 1);
    // Connecting again while connected succeeds.
    EXPECT_TRUE(Run(device->ConnectAsync()));
}

TEST_F(HandsfreeTransportDeviceTest, ARemovedDeviceIsUnregisteredAndReset) {
    sim->SetConnected(transport, true);
    ASSERT_TRUE(Run(device->Start(transport)));
    // Taking the device out of the store makes the watcher report its removal; neither Stop nor
    // any other call on the device is involved.
    ASSERT_TRUE(store->Remove(transport));
    loop->RunUntilIdle();
    EXPECT_FALSE(device->Registered());
    EXPECT_FALSE(device->Connected());
    EXPECT_EQ(events, (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_EQ(Count("UnregisterApp " + transport), 1);
    // The opened device was let go with the removal, so there is nothing left to connect.
    EXPECT_FALSE(Run(device->ConnectAsync()));
}

TEST_F(HandsfreeTransportDeviceTest, RefusedAccessIsReportedAndTheRestartRegistersWithoutAsking) {
    sim->SetAccessStatus(plat::bluetooth::DeviceAccessStatus::DeniedByUser);
    // True although access is refused: the result tells that the start went through, while the
    // refusal arrives as an error event.
    ASSERT_TRUE(Run(device->Start(transport)));
    EXPECT_EQ(events, std::vector<std::string>{"error LINE_ACCESS_DENIED"});
    EXPECT_FALSE(device->Registered());
    EXPECT_TRUE(Logged("PhoneLineTransportDevice.RequestAccessAsync failed. status = "
                       "DeniedByUser.Unable to access phone line transport device"));

    sim->SetAccessStatus(plat::bluetooth::DeviceAccessStatus::Allowed);
    ASSERT_TRUE(Run(device->Restart()));
    EXPECT_TRUE(device->Registered());
    // Still the one request from the first start: the restart goes straight to registration.
    EXPECT_EQ(Count("RequestAccess " + transport), 1);
}

TEST_F(HandsfreeTransportDeviceTest, AFailedOpenHoldsNothingAndTheNextReportOpens) {
    // The open fails, yet Start returns true, since the watcher runs and a later report can try
    // again.
    sim->SetFromIdFails(true);
    ASSERT_TRUE(Run(device->Start(transport)));
    EXPECT_EQ(events, std::vector<std::string>{"error BWV_DRIVERS"});
    EXPECT_FALSE(Run(device->ConnectAsync()));

    sim->SetFromIdFails(false);
    // The change of connection makes the watcher report the device once more, and this report
    // repeats the open without a new Start.
    sim->SetConnected(transport, true);
    loop->RunUntilIdle();
    EXPECT_TRUE(device->Registered());
    EXPECT_TRUE(device->Connected());
}

TEST_F(HandsfreeTransportDeviceTest, StopWithResetForgetsTheDevice) {
    sim->SetConnected(transport, true);
    ASSERT_TRUE(Run(device->Start(transport)));
    // With true, Stop also forgets the device id, so the Restart below has nothing to start from
    // and returns false.
    const auto stopped = device->Stop(true);
    loop->RunUntilIdle();
    ASSERT_TRUE(stopped.IsCompleted());
    EXPECT_FALSE(device->Connected());
    EXPECT_FALSE(device->DeviceId().has_value());
    EXPECT_FALSE(Run(device->Restart()));
    EXPECT_TRUE(Logged("No device id"));
}

TEST_F(HandsfreeTransportDeviceTest, TwoRacingRestartsLeaveAStartedWatcher) {
    ASSERT_TRUE(Run(device->Start(transport)));
    // Keeps watcher stops from completing, so the second restart begins while the first still
    // waits for its stop.
    store->HoldStops();
    const auto first = device->Restart();
    const auto second = device->Restart();
    loop->RunUntilIdle();
    store->ReleaseStops();
    loop->RunUntilIdle();
    ASSERT_TRUE(first.IsCompleted());
    ASSERT_TRUE(second.IsCompleted());
    // The first restart gets the watcher going again; the second then fails to start it and
    // reports false.
    EXPECT_TRUE(first.Get());
    EXPECT_FALSE(second.Get());
    EXPECT_TRUE(Logged("Failed to start device watcher"));
    // The results alone do not prove that the watcher survived, so a new connection has to come
    // through it.
    sim->SetConnected(transport, true);
    loop->RunUntilIdle();
    EXPECT_TRUE(device->Connected()) << "the watcher no longer reports the device";
}

}  // namespace
}  // namespace DadAV
