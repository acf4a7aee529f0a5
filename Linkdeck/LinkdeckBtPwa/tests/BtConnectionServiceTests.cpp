#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BtWebTestSupport.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionService.h"
#include "plat/UnhandledExceptionEventArgs.h"

namespace LinkdeckBtPwa::WebObjects {
namespace {

using common::ProfileConnState;
using plat::bluetooth::BluetoothTransport;
using States = std::vector<ProfileConnState>;

class BtConnectionServiceTest : public Testing::DeviceFixture {
protected:
    BtConnectionServiceTest() {
        service->Init(factory);
        (void)service->ConnectionStateChanged().Add([this](ProfileConnState s) { states.push_back(s); });
    }
    ~BtConnectionServiceTest() override {
        service->Dispose();
        loop->RunUntilIdle();
    }
    // Connects and waits for the dispatch that follows.
    void ConnectPhone() {
        const auto before = Dispatches();
        EXPECT_EQ(Finish(service->Connect(ClassicId())), 0);
        WaitForLogged("status=", before + 1);
    }
    std::size_t Dispatches() const {
        return Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "status=");
    }

    std::shared_ptr<BtConnectionService> service = BtConnectionService::Create();
    States states;
};

TEST_F(BtConnectionServiceTest, ALinkUpAtConnectIsReportedOnceAndASecondConnectAddsNothing) {
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    Settle();
    ConnectPhone();
    EXPECT_EQ(states, States{ProfileConnState::Connected});
    ConnectPhone();
    EXPECT_EQ(states, States{ProfileConnState::Connected});
    EXPECT_EQ(sim->OpenCounts().Devices, 1U);
}

TEST_F(BtConnectionServiceTest, ADropAndReturnAreReportedOnceEach) {
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    Settle();
    ConnectPhone();
    states.clear();
    phone->DropLink(BluetoothTransport::Classic);
    phone->DropLink(BluetoothTransport::Classic);
    WaitUntil([&] { return !states.empty(); });
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    (void)phone->ConnectLink(BluetoothTransport::Classic);
    WaitUntil([&] { return states.size() >= 2; });
    Settle();
    EXPECT_EQ(states, (States{ProfileConnState::Disconnected, ProfileConnState::Connected}));
}

TEST_F(BtConnectionServiceTest, DisconnectAlwaysReportsAndAReconnectReportsAgain) {
    ConnectPhone();
    EXPECT_EQ(states, States{ProfileConnState::Disconnected});
    EXPECT_EQ(Finish(service->Disconnect()), 0);
    Settle();
    EXPECT_EQ(states, (States{ProfileConnState::Disconnected, ProfileConnState::Disconnected}));
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
    ConnectPhone();
    EXPECT_EQ(states.size(), 3U);
    // Link changes after SetOs reach nobody: the device is gone.
    EXPECT_EQ(Finish(service->SetOs(true)), 0);
    const auto dispatches = Dispatches();
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    Settle();
    EXPECT_EQ(Dispatches(), dispatches);
    EXPECT_EQ(states.size(), 3U);
}

TEST_F(BtConnectionServiceTest, AnUnknownDeviceStillCompletesAndReportsDisconnected) {
    EXPECT_EQ(Finish(service->Connect("Bluetooth#Bluetooth00:00:00:00:00:01-00:00:00:00:00:02")), 0);
    Settle();
    EXPECT_EQ(states, States{ProfileConnState::Disconnected});
}

TEST_F(BtConnectionServiceTest, WithTheGateOffNothingIsDeliveredLater) {
    ConnectPhone();
    states.clear();
    service->SetIsInvocable(false);
    const auto dispatches = Dispatches();
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    WaitForLogged("status=", dispatches + 1);
    service->SetIsInvocable(true);
    Settle();
    EXPECT_TRUE(states.empty());
}

TEST_F(BtConnectionServiceTest, ReleasingTheObjectWithEventsInFlightRunsNothingIntoIt) {
    ConnectPhone();
    std::weak_ptr<BtConnectionService> weak = service;
    // The link change is queued for the object, then the object goes.
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    service->Dispose();
    service.reset();
    WaitForLogged("CleanUp()", 1);
    Settle();
    WaitUntil([&] { return weak.expired(); });
    EXPECT_EQ(states, States{ProfileConnState::Disconnected});
    service = BtConnectionService::Create();
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects
