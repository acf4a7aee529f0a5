#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "BleComposition.h"
#include "BleFixture.h"
#include "Common/Os/WindowsVersion.h"
#include "plat/bluetooth/sim/SimAmsServer.h"

namespace Brindlewave::Bluetooth::BleClient {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using State = BleConnectionState;

template <typename F>
void ExpectBleError(BleError expected, F&& run) {
    try {
        run();
        ADD_FAILURE() << "no failure";
    } catch (const BleException& e) {
        EXPECT_EQ(e.Error(), expected) << e.Message();
    }
}

// Counts the sessions asked for and never opens one.
class NoSessions final : public IGattSessionFactory {
public:
    std::atomic<int> calls{0};
    plat::Task<std::shared_ptr<Proxies::IGattSessionProxy>> FromDeviceId(std::string) override {
        ++calls;
        co_return nullptr;
    }
};

// Finds nothing, ever.
class NoPeripherals final : public IBlePeripheralProvider {
public:
    plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>> GetExistingPeripheral(
        BleDeviceInfo, plat::CancellationToken) override {
        co_return nullptr;
    }
    plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>> FindNewPeripheral(
        BleDeviceInfo, plat::CancellationToken) override {
        co_return nullptr;
    }
};

class ConnectionManagerTest : public Testing::BleFixture {
protected:
    ConnectionManagerTest() {
        plat::bluetooth::sim::AddDeviceInformationService(*phone->Gatt(), "iPhone");
    }
    ~ConnectionManagerTest() override {
        if (manager) {
            auto stopping = manager->Disconnect();
            loop->RunUntilIdle();
        }
        loop->RunUntilIdle();
    }

    void Compose(std::shared_ptr<IGattSessionFactory> sessions = nullptr) {
        composition = std::make_unique<Testing::ScopedBleComposition>(std::move(sessions));
        manager = composition->Resolve<IBleConnectionManager>();
        (void)composition->Resolve<Gatt::IDeviceInfoGattService>();
        manager->ConnectionStateUpdated().Add([this](State state, const std::string& id) {
            states.push_back(state);
            ids.push_back(id);
        });
    }
    void ConnectByName() {
        manager->Connect(BleDeviceInfo(std::string("Pixel LE"), std::nullopt));
        loop->RunUntilIdle();
    }
    [[nodiscard]] std::shared_ptr<IBlePairingState> PairingState() const {
        return composition->Resolve<IBlePairingState>();
    }
    // Timers the loop creates after a step fire only in a later step.
    void AdvanceInSteps(std::chrono::milliseconds total) {
        for (auto passed = 0ms; passed < total; passed += 100ms) {
            Advance(100ms);
        }
    }
    void ExpectStates(const std::vector<State>& expected) {
        EXPECT_EQ(states, expected);
        states.clear();
    }

    std::unique_ptr<Testing::ScopedBleComposition> composition;
    std::shared_ptr<IBleConnectionManager> manager;
    std::vector<State> states;
    std::vector<std::string> ids;
};

TEST_F(ConnectionManagerTest, ANameThePcDoesNotKnowIsSearchedForAndConnected) {
    Compose();
    ConnectByName();
    ExpectStates({State::SEARCHING_DEVICE});
    phone->Advertise("Pixel LE", {}, -50);
    loop->RunUntilIdle();
    ExpectStates({State::CONNECTING, State::CONNECTED});
    EXPECT_EQ(ids.back(), LeId());
    EXPECT_GE(Logged("finished update services."), 1U);
    ExpectBleError(BleError::AlreadyConnected, [&] { ConnectByName(); });
    // One manager answers for both of its interfaces.
    EXPECT_EQ(std::dynamic_pointer_cast<IBlePairingValidator>(manager),
              composition->Resolve<IBlePairingValidator>());
    EXPECT_NE(
        std::dynamic_pointer_cast<BleHealthMonitorWin11>(composition->Resolve<IBleHealthMonitor>()),
        nullptr);
}

// The central holds the manager as its pairing validator: a container torn down while the link
// is up must still let both go and close the peripheral.
TEST_F(ConnectionManagerTest, TearingDownTheContainerWhileConnectedLetsTheManagerAndCentralGo) {
    Compose();
    ConnectByName();
    phone->Advertise("Pixel LE", {}, -50);
    loop->RunUntilIdle();
    ExpectStates({State::SEARCHING_DEVICE, State::CONNECTING, State::CONNECTED});
    const std::weak_ptr<IBleConnectionManager> weak = manager;
    manager.reset();
    composition.reset();
    loop->RunUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(Logged("Disposing peripheral"), 1U);
}

TEST_F(ConnectionManagerTest, ADropWhilePairedRetriesTheSameCentralAfterASecondOfChecks) {
    PairPhone();
    Compose();
    ConnectByName();
    ExpectStates({State::CONNECTING, State::CONNECTED});
    EXPECT_TRUE(PairingState()->IsPcPaired());
    phone->DropLink(BluetoothTransport::LowEnergy);
    loop->RunUntilIdle();
    ExpectStates({State::DISCONNECTED});
    const auto checks = Logged("WasBleUnpaired()");
    AdvanceInSteps(900ms);
    EXPECT_TRUE(states.empty());
    AdvanceInSteps(100ms);
    ExpectStates({State::CONNECTING});
    EXPECT_GE(Logged("WasBleUnpaired()") - checks, 10U);
    EXPECT_EQ(Logged("Disposing central"), 0U);
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    loop->RunUntilIdle();
    ExpectStates({State::CONNECTED});

    auto stopping = manager->Disconnect();
    loop->RunUntilIdle();
    ASSERT_TRUE(stopping.IsCompleted());
    ExpectStates({State::DISCONNECTED, State::TERMINATED});
}

TEST_F(ConnectionManagerTest, LosingThePcPairingDuringTheWaitEndsTheLoop) {
    PairPhone();
    Compose();
    ConnectByName();
    ExpectStates({State::CONNECTING, State::CONNECTED});
    phone->DropLink(BluetoothTransport::LowEnergy);
    loop->RunUntilIdle();
    ExpectStates({State::DISCONNECTED});
    Advance(300ms);
    phone->UnpairFromPc(BluetoothTransport::LowEnergy);
    loop->RunUntilIdle();
    Advance(100ms);
    ExpectStates({State::TERMINATED});
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::critical, "Device unpaired from PC!!!!!!"), 1U);
    EXPECT_FALSE(PairingState()->IsPcPaired());
    EXPECT_EQ(Logged("Disposing central"), 1U);
}

TEST_F(ConnectionManagerTest, AnUnknownIdOnlyDeviceEndsAtOnceAndLeavesTheManagerIdle) {
    Compose();
    const std::string unknown = "BluetoothLE#BluetoothLE00:1a:7d:da:71:13-11:22:33:44:55:66";
    manager->Connect(BleDeviceInfo(std::nullopt, unknown));
    loop->RunUntilIdle();
    ExpectStates({State::TERMINATED});
    EXPECT_FALSE(PairingState()->IsPcPaired());
    manager->Connect(BleDeviceInfo(std::nullopt, unknown));
    loop->RunUntilIdle();
    ExpectStates({State::TERMINATED});
    Drain(manager->Disconnect());  // nothing runs: only the pass through the lock
    EXPECT_TRUE(states.empty());
}

TEST_F(ConnectionManagerTest, ALoopThatCouldNotGetTheDeviceAcceptsTheNextConnect) {
    Compose();
    auto pairing = std::make_shared<BlePairingState>();
    auto own = std::make_shared<BleConnectionManager>(
        pairing, std::make_shared<BleHealthMonitorWin11>(),
        composition->Resolve<Factory::IClassFactory>(), std::make_shared<NoPeripherals>(),
        std::make_shared<BleDeviceInfoProvider>());
    std::vector<State> seen;
    own->ConnectionStateUpdated().Add(
        [&](State state, const std::string&) { seen.push_back(state); });
    own->Connect(BleDeviceInfo(std::string("Pixel LE"), std::nullopt));
    loop->RunUntilIdle();
    EXPECT_EQ(seen, (std::vector<State>{State::SEARCHING_DEVICE, State::TERMINATED}));
    EXPECT_EQ(Logged("Could not get device"), 1U);
    own->Connect(BleDeviceInfo(std::string("Pixel LE"), std::nullopt));
    loop->RunUntilIdle();
    EXPECT_EQ(seen.size(), 4U);
    own->Dispose();
}

TEST_F(ConnectionManagerTest, ASessionThatNeverOpensIsRetriedAboutOnceASecond) {
    PairPhone();
    const auto sessions = std::make_shared<NoSessions>();
    Compose(sessions);
    ConnectByName();
    EXPECT_EQ(sessions->calls, 1);
    AdvanceInSteps(10s);
    EXPECT_GE(sessions->calls, 10);
    EXPECT_LE(sessions->calls, 12);
    EXPECT_EQ(Logged("Disposing central"), 0U);
}

TEST_F(ConnectionManagerTest, ServiceChangesAndRefreshesHandTheServicesOverAgain) {
    PairPhone();
    Compose();
    ConnectByName();
    ExpectStates({State::CONNECTING, State::CONNECTED});
    const auto handedOver = Logged("finished update services.");
    phone->Gatt()->ChangeServices();
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("finished update services."), handedOver + 1);
    manager->RefreshPeripheralServices();
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("finished update services."), handedOver + 2);
    EXPECT_TRUE(states.empty());
}

TEST_F(ConnectionManagerTest, AHungOrDownBluetoothServiceRefusesConnect) {
    {
        // Windows 10: the PC losing its pairing marks the stack stuck for good.
        Os::ScopedWindowsVersion win10((10ULL << 48) | (19045ULL << 16));
        PairPhone();
        Compose();
        ConnectByName();
        ExpectStates({State::CONNECTING, State::CONNECTED});
        phone->UnpairFromPc(BluetoothTransport::LowEnergy);
        phone->DropLink(BluetoothTransport::LowEnergy);
        loop->RunUntilIdle();
        AdvanceInSteps(1s);
        EXPECT_EQ(states.back(), State::TERMINATED);
        ExpectBleError(BleError::SystemRpcHang, [&] { ConnectByName(); });
        ExpectBleError(BleError::SystemRpcHang, [&] { ConnectByName(); });
        manager.reset();
        composition.reset();
    }
    Compose();
    composition->Resolve<IBleHealthMonitor>()->SetWindowsRpcDown();
    ExpectBleError(BleError::SystemRpcDown, [&] { ConnectByName(); });
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient
