#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "BleClient/BleHealthMonitor.h"
#include "BleClient/BlePairingState.h"
#include "BleWebTestSupport.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleConnectionManagerWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/ConnectionPolicy.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/bluetooth/BluetoothTypes.h"

namespace LinkdeckBtPwa::WebObjects::Ble {
namespace {

using Brindlewave::Bluetooth::BleClient::BleConnectionState;
using Brindlewave::Bluetooth::BleClient::IBleConnectionManager;
using Brindlewave::Bluetooth::BleClient::IBleHealthMonitor;
using Brindlewave::Bluetooth::BleClient::IBlePairingState;
using common::ProfileConnState;

class BleConnectionWrapperTest : public Testing::BleWebFixture {
protected:
    BleConnectionWrapperTest() {
        wrapper->Init(factory);
        (void)wrapper->BleConnectionStateChanged().Add([this](std::int32_t s) {
            events.push_back("raw " + std::to_string(s));
        });
        (void)wrapper->ConnectionStateChanged().Add([this](ProfileConnState s) {
            events.push_back("contract " + std::to_string(static_cast<int>(s)));
        });
    }
    ~BleConnectionWrapperTest() override {
        (void)Finish(wrapper->Disconnect());
        wrapper->Dispose();
        loop->RunUntilIdle();
    }

    std::shared_ptr<BleConnectionManagerWrapper> wrapper = BleConnectionManagerWrapper::Create();
    std::vector<std::string> events;
};

TEST_F(BleConnectionWrapperTest, EachUpdateRaisesTheRawStateAndThenTheSettledContractState) {
    struct Case {
        BleConnectionState state;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {BleConnectionState::SEARCHING_DEVICE, {"raw 0"}},
        {BleConnectionState::CONNECTING, {"raw 1"}},
        {BleConnectionState::CONNECTED, {"raw 2", "contract 1"}},
        {BleConnectionState::DISCONNECTED, {"raw 3", "contract 0"}},
        {BleConnectionState::TERMINATED, {"raw 4", "contract 0"}},
    };
    auto manager = Row<IBleConnectionManager>();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        for (const bool open : {true, false}) {
            events.clear();
            wrapper->SetIsInvocable(open);
            manager->ConnectionStateUpdated().Raise(c.state, "peripheral");
            loop->RunUntilIdle();
            wrapper->SetIsInvocable(true);
            loop->RunUntilIdle();
            EXPECT_EQ(events, open ? c.expected : std::vector<std::string>{});
        }
    }
    EXPECT_GE(Count("intermediate state 1, ignoring"), 1U);
}

TEST_F(BleConnectionWrapperTest, AConnectWhileTheLoopRunsAnswersZero) {
    PairPhone();
    EXPECT_EQ(Finish(wrapper->Connect(LeId())), 0);
    const auto refusedBefore = Count("ex=");
    EXPECT_EQ(Finish(wrapper->Connect(LeId())), 0);
    EXPECT_EQ(Count("ex="), refusedBefore + 1);
}

TEST_F(BleConnectionWrapperTest, AStuckStackRefusesTheConnectWithItsErrorValue) {
    // This host's monitor remembers only a stack that is down.
    Row<IBleHealthMonitor>()->SetWindowsRpcDown();
    EXPECT_EQ(Finish(wrapper->Connect(LeId())), 13);
    EXPECT_EQ(Finish(wrapper->connectByName(std::string("Pixel LE"))), 13);
}

TEST_F(BleConnectionWrapperTest, SetOsResetsThePairingStateWhateverTheFlag) {
    auto pairing = Row<IBlePairingState>();
    for (const bool isIos : {true, false}) {
        pairing->SetIsPcPaired(true);
        pairing->SetWasPhoneUnpaired(true);
        EXPECT_EQ(Finish(wrapper->SetOs(isIos)), 0);
        EXPECT_FALSE(pairing->IsPcPaired());
        EXPECT_FALSE(pairing->WasPhoneUnpaired());
    }
}

TEST_F(BleConnectionWrapperTest, ReleasingAnObjectWithUpdatesInFlightRunsNothingIntoIt) {
    auto released = BleConnectionManagerWrapper::Create();
    released->Init(factory);
    int raised = 0;
    (void)released->BleConnectionStateChanged().Add([&](std::int32_t) { ++raised; });
    auto manager = Row<IBleConnectionManager>();
    manager->ConnectionStateUpdated().Raise(BleConnectionState::CONNECTED, "p");
    released.reset();
    loop->RunUntilIdle();
    manager->ConnectionStateUpdated().Raise(BleConnectionState::TERMINATED, "p");
    loop->RunUntilIdle();
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"raw 2", "contract 1", "raw 4", "contract 0"}));
}

class BleInfoProviderTest : public Testing::BleWebFixture {};

TEST_F(BleInfoProviderTest, TheQueriesFollowTheLeClientsState) {
    auto provider = BleInfoProvider::Create();
    provider->Init(factory);
    auto pairing = Row<IBlePairingState>();
    auto health = Row<IBleHealthMonitor>();
    EXPECT_FALSE(provider->IsPcPaired());
    EXPECT_FALSE(provider->IsPairedFromPcOnly());
    EXPECT_FALSE(provider->IsPcBleRpcDown());
    pairing->SetIsPcPaired(true);
    pairing->SetWasPhoneUnpaired(true);
    health->SetWindowsRpcHang();
    health->SetWindowsRpcDown();
    EXPECT_TRUE(provider->IsPcPaired());
    EXPECT_TRUE(provider->IsPairedFromPcOnly());
    EXPECT_TRUE(provider->WasPhoneUnpaired());
    EXPECT_TRUE(provider->IsPcBleRpcDown());
    EXPECT_EQ(provider->IsPcBleStuck(), health->IsWindowsRpcHang());
    EXPECT_EQ(provider->WasPcUnpairedSinceBoot(), health->WasPcUnpairedSinceBoot());
    EXPECT_EQ(provider->IsWindowsDisconnectionBug(), health->IsWindowsDisconnectionBug());
    provider->Dispose();
}

TEST_F(BleInfoProviderTest, AQueryBeforeInitThrowsNullReference) {
    auto provider = BleInfoProvider::Create();
    EXPECT_THROW((void)provider->IsPcPaired(), plat::NullReferenceException);
    EXPECT_THROW((void)provider->IsPcBleStuck(), plat::NullReferenceException);
}

TEST_F(BleInfoProviderTest, APairingChangeRaisesOneEventUntilDispose) {
    auto provider = BleInfoProvider::Create();
    provider->Init(factory);
    int raised = 0;
    (void)provider->PairingStateChanged().Add([&] { ++raised; });
    auto pairing = Row<IBlePairingState>();
    pairing->SetIsPcPaired(true);
    loop->RunUntilIdle();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(provider->IsPcPaired());
    provider->Dispose();
    pairing->SetIsPcPaired(false);
    loop->RunUntilIdle();
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(provider->IsPcPaired());

    auto released = BleInfoProvider::Create();
    released->Init(factory);
    pairing->SetIsPcPaired(true);
    released.reset();
    loop->RunUntilIdle();
}

class ConnectionPolicyTest : public Testing::BleWebFixture {
protected:
    ConnectionPolicyTest() {
        classic->Init(factory, false);
        le->Init(factory, true);
    }
    ~ConnectionPolicyTest() override {
        classic->stop();
        le->stop();
        // The detectors end on the Bluetooth thread once the platform's last answers landed.
        Settle();
    }
    std::shared_ptr<ConnectionPolicy> classic = ConnectionPolicy::Create();
    std::shared_ptr<ConnectionPolicy> le = ConnectionPolicy::Create();
};

TEST_F(ConnectionPolicyTest, StartStopAndTheTwoInstancesStayIndependent) {
    EXPECT_FALSE(classic->canConnect());
    EXPECT_EQ(Finish(le->start(ClassicId(), LeId())), 0);
    EXPECT_EQ(Count("before starting safe to connect detector, id: "), 1U);
    EXPECT_EQ(Count("after starting safe to connect detector id: "), 1U);
    EXPECT_EQ(Finish(le->start(ClassicId(), LeId())), 0);
    EXPECT_EQ(Count("already started"), 1U);
    const auto stopsBefore = Count("stop()");
    classic->stop();
    EXPECT_EQ(Count("releasing"), 0U);
    le->stop();
    le->stop();
    // Three entries, and the one "releasing" line, which names its member too.
    EXPECT_EQ(Count("stop()"), stopsBefore + 4);
    EXPECT_EQ(Count("releasing"), 1U);
    EXPECT_FALSE(le->canConnect());
}

TEST_F(ConnectionPolicyTest, AFailingDetectorStartRejectsAndKeepsTheDetector) {
    // The LE side needs the classic device; the factory refuses an id that is not one.
    EXPECT_THROW((void)Finish(le->start("BluetoothLE#unknown", LeId())), plat::ArgumentException);
    EXPECT_EQ(Finish(le->start(ClassicId(), LeId())), 0);
    EXPECT_EQ(Count("already started"), 1U);
    le->stop();
    EXPECT_EQ(Count("releasing"), 1U);
}

TEST_F(ConnectionPolicyTest, ADetectorChangeRaisesPolicyChangedOnTheUiThread) {
    // A UI thread of its own, so the raise is seen to hop there from the Bluetooth thread.
    const auto ui = plat::EventLoop::Start("ui");
    LinkdeckPwa::Testing::ScopedMainDispatcher onUi{*ui};
    std::atomic<int> raised{0};
    std::atomic<int> raisedOffUi{0};
    const auto token = classic->PolicyChanged().Add([&] {
        if (!ui->HasThreadAccess()) {
            ++raisedOffUi;
        }
        ++raised;
    });
    PairPhone();
    // Classic up at start: the detector's first pass changes its answer to yes.
    ASSERT_TRUE(phone->ConnectLink(plat::bluetooth::BluetoothTransport::Classic));
    loop->RunUntilIdle();
    EXPECT_EQ(Finish(classic->start(ClassicId(), LeId())), 0);
    WaitUntil([&] { return raised.load() > 0; });
    EXPECT_TRUE(classic->canConnect());
    EXPECT_EQ(raisedOffUi.load(), 0);
    classic->stop();
    // The phone's answers to the detector's last queries come after simulated delays.
    const auto idle = sim->WhenIdle();
    EXPECT_TRUE(Brindlewave::Bluetooth::Pairing::Testing::PassTime(
        *loop, *clock, std::chrono::seconds(60), [&] { return idle.IsCompleted(); }));
    (void)ui->ShutdownGracefully().Wait();
    classic->PolicyChanged().Remove(token);
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects::Ble
