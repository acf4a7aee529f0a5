#include <gtest/gtest.h>

#include "BleComposition.h"
#include "BleFixture.h"

namespace Brindlewave::Bluetooth::BleClient {
namespace {

using plat::bluetooth::BluetoothConnectionStatus;
using plat::bluetooth::DeviceAccessStatus;

// A peripheral whose link status and events the test sets; no GATT services.
class FakePeripheral final : public Proxies::IBluetoothLEDeviceProxy,
                             public std::enable_shared_from_this<FakePeripheral> {
public:
    explicit FakePeripheral(std::string id) : _id(std::move(id)) {}
    BluetoothConnectionStatus status = BluetoothConnectionStatus::Disconnected;

    void Raise(const std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>& sender) {
        _statusChanged.Raise(sender);
    }
    ChangedEvent& ConnectionStatusChanged() override { return _statusChanged; }
    ChangedEvent& GattServicesChanged() override { return _servicesChanged; }
    std::string Name() const override { return "Fake"; }
    std::string DeviceId() const override { return _id; }
    BluetoothConnectionStatus ConnectionStatus() const override { return status; }
    bool IsPaired() const override { return false; }
    plat::Task<std::shared_ptr<Proxies::IGattDeviceServicesResultProxy>> GetGattServicesAsync(
        plat::bluetooth::BluetoothCacheMode) override {
        co_return nullptr;
    }
    plat::Task<std::shared_ptr<Proxies::IGattDeviceServicesResultProxy>>
    GetGattServicesForUuidAsync(plat::Guid, plat::bluetooth::BluetoothCacheMode) override {
        co_return nullptr;
    }
    plat::Task<DeviceAccessStatus> RequestAccessAsync() override {
        co_return DeviceAccessStatus::Allowed;
    }
    void Dispose() override {}

private:
    std::string _id;
    ChangedEvent _statusChanged;
    ChangedEvent _servicesChanged;
};

class NeverUnpaired final : public IBlePairingValidator {
public:
    plat::Task<bool> WasBleUnpaired() override { co_return false; }
};

class FailingValidator final : public IBlePairingValidator {
public:
    plat::Task<bool> WasBleUnpaired() override {
        throw plat::InvalidOperationException("validator broke");
        co_return false;
    }
};

class NoSession final : public IGattSessionFactory {
public:
    plat::Task<std::shared_ptr<Proxies::IGattSessionProxy>> FromDeviceId(std::string) override {
        co_return nullptr;
    }
};

class CentralTest : public Testing::BleFixture {
protected:
    CentralTest() {
        central = BleCentral::Make(peripheral, std::make_shared<NeverUnpaired>(),
                                   composition.Resolve<Gatt::IGattServiceContainer>(),
                                   composition.Resolve<Factory::IClassFactory>(),
                                   composition.Resolve<IGattSessionFactory>());
        central->ConnectionStatusChanged().Add(
            [this](BluetoothConnectionStatus status) { statuses.push_back(status); });
    }
    ~CentralTest() override {
        central->Dispose();
        loop->RunUntilIdle();
    }

    Testing::ScopedBleComposition composition;
    std::shared_ptr<FakePeripheral> peripheral = std::make_shared<FakePeripheral>(LeId());
    std::shared_ptr<BleCentral> central;
    std::vector<BluetoothConnectionStatus> statuses;
};

TEST_F(CentralTest, EventsOfAnotherDeviceAreIgnored) {
    const auto other = std::make_shared<FakePeripheral>("another");
    other->status = BluetoothConnectionStatus::Connected;
    peripheral->Raise(other);
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("Wrong peripheral, ignoring"), 1U);
    EXPECT_TRUE(statuses.empty());
    peripheral->status = BluetoothConnectionStatus::Connected;
    peripheral->Raise(peripheral);
    loop->RunUntilIdle();
    EXPECT_EQ(statuses,
              std::vector<BluetoothConnectionStatus>{BluetoothConnectionStatus::Connected});
}

TEST_F(CentralTest, AFailingHandlerIsLoggedAndGoesNoFurther) {
    const auto own = BleCentral::Make(peripheral, std::make_shared<FailingValidator>(),
                                      composition.Resolve<Gatt::IGattServiceContainer>(),
                                      composition.Resolve<Factory::IClassFactory>(),
                                      composition.Resolve<IGattSessionFactory>());
    peripheral->Raise(peripheral);
    loop->RunUntilIdle();
    EXPECT_GE(LoggedAt(UiCommon::level_enum::err, "validator broke"), 1U);
    own->Dispose();
}

TEST_F(CentralTest, ADisconnectionThatIsAlreadyOverKeepsTheWaitGoing) {
    auto waiting = central->WaitForDisconnection(plat::CancellationToken::None());
    // The link comes back between the drop's handling and the wait's check.
    bool reconnect = true;
    central->ConnectionStatusChanged().Add([&](BluetoothConnectionStatus status) {
        if (status == BluetoothConnectionStatus::Disconnected && reconnect) {
            peripheral->status = BluetoothConnectionStatus::Connected;
        }
    });
    peripheral->status = BluetoothConnectionStatus::Disconnected;
    peripheral->Raise(peripheral);
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("Disconnected task set but already reconnected, ignoring"), 1U);
    EXPECT_FALSE(waiting.IsCompleted());
    central->RefreshPeripheralServices();
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("finished update services."), 1U);
    EXPECT_FALSE(waiting.IsCompleted());
    reconnect = false;
    peripheral->status = BluetoothConnectionStatus::Disconnected;
    peripheral->Raise(peripheral);
    Drain(waiting);
    EXPECT_EQ(Logged("Disconnected task set"), 2U);  // the ignoring line shares the prefix
}

TEST_F(CentralTest, ASessionThatCannotOpenFailsTheConnectAndReleasesTheScanner) {
    const auto own = BleCentral::Make(peripheral, std::make_shared<NeverUnpaired>(),
                                      composition.Resolve<Gatt::IGattServiceContainer>(),
                                      composition.Resolve<Factory::IClassFactory>(),
                                      std::make_shared<NoSession>());
    auto connecting = own->Connect(plat::CancellationToken::None());
    loop->RunUntilIdle();
    ASSERT_TRUE(connecting.IsFaulted());
    try {
        connecting.Get();
    } catch (const BleException& e) {
        EXPECT_EQ(e.Error(), BleError::FailedToInitSession);
    }
    EXPECT_EQ(Logged("Failed to get session"), 1U);
    EXPECT_EQ(Logged("passive=true"), 1U);
    EXPECT_EQ(Logged("Dispose()"), 1U);  // the scanner, released through the container
    own->Dispose();
    own->Dispose();
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient
