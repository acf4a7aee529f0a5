#include <gtest/gtest.h>

#include <thread>

#include "BleClient/BleDeviceProviders.h"
#include "BleClient/SafeToConnectBleDetector.h"
#include "BleClient/SafeToConnectBtDetector.h"
#include "BleComposition.h"
#include "BleFixture.h"

namespace Brindlewave::Bluetooth::BleClient {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::sim::SimOperation;

class DetectorTest : public Testing::BleFixture {
protected:
    DetectorTest() { PairPhone(); }
    ~DetectorTest() override {
        for (const auto& detector : toDispose) {
            detector->Dispose();
        }
        loop->RunUntilIdle();
    }
    template <typename Detector>
    std::shared_ptr<Detector> Track(std::shared_ptr<Detector> detector) {
        detector->StateChanged().Add([this] { ++stateChanges; });
        toDispose.push_back(detector);
        return detector;
    }
    std::shared_ptr<SafeToConnectBtDetector> MakeBt() {
        return Track(std::make_shared<SafeToConnectBtDetector>(
            std::make_shared<BleDeviceProvider>(std::make_shared<BleDeviceFactory>(), infos),
            btDevices, infos));
    }
    std::shared_ptr<SafeToConnectBleDetector> MakeLe() {
        return Track(std::make_shared<SafeToConnectBleDetector>(btDevices));
    }
    // The classic status is read on the thread pool and comes back through the loop: drain
    // until `done` holds, with a generous deadline.
    template <typename F>
    void Settle(F done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        loop->RunUntilIdle();
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "never settled";
            std::this_thread::yield();
            loop->RunUntilIdle();
        }
    }
    [[nodiscard]] auto Seen(const std::string& text, std::size_t times = 1) {
        return [this, text, times] { return Logged(text) >= times; };
    }
    void Start(ISafeToConnectDetector& detector) { Drain(detector.Start(ClassicId(), leInfo)); }

    // Made once: g++ 12 at -O2 reports an optional text built from nullopt in a temporary as
    // maybe uninitialized.
    const BleDeviceInfo leInfo{std::nullopt, LeId()};
    std::shared_ptr<BtDeviceFactory> btDevices = std::make_shared<BtDeviceFactory>();
    std::shared_ptr<BleDeviceInfoProvider> infos = std::make_shared<BleDeviceInfoProvider>();
    std::vector<std::shared_ptr<ISafeToConnectDetector>> toDispose;
    int stateChanges = 0;
};

TEST_F(DetectorTest, ClassicConnectedAtStartAllowsClassicAndOpensThePairedLeDevice) {
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    loop->RunUntilIdle();
    const auto detector = MakeBt();
    Start(*detector);
    Settle(Seen("waiting up to 2147483647 ms"));
    EXPECT_TRUE(detector->CanConnect());
    EXPECT_EQ(stateChanges, 1);
    EXPECT_EQ(Logged("can connect, BT already connected"), 1U);
    // With an LE device held, only status events wake the loop.
    Advance(60s);
    EXPECT_EQ(Logged("No BLE device, manually polling"), 0U);
    // A second start returns at once, silently.
    Start(*detector);
    EXPECT_EQ(Logged("BT device created"), 1U);
}

TEST_F(DetectorTest, ClassicDownWithLeUpHoldsOffAndReleasesTheLeDevice) {
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    loop->RunUntilIdle();
    const auto detector = MakeBt();
    Start(*detector);
    Settle(Seen("waiting up to 2147483647 ms"));
    phone->DropLink(BluetoothTransport::Classic);
    Settle(Seen("waiting up to 5000 ms"));
    EXPECT_FALSE(detector->CanConnect());
    EXPECT_EQ(stateChanges, 2);
    EXPECT_EQ(Logged("Holding off BT until BLE is disconnected"), 1U);
    EXPECT_EQ(Logged("Disposing BLE device to allow BLE to disconnect"), 1U);
    // The next passes ask the platform, which still lists the LE link as connected.
    Advance(5s);
    Settle(Seen("waiting up to 5000 ms", 2));
    EXPECT_EQ(Logged("device connected using query=True"), 2U);
    EXPECT_FALSE(detector->CanConnect());
}

TEST_F(DetectorTest, WithoutAnLeDeviceItPollsEveryFiveSecondsAndOneWakeUpServesManyEvents) {
    const auto detector = MakeBt();
    Start(*detector);
    Settle(Seen("waiting up to 5000 ms"));
    EXPECT_TRUE(detector->CanConnect());
    Advance(4900ms);
    EXPECT_EQ(Logged("bt device valid="), 1U);
    Advance(100ms);
    Settle(Seen("waiting up to 5000 ms", 2));
    EXPECT_EQ(Logged("No BLE device, manually polling"), 1U);
    Advance(5s);
    Settle(Seen("waiting up to 5000 ms", 3));
    EXPECT_EQ(Logged("No BLE device, manually polling"), 2U);
    // Two events before the loop resumes make one wake-up.
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    phone->DropLink(BluetoothTransport::Classic);
    Settle(Seen("waiting up to 5000 ms", 4));
    EXPECT_EQ(Logged("bt device valid="), 4U);
    // Classic coming up opens the paired LE device; then only events wake the loop.
    EXPECT_EQ(Logged("BLE device created"), 0U);
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    Settle(Seen("waiting up to 2147483647 ms"));
    EXPECT_EQ(Logged("BLE device created"), 1U);
}

TEST_F(DetectorTest, DisposeDuringAWaitCleansUp) {
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    loop->RunUntilIdle();
    const auto detector = MakeBt();
    Start(*detector);
    Settle(Seen("waiting up to"));
    detector->Dispose();
    Settle(Seen("Task cancelled"));
    EXPECT_EQ(Logged("Disposing BT device"), 1U);
    EXPECT_EQ(Logged("Disposing BLE device"), 1U);
    EXPECT_TRUE(detector->CanConnect());
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(DetectorTest, TheLeSideFollowsClassic) {
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    loop->RunUntilIdle();
    const auto detector = MakeLe();
    Start(*detector);
    Settle(Seen("can connect=True"));
    EXPECT_TRUE(detector->CanConnect());
    EXPECT_EQ(stateChanges, 1);
    phone->DropLink(BluetoothTransport::Classic);
    Settle(Seen("can connect=False"));
    EXPECT_FALSE(detector->CanConnect());
    EXPECT_EQ(stateChanges, 2);
    Start(*detector);
    EXPECT_EQ(Logged("already started"), 1U);
    detector->Dispose();
    EXPECT_EQ(Logged("Disposing BT device"), 1U);
}

TEST_F(DetectorTest, TheLeSideReleasesADeviceThatArrivesAfterDispose) {
    sim->Delay(SimOperation::BluetoothDeviceFromId, 1s);
    const auto detector = MakeLe();
    const auto start = detector->Start(ClassicId(), leInfo);
    loop->RunUntilIdle();
    detector->Dispose();
    Advance(1s);
    ASSERT_TRUE(start.IsCompleted());
    EXPECT_EQ(Logged("Disposing BT device"), 1U);
    EXPECT_EQ(stateChanges, 0);
}

TEST_F(DetectorTest, TheLeSideFailsWithoutAClassicDeviceAndStaysStarted) {
    const auto detector = MakeLe();
    EXPECT_THROW(Drain(detector->Start("Bluetooth#Bluetooth00:00:00:00:00:01-00:00:00:00:00:02",
                                       BleDeviceInfo(std::nullopt, std::nullopt))),
                 plat::Exception);
    Start(*detector);
    EXPECT_EQ(Logged("already started"), 1U);
}

TEST_F(DetectorTest, TheCompositionMakesANewDetectorPerRequestAndOneNotificationService) {
    Testing::ScopedBleComposition composition;
    const auto first = composition.Resolve<SafeToConnectBtDetector>();
    const auto second = composition.Resolve<SafeToConnectBtDetector>();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    const auto le = composition.Resolve<SafeToConnectBleDetector>();
    ASSERT_NE(le, nullptr);
    Start(*le);
    EXPECT_EQ(composition.Resolve<Gatt::IAncsService>(), composition.Resolve<Gatt::IAncsService>());
    le->Dispose();
    first->Dispose();
    second->Dispose();
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient
