/*
 * Drives HandsfreeBluetoothDevice through a simulated phone and a clock the tests advance by hand.
 * The tests cover finding the transport device, look-up timeouts, delayed connection reports,
 * drops in quick succession and reconnection queries. A wrapper around the device store can delay
 * its answers or withhold them, which brings the timeouts into reach. Results are read from three
 * places: the recorded events, the log and the simulator's journal of calls. Events may be cleared
 * within a test, while log counts run from its start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "Common/Testing/RecordingLogger.h"
#include "DadAV/HandsfreeBluetoothDevice.h"
#include "DadAV/HandsfreeUtil.h"
#include "DadAV/Testing/HfTestRig.h"
#include "DadAV/Testing/SettledBtDeviceFactory.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/sim/SimTypes.h"

namespace DadAV {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::sim::SimOperation;

// The device store, with lookups that can be made to never answer.
class SilentEnumeration final : public plat::devices::IDeviceEnumeration {
public:
    SilentEnumeration(std::shared_ptr<plat::devices::IDeviceEnumeration> inner,
                      std::shared_ptr<plat::IClock> clock)
        : inner_(std::move(inner)), clock_(std::move(clock)) {}

    // Both flags are read at the moment of a call, so a test can switch them between two starts on
    // the same device.
    bool silentFindAll = false;
    bool silentCreateFromId = false;
    // How long the device look-up takes to answer.
    plat::Duration createFromIdDelay{};

    plat::Task<std::optional<plat::devices::DeviceInformationCollection>> FindAllAsync(
        std::string selector, plat::devices::PropertyNames properties) override {
        // The task comes from a source that nothing completes, so the caller is freed by its own
        // timeout.
        return silentFindAll ? findAll_.GetTask()
                             : inner_->FindAllAsync(std::move(selector), std::move(properties));
    }
    plat::Task<plat::devices::DeviceInformation> CreateFromIdAsync(
        std::string id, plat::devices::PropertyNames properties) override {
        if (silentCreateFromId) {
            return createFromId_.GetTask();
        }
        // Goes through the clock even when the delay is zero.
        return Late(createFromIdDelay, std::move(id), std::move(properties));
    }
    std::shared_ptr<plat::devices::IDeviceWatcher> CreateWatcher(
        std::string selector, plat::devices::PropertyNames properties,
        std::optional<plat::devices::DeviceInformationKind> kind) override {
        return inner_->CreateWatcher(std::move(selector), std::move(properties), kind);
    }

private:
    // The strings and the property list are taken by value, since they have to survive in the
    // coroutine frame until the delay is over.
    plat::Task<plat::devices::DeviceInformation> Late(plat::Duration delay, std::string id,
                                                      plat::devices::PropertyNames properties) {
        co_await clock_->Delay(delay);
        co_return co_await inner_->CreateFromIdAsync(std::move(id), std::move(properties));
    }

    std::shared_ptr<plat::devices::IDeviceEnumeration> inner_;
    std::shared_ptr<plat::IClock> clock_;
    plat::TaskCompletionSource<std::optional<plat::devices::DeviceInformationCollection>> findAll_;
    plat::TaskCompletionSource<plat::devices::DeviceInformation> createFromId_;
};

class HandsfreeBluetoothDeviceTest : public ::testing::Test {
protected:
    // Writes the device's events as short strings, such as "found <id> up", "down" or
    // "disallowed", so that a test can compare content and order at once.
    HandsfreeBluetoothDeviceTest() {
        (void)device->DeviceFound().Add([this](const std::string& id, bool connected) {
            rig.events.Record("found " + id + (connected ? " up" : " down"));
        });
        (void)device->ConnectionStatusChanged().Add([this](bool connected) {
            rig.events.Record(connected ? "up" : "down");
        });
        (void)device->ReconnectionDisallowed().Add(
            [this] { rig.events.Record("disallowed"); });
    }

    // A settle wait still running holds work on the clock: let it end.
    ~HandsfreeBluetoothDeviceTest() override {
        (void)device->Stop();
        rig.Advance(std::chrono::seconds(kSettleSeconds));
    }
    static constexpr int kSettleSeconds = HandsfreeBluetoothDevice::DELAY_BTEVENTPROC_PERIOD;

    // Starts on the rig's phone, by its classic Bluetooth id or by its transport device id. A
    // start that is still pending counts as a failed expectation and yields false, so Get is not
    // called on an unfinished task.
    [[nodiscard]] bool StartOnPhone(bool isBtAddress = true) {
        const auto started =
            device->Start(isBtAddress ? rig.ClassicId() : rig.transportDeviceId, isBtAddress);
        rig.Drain();
        EXPECT_TRUE(started.IsCompleted());
        return started.IsCompleted() && started.Get();
    }

    // Changes the link and drains.
    void Link(bool up) {
        if (up) {
            EXPECT_TRUE(rig.phone->ConnectLink(BluetoothTransport::Classic));
        } else {
            rig.phone->DropLink(BluetoothTransport::Classic);
        }
        rig.Drain();
    }

    // The log is not cleared between the passes of a loop, so expected counts cover all passes up
    // to that point.
    [[nodiscard]] std::size_t Logged(std::string_view part) const {
        return Testing::CountLogged(log->Lines(), part);
    }

    // Declared first because the enumeration and the device are built from it; being destroyed in
    // reverse order, they are also gone before the rig.
    Testing::HfTestRig rig;
    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<SilentEnumeration> enumeration =
        std::make_shared<SilentEnumeration>(rig.bluetooth->Store(), rig.clock);
    std::shared_ptr<HandsfreeBluetoothDevice> device = HandsfreeBluetoothDevice::Create(
        std::make_shared<Testing::SettledBtDeviceFactory>(), rig.phoneLine, enumeration,
        rig.clock);
};

TEST_F(HandsfreeBluetoothDeviceTest, FindsThePhonesTransportDeviceAndReportsTheLink) {
    for (const bool linkUp : {true, false}) {
        SCOPED_TRACE(linkUp);
        // The link is set before the start, so its state has to show up in the "found" event and
        // not in a later change.
        Link(linkUp);
        rig.events.Clear();
        ASSERT_TRUE(StartOnPhone());
        EXPECT_EQ(rig.events.Events(), std::vector<std::string>{"found " + rig.transportDeviceId +
                                                                (linkUp ? " up" : " down")});
        // A second start keeps the device and reports nothing new.
        ASSERT_TRUE(StartOnPhone());
        EXPECT_EQ(rig.events.Events().size(), 1U);
        // Without this stop the next pass would be answered by the device already open and would
        // report nothing.
        const auto stopped = device->Stop();
        rig.Drain();
        ASSERT_TRUE(stopped.IsCompleted());
    }
    // Two passes with two starts each: the first start of a pass searches, the second finds the
    // device already started. That gives two of each message.
    EXPECT_EQ(Logged("found by common container id"), 2U);
    EXPECT_EQ(Logged("Already started"), 2U);
}

TEST_F(HandsfreeBluetoothDeviceTest, AnIdMatchComesBeforeAContainerMatch) {
    // A second transport device of the same phone, listed after the first: the container
    // match takes the first, the id match the one it names.
    const auto other = rig.phoneLine->AddTransportDevice(rig.containerId);
    const auto filter =
        rig.phoneLine->GetDeviceSelector(plat::phoneline::PhoneLineTransport::Bluetooth);
    struct Case {
        std::string deviceId;
        bool isBtAddress;
        std::string expected;
    };
    // The first case matches through the container and gets the first transport device. The second
    // names the other device and gets exactly that one. The third passes a classic id as if it
    // were a transport id, which matches nothing.
    const std::vector<Case> cases{{rig.ClassicId(), true, rig.transportDeviceId},
                                  {other, false, other},
                                  {rig.ClassicId(), false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceId + (c.isBtAddress ? " by container" : " by id"));
        const auto found = HandsfreeUtil::FindHandsfreeDeviceId(
            filter, c.deviceId, c.isBtAddress, HandsfreeBluetoothDevice::FIND_DEVICE_API_TIMEOUT,
            enumeration, rig.clock);
        rig.Drain();
        ASSERT_TRUE(found.IsCompleted());
        // A missing result is turned into an empty string so that it can be compared with the
        // third case.
        EXPECT_EQ(found.Get().value_or(""), c.expected);
    }
    // Just the first case is settled by container, so the id match must not log this.
    EXPECT_EQ(Logged("found by common container id"), 1U);
}

TEST_F(HandsfreeBluetoothDeviceTest, StartFailsWithoutAUsablePhone) {
    struct Case {
        const char* name;
        std::string deviceId;
        const char* logged;
    };
    plat::bluetooth::sim::SimPhoneConfig config;  // a phone without a hands-free transport
    config.ClassicAddress = 0x001122AABBCCULL;
    config.LeAddress = 0x001122AABBCDULL;
    const auto bare = rig.bluetooth->AddPhone(config);
    // Both ids make Start answer false, but at different points, which the log text tells apart.
    // The first id is not in the store; the second belongs to a real phone that has no transport
    // device in its container.
    const std::vector<Case> cases{
        {"unknown id", "Bluetooth#Bluetooth00:00:00:00:00:00-11:22:33:44:55:66", "ex="},
        {"another phone's container", bare->DeviceId(BluetoothTransport::Classic),
         "Unable to find Bluetooth device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = device->Start(c.deviceId, true);
        rig.Drain();
        ASSERT_TRUE(started.IsCompleted());
        EXPECT_FALSE(started.Get());
        // Since the log is kept between cases, a count of 1 in the second case also shows that the
        // first one did not end with that message.
        EXPECT_EQ(Logged(c.logged), 1U);
    }
    EXPECT_TRUE(rig.events.Events().empty());
}

TEST_F(HandsfreeBluetoothDeviceTest, AFailedOpenAnswersFalse) {
    rig.bluetooth->ReturnNull(SimOperation::BluetoothDeviceFromId);
    EXPECT_FALSE(StartOnPhone());
    // A transport id is no Bluetooth device: opening it fails the same way.
    EXPECT_FALSE(StartOnPhone(false));
    EXPECT_EQ(Logged("BluetoothDevice.FromIdAsync failed. Cannot get object from device ID found"),
              2U);
    // Create accepts a null factory; the problem surfaces as a start that answers false, not as an
    // exception.
    auto nullFactory =
        HandsfreeBluetoothDevice::Create(nullptr, rig.phoneLine, enumeration, rig.clock);
    const auto started = nullFactory->Start(rig.ClassicId(), true);
    rig.Drain();
    ASSERT_TRUE(started.IsCompleted());
    EXPECT_FALSE(started.Get());
    EXPECT_TRUE(rig.events.Events().empty());
}

TEST_F(HandsfreeBluetoothDeviceTest, EachSilentLookupGivesUpAfterTenSeconds) {
    struct Case {
        const char* name;
        bool silentCreate;
        bool silentFind;
        bool isBtAddress;
        std::chrono::milliseconds total;
    };
    // The first case silences the look-up by id and the second the query for transport devices, so
    // each limit is measured alone.
    const std::vector<Case> cases{{"device look-up", true, false, true, 10s},
                                  {"transport query", false, true, false, 10s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enumeration->silentCreateFromId = c.silentCreate;
        enumeration->silentFindAll = c.silentFind;
        const auto started = device->Start(
            c.isBtAddress ? rig.ClassicId() : rig.transportDeviceId, c.isBtAddress);
        // Still pending at 9999 ms and finished at 10000 ms, which pins the limit to the
        // millisecond.
        rig.Advance(c.total - 1ms);
        EXPECT_FALSE(started.IsCompleted());
        rig.Advance(1ms);
        ASSERT_TRUE(started.IsCompleted());
        EXPECT_FALSE(started.Get());
    }
    // One message is expected from each case, including the one where CreateFromIdAsync was the
    // silent call.
    EXPECT_EQ(Logged("DeviceInformation.FindAllAsync timed out after 10000ms"), 2U);
}

TEST_F(HandsfreeBluetoothDeviceTest, EachLookupIsBoundedOnItsOwn) {
    // The device look-up answers just before its limit, then the query never does: the start
    // gives up about twenty seconds in.
    enumeration->createFromIdDelay = 10s - 1ms;
    enumeration->silentFindAll = true;
    const auto started = device->Start(rig.ClassicId(), true);
    // Advanced in two steps so that the query starts its own limit at 9.999 s. At 19.998 s the
    // start is still pending, and 1 ms later, at 19.999 s, the query's ten seconds are over. One
    // limit shared by both would have ended the start at 10 s.
    rig.Advance(10s - 1ms);
    rig.Advance(10s - 1ms);
    EXPECT_FALSE(started.IsCompleted());
    rig.Advance(1ms);
    ASSERT_TRUE(started.IsCompleted());
    EXPECT_FALSE(started.Get());
}

TEST_F(HandsfreeBluetoothDeviceTest, AConnectionIsReportedAfterTheSettleTimeADropAtOnce) {
    // The link is up before the start, so the first drop is a real change.
    Link(true);
    ASSERT_TRUE(StartOnPhone());
    rig.events.Clear();
    Link(false);
    EXPECT_EQ(rig.events.Events(), std::vector<std::string>{"down"});
    Link(true);
    // At 1.999 s the connection is still held back; the next millisecond completes the two
    // seconds.
    rig.Advance(2s - 1ms);
    EXPECT_EQ(rig.events.Events(), std::vector<std::string>{"down"});
    rig.Advance(1ms);
    EXPECT_EQ(rig.events.Events(), (std::vector<std::string>{"down", "up"}));

    // Down, then up and down again within the settle time: the connection is never reported,
    // and the second drop, a second after the first, gives up reconnecting.
    rig.Advance(10s);
    rig.events.Clear();
    // The ten seconds before this drop keep it from counting as close to the first one above, so
    // that the pair below alone causes "disallowed".
    Link(false);
    Link(true);
    rig.Advance(1s);
    Link(false);
    // Well past the settle time, so a connection report that had not been cancelled would show up
    // in the list below.
    rig.Advance(10s);
    EXPECT_EQ(rig.events.Events(), (std::vector<std::string>{"down", "down", "disallowed"}));
    EXPECT_EQ(Logged("Processing BT reconnection cancelled"), 1U);
}

TEST_F(HandsfreeBluetoothDeviceTest, DropsCloseTogetherDisallowReconnection) {
    struct Case {
        std::chrono::seconds gap;
        bool disallowed;
    };
    // The gap is the time between the two drops: 6 s apart is tolerated, 3 s apart is not.
    for (const auto& c : {Case{6s, false}, Case{3s, true}}) {
        SCOPED_TRACE(c.gap.count());
        // Restores the link that the previous pass left down.
        Link(true);
        ASSERT_TRUE(StartOnPhone());
        rig.Advance(10s);
        // Cleared after ten quiet seconds, so that reports caused by the start itself are out of
        // the way.
        rig.events.Clear();
        Link(false);
        Link(true);
        rig.Advance(c.gap);
        Link(false);
        EXPECT_EQ(rig.events.Count("disallowed"), c.disallowed ? 1U : 0U);
        const auto stopped = device->Stop();
        rig.Drain();
        ASSERT_TRUE(stopped.IsCompleted());
    }
    // Disallowed, a reconnection request does nothing.
    Link(true);
    // The drops that follow are 1 s + 2 s = 3 s apart, the gap the second case above showed to be
    // too short.
    ASSERT_TRUE(StartOnPhone());
    Link(false);
    rig.Advance(1s);
    Link(true);
    rig.Advance(2s);
    Link(false);
    device->ReconnectBluetoothAsync();
    rig.Drain();
    EXPECT_EQ(Logged("Automatic BT reconnection not allowed"), 1U);
}

TEST_F(HandsfreeBluetoothDeviceTest, OneReconnectionQueryAtATime) {
    ASSERT_TRUE(StartOnPhone());
    // Picks the service queries out of the journal, which also holds the simulator's other calls.
    const auto rfcommQueries = [this] {
        std::vector<plat::bluetooth::sim::SimCall> found;
        for (const auto& call : rig.bluetooth->Journal()) {
            if (call.Operation == SimOperation::GetRfcommServices) {
                found.push_back(call);
            }
        }
        return found;
    };
    // Keeps the first query unanswered for five seconds, so the second request arrives while it is
    // running.
    rig.bluetooth->Delay(SimOperation::GetRfcommServices, 5s);
    device->ReconnectBluetoothAsync();
    device->ReconnectBluetoothAsync();
    rig.Drain();
    EXPECT_EQ(Logged("Already trying to reconnect BT"), 1U);
    const auto queries = rfcommQueries();
    ASSERT_EQ(queries.size(), 1U);
    // The query has to bypass the cache, as a cached answer would not need to contact the phone.
    EXPECT_EQ(queries[0].CacheMode, plat::bluetooth::BluetoothCacheMode::Uncached);

    // The query brought the link up; the next request sees it and asks nothing.
    rig.Advance(5s);
    EXPECT_EQ(Logged("Result of BluetoothDevice.GetRfcommServicesForIdAsync is "), 1U);
    EXPECT_TRUE(rig.phone->IsLinkUp(BluetoothTransport::Classic));
    device->ReconnectBluetoothAsync();
    rig.Drain();
    EXPECT_EQ(Logged("Device is connected"), 1U);
    // Still the one query from before: the request that found the link up added none.
    EXPECT_EQ(rfcommQueries().size(), 1U);

    // Stopped (once the settle wait of the new connection is over), a request finds no device.
    const auto stopped = device->Stop();
    rig.Advance(2s);
    ASSERT_TRUE(stopped.IsCompleted());
    device->ReconnectBluetoothAsync();
    rig.Drain();
    EXPECT_EQ(Logged("BT device is null 1"), 1U);
}

TEST_F(HandsfreeBluetoothDeviceTest, AFailingReconnectionQueryIsLoggedAndAllowsTheNext) {
    ASSERT_TRUE(StartOnPhone());
    // Affects a single call, so the second request further down meets a working simulator.
    rig.bluetooth->FailNext(SimOperation::GetRfcommServices, static_cast<std::int32_t>(0x800706BA));
    device->ReconnectBluetoothAsync();
    rig.Drain();
    // A failed query must not log a result; the error is looked for by level and tag, which leaves
    // its wording free.
    EXPECT_EQ(Logged("Result of BluetoothDevice.GetRfcommServicesForIdAsync"), 0U);
    const auto errors = log->Lines();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const auto& line) {
        return line.level == Brindlewave::UiCommon::level_enum::err &&
               line.tag.find("HandsfreeBluetoothDevice") != std::string::npos;
    }));
    device->ReconnectBluetoothAsync();
    rig.Drain();
    // Shows that the failure cleared the mark of a running query. Had it stayed set, this request
    // would have been refused and the result below would be missing.
    EXPECT_EQ(Logged("Already trying to reconnect BT"), 0U);
    EXPECT_EQ(Logged("Result of BluetoothDevice.GetRfcommServicesForIdAsync"), 1U);
}

}  // namespace
}  // namespace DadAV
