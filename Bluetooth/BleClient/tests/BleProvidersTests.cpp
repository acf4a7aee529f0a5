/*
 * Checks how the LE client finds its peripheral: by matching candidates from a query, by
 * preferring a paired device over a connected one, and by scanning for advertisements. Expected
 * devices are described by name, by id or by both, and that loose match decides which candidate is
 * opened. The device tests run on the simulated phone and the manual clock, so time-outs are
 * reached by advancing it. Devices that a lookup returns are passed through a keeper, which lets
 * the fixture dispose them before the simulation goes away.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "BleComposition.h"
#include "BleFixture.h"

namespace Brindlewave::Bluetooth::BleClient {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::sim::SimOperation;

// Answers queries with a fixed list of candidates.
class FixedCandidates final : public IBleDeviceInfoProvider {
public:
    explicit FixedCandidates(std::vector<BleDeviceInfo> candidates)
        : _candidates(std::move(candidates)) {}
    // The query text is ignored, and each call hands out a copy of the same list in the same
    // order.
    plat::Task<std::optional<std::vector<BleDeviceInfo>>> GetDeviceInfosWithQuery(
        std::string) override {
        co_return _candidates;
    }
    plat::Task<bool> IsPaired(std::string) override { co_return false; }

private:
    std::vector<BleDeviceInfo> _candidates;
};

// Equality means that one present field agrees, so a name match is enough even when only one side
// has an id. Names are compared with case, and two missing fields do not count as a match. An
// entirely empty value is therefore unequal even to another empty one.
TEST(BleDeviceInfoTest, ValuesMatchByNameOrByIdAndNeverWhenEmpty) {
    const BleDeviceInfo byName(std::string("Phone"), std::nullopt);
    EXPECT_EQ(byName, BleDeviceInfo(std::string("Phone"), std::string("id-1")));
    EXPECT_EQ(BleDeviceInfo(std::nullopt, std::string("id-1")),
              BleDeviceInfo(std::string("Other"), std::string("id-1")));
    EXPECT_FALSE(byName == BleDeviceInfo(std::string("phone"), std::nullopt));
    EXPECT_FALSE(BleDeviceInfo(std::string("A"), std::nullopt) ==
                 BleDeviceInfo(std::string("B"), std::nullopt));
    EXPECT_FALSE(BleDeviceInfo(std::nullopt, std::nullopt) ==
                 BleDeviceInfo(std::nullopt, std::nullopt));
    EXPECT_EQ(BleDeviceInfo(std::string("P"), std::string("i")).ToString(), "Name=P, DeviceId=i");
    // A missing field prints as empty text, with its label kept.
    EXPECT_EQ(byName.ToString(), "Name=Phone, DeviceId=");
}

// Five calls raise one event. The first false equals the initial state, the second true is no
// change, the phone's flag is not reported through this event, and the reset goes back to unpaired
// without a word.
TEST(BlePairingStateTest, RaisesOnlyOnChangeAndResetsSilently) {
    BlePairingState state;
    std::vector<bool> raised;
    state.DevicePairingChanged().Add([&](bool paired) { raised.push_back(paired); });
    state.SetIsPcPaired(false);
    state.SetIsPcPaired(true);
    state.SetIsPcPaired(true);
    state.SetWasPhoneUnpaired(true);
    // Holds because the PC is paired while the phone is marked as unpaired.
    EXPECT_TRUE(state.IsPairedFromPcOnly());
    state.Reset();
    EXPECT_FALSE(state.IsPcPaired());
    EXPECT_FALSE(state.WasPhoneUnpaired());
    EXPECT_EQ(raised, std::vector<bool>{true});
}

class ProvidersTest : public Testing::BleFixture {
protected:
    ProvidersTest() {
        composition = std::make_unique<Testing::ScopedBleComposition>();
        provider = composition->Resolve<IBlePeripheralProvider>();
    }
    // Runs before the base fixture is torn down, so the devices are released while the loop and
    // the simulated phone still exist.
    ~ProvidersTest() override {
        for (const auto& device : opened) {
            device->Dispose();
        }
        // Lets work queued by the disposals finish.
        loop->RunUntilIdle();
    }
    // Passes null through unchanged, so a lookup that is expected to find nothing can be wrapped
    // as well.
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> Keep(
        std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device) {
        if (device) {
            opened.push_back(device);
        }
        return device;
    }

    // Carries no id, so candidates can match it by name alone.
    const BleDeviceInfo byName{std::string("Pixel LE"), std::nullopt};
    std::unique_ptr<Testing::ScopedBleComposition> composition;
    std::shared_ptr<IBlePeripheralProvider> provider;
    std::vector<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>> opened;
};

// The log line marks the fallback from paired to connected devices. It appears for the first
// lookup, which finds nothing, and for the second, which finds the linked phone. After pairing the
// count stays at 2, which shows that the paired lookup answered by itself.
TEST_F(ProvidersTest, KnownDevicesComePairedFirstThenConnected) {
    EXPECT_EQ(Keep(Drain(provider->GetExistingPeripheral(byName, {}))), nullptr);
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    loop->RunUntilIdle();
    const auto connected = Keep(Drain(provider->GetExistingPeripheral(byName, {})));
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->DeviceId(), LeId());
    EXPECT_EQ(Logged("device is not paired, checking if it's already connected"), 2U);
    PairPhone();
    const auto paired = Keep(Drain(provider->GetExistingPeripheral(byName, {})));
    ASSERT_NE(paired, nullptr);
    EXPECT_EQ(Logged("device is not paired, checking if it's already connected"), 2U);
    EXPECT_TRUE(Drain(composition->Resolve<IBleDeviceInfoProvider>()->IsPaired(LeId())));
}

TEST_F(ProvidersTest, TheFirstMatchThatOpensIsUsedAndAMalformedIdIsSkipped) {
    const std::string another = "BluetoothLE#BluetoothLE00:1a:7d:da:71:13-11:22:33:44:55:66";
    // Traced in order: the first candidate has the right id but the wrong name, the second matches
    // but its id cannot be opened, and the third matches and opens. The fourth would match by name
    // too, but the answer is already found.
    BleDeviceProvider devices(composition->Resolve<IBleDeviceFactory>(),
                              std::make_shared<FixedCandidates>(std::vector<BleDeviceInfo>{
                                  {std::string("Someone else"), LeId()},
                                  {std::string("Pixel LE"), std::string("not an id")},
                                  {std::string("Pixel LE"), LeId()},
                                  {std::string("Pixel LE"), another}}));
    const auto device = Keep(Drain(devices.GetDeviceWithQuery("any", byName)));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->DeviceId(), LeId());
    EXPECT_EQ(Logged("Unable to obtain device from ID: "), 0U);  // private: the text is the value
    const auto lines = log->Lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const auto& line) {
                          return line.is_private &&
                                 line.pii.starts_with("Unable to obtain device from ID: not an id");
                      }),
        1);

    // A match that opens to nothing means Bluetooth is off.
    BleDeviceProvider unknown(composition->Resolve<IBleDeviceFactory>(),
                              std::make_shared<FixedCandidates>(
                                  std::vector<BleDeviceInfo>{{std::string("Pixel LE"), another}}));
    // Left undrained on purpose: the failure stays in the task until Get rethrows it inside the
    // try block.
    auto failing = unknown.GetDeviceWithQuery("any", byName);
    loop->RunUntilIdle();
    try {
        (void)failing.Get();
        // Reached only when no exception was thrown, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const BleException& e) {
        EXPECT_EQ(e.Error(), BleError::BtOff);
    }
}

// An id alone does not help a scan, which looks for a name. The search ends with null and the log
// shows no attempt.
TEST_F(ProvidersTest, ASearchWithoutANameStartsNoScan) {
    EXPECT_EQ(Drain(provider->FindNewPeripheral(BleDeviceInfo(std::nullopt, LeId()), {})), nullptr);
    EXPECT_EQ(Logged("invalid name"), 1U);
    EXPECT_EQ(Logged("SearchDevice"), 0U);
}

TEST_F(ProvidersTest, TheFirstAdvertisementDecidesAndLaterOnesAreIgnored) {
    auto search = provider->FindNewPeripheral(byName, {});
    // The search has to be listening before the phone advertises.
    loop->RunUntilIdle();
    phone->Advertise("Pixel LE", {}, -40);
    // Sent before the loop is drained again, so the first advertisement has not yet produced a
    // device when the second one arrives.
    phone->Advertise("Pixel LE", {}, -40);
    const auto device = Keep(Drain(search));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Logged("task already done"), 1U);
    EXPECT_EQ(Logged("Processing new device 5D:2E:11:44:55:66"), 1U);
}

TEST_F(ProvidersTest, AnOpenThatTimesOutLeavesTheSearchToALaterAdvertisement) {
    auto search = provider->FindNewPeripheral(byName, {});
    loop->RunUntilIdle();
    // The delay is longer than the time the search allows for an open: 59 s brings no time-out and
    // the 60th second does, while the open itself would need 90 s.
    sim->Delay(SimOperation::LeDeviceFromAddress, 90s);
    phone->Advertise("Pixel LE", {}, -40);
    loop->RunUntilIdle();
    Advance(59s);
    EXPECT_EQ(Logged("timeout awaiting device"), 0U);
    Advance(1s);
    EXPECT_EQ(Logged("timeout awaiting device"), 1U);
    // A timed-out open does not end the search, so the next advertisement can still complete it.
    EXPECT_FALSE(search.IsCompleted());
    phone->Advertise("Pixel LE", {}, -40);
    const auto device = Keep(Drain(search));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(sim->OpenCounts().Devices, 1U);
    // The abandoned open answers at last: its device is disposed, not left open.
    Advance(30s);
    EXPECT_EQ(sim->OpenCounts().Devices, 1U);

    // Cancelling has to finish a search that saw no advertisement; otherwise its caller would wait
    // for good.
    plat::CancellationTokenSource cancelled;
    auto abandoned = provider->FindNewPeripheral(byName, cancelled.Token());
    loop->RunUntilIdle();
    cancelled.Cancel();
    loop->RunUntilIdle();
    EXPECT_TRUE(abandoned.IsCompleted());
    EXPECT_EQ(Logged("token cancelled, aborting search"), 1U);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient
