#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BtWebTestSupport.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionService.h"
#include "plat/Exception.h"
#include "plat/TaskHooks.h"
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

// A device whose status cannot be read.
class UnreadableDevice final : public Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy {
public:
    ChangedEvent& ConnectionStatusChanged() override { return statusChanged; }
    ChangedEvent& NameChanged() override { return unused; }
    ChangedEvent& SdpRecordsChanged() override { return unused; }
    std::string Name() const override { return "Phone"; }
    std::string DeviceId() const override { return "unreadable"; }
    bool IsPaired() const override { return true; }
    std::vector<plat::bluetooth::Bytes> SdpRecords() const override { return {}; }
    plat::Task<plat::bluetooth::BluetoothConnectionStatus> GetConnectionStatusAsync() override {
        return plat::FromException<plat::bluetooth::BluetoothConnectionStatus>(
            std::make_exception_ptr(plat::IOException("the radio went away")));
    }
    plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override {
        return plat::FromResult(plat::bluetooth::DeviceAccessStatus{});
    }
    plat::Task<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode) override {
        return plat::FromResult(
            std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>());
    }
    plat::Task<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesForIdAsync(plat::bluetooth::RfcommServiceId,
                                plat::bluetooth::BluetoothCacheMode mode) override {
        return GetRfcommServicesAsync(mode);
    }
    void Dispose() override { ++disposals; }

    ChangedEvent statusChanged, unused;
    int disposals = 0;
};

class UnreadableFactory final : public Brindlewave::Bluetooth::IBtDeviceFactory {
public:
    explicit UnreadableFactory(std::shared_ptr<UnreadableDevice> device) : _device(std::move(device)) {}
    plat::Task<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy>> FromIdAsync(
        std::string) override {
        return plat::FromResult(
            std::static_pointer_cast<Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy>(_device));
    }
    plat::Task<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy>>
    FromBluetoothAddressAsync(std::uint64_t) override {
        return FromIdAsync("");
    }

private:
    std::shared_ptr<UnreadableDevice> _device;
};

class OneServiceFactory final : public Brindlewave::Factory::IClassFactory {
public:
    explicit OneServiceFactory(std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> devices)
        : _devices(std::move(devices)) {}

protected:
    std::any ResolveService(const plat::ioc::ServiceId&, std::optional<std::string_view>,
                            const plat::ioc::Arguments&) override {
        return _devices;
    }
    std::vector<std::any> ResolveAllServices(const plat::ioc::ServiceId&) override { return {}; }
    void ReleaseInstance(const void*) override {}

private:
    std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> _devices;
};

TEST(BtConnectionServiceStatusTest, AFailingStatusQueryRaisesNothingAndReachesNoUnhandledHook) {
    int unhandled = 0;
    plat::ScopedUnhandledExceptionHook hook([&](std::exception_ptr) { ++unhandled; });
    Brindlewave::Testing::ScopedRecordingLogger log;
    auto device = std::make_shared<UnreadableDevice>();
    auto service = BtConnectionService::Create();
    service->Init(std::make_shared<OneServiceFactory>(std::make_shared<UnreadableFactory>(device)));
    States states;
    (void)service->ConnectionStateChanged().Add([&](ProfileConnState s) { states.push_back(s); });
    EXPECT_EQ(service->Connect("unreadable").Get(), 0);
    device->statusChanged.Raise(device);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(unhandled, 0);
    EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "the radio went away"), 2U);
    EXPECT_EQ(service->Disconnect().Get(), 0);
    EXPECT_EQ(states, States{ProfileConnState::Disconnected});
    EXPECT_EQ(device->disposals, 1);
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects
