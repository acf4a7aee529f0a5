/*
 * Tests HandsfreeDevice as a whole: which connection states it delivers and when, and how
 * starting, stopping and failing affect the next start. States are recorded as text with their
 * time in milliseconds, so one comparison checks content, order and delay. A table raises states
 * directly on the phone side, whereas the other tests run real starts against the simulated phone.
 * A proxy and a factory defined here make the first start fail with an exception.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Common/Testing/RecordingLogger.h"
#include "DadAV/Testing/HfEngineRig.h"
#include "plat/Exception.h"

namespace DadAV {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using State = PhoneConnectionState;
using Strings = std::vector<std::string>;

// Builds the text the rig records for a connection state, for example "connection READY @2000".
// Expected and recorded events are compared as whole strings, so the two formats have to stay the
// same.
std::string At(State state, long long ms) {
    return fmt::format("connection {0} @{1}", ToString(state), ms);
}

// Opens the phone like the settled factory, but reading the link fails once: the Bluetooth
// half's start then ends in that failure.
class FailingStatusProxy final : public Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy {
public:
    explicit FailingStatusProxy(std::string id) : id_(std::move(id)) {}
    // The three events share one object, which is enough because this proxy raises none of them.
    ChangedEvent& ConnectionStatusChanged() override { return changed_; }
    ChangedEvent& NameChanged() override { return changed_; }
    ChangedEvent& SdpRecordsChanged() override { return changed_; }
    std::string Name() const override { return "Failing"; }
    std::string DeviceId() const override { return id_; }
    bool IsPaired() const override { return true; }
    std::vector<plat::bluetooth::Bytes> SdpRecords() const override { return {}; }
    plat::Task<plat::bluetooth::BluetoothConnectionStatus> GetConnectionStatusAsync() override {
        // The failure travels in the returned task and is not thrown by the call itself, as with a
        // real asynchronous operation.
        return plat::FromException<plat::bluetooth::BluetoothConnectionStatus>(
            plat::PlatformException(static_cast<std::int32_t>(0x8007001FU), "device failed"));
    }
    plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override {
        return plat::FromResult(plat::bluetooth::DeviceAccessStatus::Allowed);
    }
    plat::Task<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode) override {
        return plat::FromResult(
            std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>{});
    }
    plat::Task<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesForIdAsync(plat::bluetooth::RfcommServiceId,
                                plat::bluetooth::BluetoothCacheMode) override {
        return GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode::Cached);
    }
    void Dispose() override {}

private:
    std::string id_;
    ChangedEvent changed_;
};

// Hands out the failing proxy for the first open by id and passes later ones to the settled
// factory. An open by address does not use up the failure.
class FailOnceFactory final : public Brindlewave::Bluetooth::IBtDeviceFactory {
public:
    using Proxy = Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy;
    plat::Task<std::shared_ptr<Proxy>> FromIdAsync(std::string id) override {
        // Reads and clears the flag in one step, so a retry gets a working device.
        if (std::exchange(failNext_, false)) {
            return plat::FromResult<std::shared_ptr<Proxy>>(
                std::make_shared<FailingStatusProxy>(std::move(id)));
        }
        return inner_.FromIdAsync(std::move(id));
    }
    plat::Task<std::shared_ptr<Proxy>> FromBluetoothAddressAsync(std::uint64_t address) override {
        return inner_.FromBluetoothAddressAsync(address);
    }

private:
    bool failNext_ = true;
    Testing::SettledBtDeviceFactory inner_;
};

class HandsfreeDeviceTest : public ::testing::Test {
protected:
    [[nodiscard]] std::size_t Logged(std::string_view part) const {
        return Testing::CountLogged(log->Lines(), part);
    }
    [[nodiscard]] Strings ConnectionEvents() const {
        Strings found;
        for (const auto& event : engine.rig.events.Events()) {
            // rfind with position 0 matches at the start of the text alone, so this is a prefix
            // test that drops the rig's other events.
            if (event.rfind("connection ", 0) == 0) {
                found.push_back(event);
            }
        }
        return found;
    }
    plat::Task<bool> Start(const std::string& id) {
        return engine.OnHf([this, id] { return engine.device->Start(id, true); });
    }

    // Declared before the engine, so it already records while the engine is built and still does
    // while it is destroyed.
    Brindlewave::Testing::ScopedRecordingLogger log;
    Testing::HfEngineRig engine;
};

TEST_F(HandsfreeDeviceTest, HeldBackStatesReachScriptOnlyIfStillNewest) {
    struct Request {
        long long atMs;
        State state;
    };
    struct Case {
        const char* name;
        std::vector<Request> requests;
        Strings delivered;
    };
    // Times count from the start of a case, and a hold counts from the request that caused it. A
    // failure at 1000 ms after READY is delivered at 1000 + 1000 = 2000. One at 1500 ms after a
    // denied line access is delivered at 1500 + 5000 = 6500.
    const std::vector<Case> cases{
        {"a failure right after a disconnection is overtaken by READY",
         {{0, State::FAILED_TO_CONNECT}, {2000, State::READY}},
         {At(State::READY, 2000)}},
        {"a failure after READY waits one second",
         {{0, State::READY}, {1000, State::FAILED_TO_CONNECT}},
         {At(State::READY, 0), At(State::FAILED_TO_CONNECT, 2000)}},
        {"a disconnection after READY is at once",
         {{0, State::READY}, {500, State::DISCONNECTED}},
         {At(State::READY, 0), At(State::DISCONNECTED, 500)}},
        {"the same state twice is one event",
         {{0, State::READY}, {300, State::READY}},
         {At(State::READY, 0)}},
        {"phone off waits one second",
         {{0, State::BT_PHONE_OFF}, {1000, State::BT_PHONE_OFF}},
         {At(State::BT_PHONE_OFF, 1000)}},
        {"a failure after phone off waits five seconds",
         {{0, State::BT_PHONE_OFF}, {500, State::FAILED_TO_CONNECT}},
         {At(State::FAILED_TO_CONNECT, 5500)}},
        {"a failure after line access denied waits five seconds",
         {{0, State::LINE_ACCESS_DENIED}, {1500, State::FAILED_TO_CONNECT}},
         {At(State::LINE_ACCESS_DENIED, 1000), At(State::FAILED_TO_CONNECT, 6500)}},
        {"dial access denied replaces a held-back state at once",
         {{0, State::READY}, {100, State::BWV_DRIVERS}, {600, State::DIAL_ACCESS_DENIED}},
         {At(State::READY, 0), At(State::DIAL_ACCESS_DENIED, 600)}},
        {"a failure after dial access denied waits five seconds",
         {{0, State::DIAL_ACCESS_DENIED}, {0, State::FAILED_TO_CONNECT}},
         {At(State::DIAL_ACCESS_DENIED, 0), At(State::FAILED_TO_CONNECT, 5000)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case sets the clock back to zero and leaves no earlier state to
        // influence the delays.
        Testing::HfEngineRig local;
        // Raising the phone side's event directly skips the start, so no Bluetooth device is open
        // in these cases.
        auto& phoneSide = local.device->PhoneDevice()->ConnectionStateEvent();
        long long now = 0;
        for (const auto& request : c.requests) {
            // Advances by the difference to the previous request, so requests have to be listed in
            // ascending time. For 0, 100 and 600 the steps are 0, 100 and 500 ms.
            local.rig.Advance(std::chrono::milliseconds(request.atMs - now));
            now = request.atMs;
            phoneSide.Raise(request.state);
            local.rig.Drain();
        }
        // Longer than the longest hold of five seconds, so a state still held back is delivered
        // before the comparison.
        local.rig.Advance(10s);
        Strings delivered;
        for (const auto& event : local.rig.events.Events()) {
            delivered.push_back(event);
        }
        EXPECT_EQ(delivered, c.delivered);
    }
    // The log covers all cases together. READY at 2000 cancels the failure in the first case, the
    // failure at 500 cancels a phone-off, and the denied dial access cancels BWV_DRIVERS.
    // Phone-off is raised three times in all: twice in its own case and once before the failure at
    // 500.
    EXPECT_EQ(Logged("Firing event FAILED_TO_CONNECT cancelled"), 1U);
    EXPECT_EQ(Logged("Firing event BWV_DRIVERS cancelled"), 1U);
    EXPECT_EQ(Logged("Firing event BT_PHONE_OFF cancelled"), 1U);
    // One Bluetooth reconnection per phone-off report, delivered or not (no device is open).
    EXPECT_EQ(Logged("BT device is null 1"), 3U);
}

TEST_F(HandsfreeDeviceTest, StartAndStopFollowTheDevicesState) {
    // While starting: refused at once.
    ASSERT_TRUE(engine.rig.phone->ConnectLink(BluetoothTransport::Classic));
    engine.rig.Drain();
    auto first = Start(engine.rig.ClassicId());
    // Called before the loop is drained, so the first start is still in progress and the refusal
    // is there at once.
    auto second = Start(engine.rig.ClassicId());
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_FALSE(second.Get());
    EXPECT_EQ(Logged("Handsfree device is already starting"), 1U);
    engine.rig.Drain();
    ASSERT_TRUE(first.IsCompleted());
    EXPECT_TRUE(first.Get());
    ASSERT_EQ(engine.device->ConnectionState(), State::READY);
    EXPECT_TRUE(engine.device->IsStarted());

    // While started: true, and the state again.
    engine.rig.events.Clear();
    auto again = Start(engine.rig.ClassicId());
    engine.rig.Drain();
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_TRUE(again.Get());
    EXPECT_EQ(Logged("Handsfree device is already started"), 1U);
    // The clock is never advanced in this test, so the repeated state carries the time 0.
    EXPECT_EQ(ConnectionEvents(), Strings{At(State::READY, 0)});

    // Stop: DISCONNECTED at once; a second stop has nothing to do.
    engine.rig.events.Clear();
    auto stopped = engine.OnHf([this] { return engine.device->Stop(); });
    engine.rig.Drain();
    ASSERT_TRUE(stopped.IsCompleted());
    EXPECT_EQ(ConnectionEvents(), Strings{At(State::DISCONNECTED, 0)});
    EXPECT_FALSE(engine.device->IsStarted());
    (void)engine.OnHf([this] { return engine.device->Stop(); });
    engine.rig.Drain();
    EXPECT_EQ(Logged("Handsfree device is already stopped"), 1U);
}

TEST_F(HandsfreeDeviceTest, APhoneNotFoundReportsCannotFindPhoneAfterOneSecond) {
    const std::string unknown = "Bluetooth#Bluetooth00:00:00:00:00:00-11:22:33:44:55:66";
    // The second attempt shows that a failed start leaves the device ready to start again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        engine.rig.events.Clear();
        // The second attempt begins later on the same clock, so the expected time is relative:
        // begun at 1000, the state is due at 2000.
        const auto startedAt = engine.Elapsed();
        auto started = Start(unknown);
        engine.rig.Drain();
        ASSERT_TRUE(started.IsCompleted());
        EXPECT_FALSE(started.Get());
        EXPECT_FALSE(engine.device->IsStarted());
        // Nothing may arrive at 999 ms; the next millisecond completes the second.
        engine.rig.Advance(999ms);
        EXPECT_TRUE(ConnectionEvents().empty());
        engine.rig.Advance(1ms);
        EXPECT_EQ(ConnectionEvents(), Strings{At(State::CANNOT_FIND_PHONE, startedAt + 1000)});
    }
    EXPECT_EQ(Logged("Handsfree device is already starting"), 0U);
    EXPECT_EQ(Logged("firing a disconnected event after 5 seconds"), 2U);
}

TEST_F(HandsfreeDeviceTest, AThrowingStartLeavesStartUsable) {
    // Uses a device of its own, because the factory that fails once has to be passed to Init.
    auto device = HandsfreeDevice::Create(engine.rig.phoneLine, engine.rig.bluetooth->Store(),
                                          engine.rig.clock);
    device->Init(std::make_shared<FailOnceFactory>());
    ASSERT_TRUE(engine.rig.phone->ConnectLink(BluetoothTransport::Classic));
    engine.rig.Drain();
    auto failed = engine.OnHf([&] { return device->Start(engine.rig.ClassicId(), true); });
    engine.rig.Drain();
    ASSERT_TRUE(failed.IsCompleted());
    // The proxy's failure passes through Start unchanged and is rethrown when the result is read.
    EXPECT_THROW((void)failed.Get(), plat::PlatformException);

    // The next start runs instead of being refused as a start still in progress.
    auto retried = engine.OnHf([&] { return device->Start(engine.rig.ClassicId(), true); });
    engine.rig.Drain();
    ASSERT_TRUE(retried.IsCompleted());
    EXPECT_TRUE(retried.Get());
    EXPECT_EQ(device->ConnectionState(), State::READY);
    // Zero shows that the exception also ended the "starting" state; otherwise the retry would
    // have been refused.
    EXPECT_EQ(Logged("Handsfree device is already starting"), 0U);
    (void)engine.OnHf([&] { return device->Stop(); });
    engine.rig.Drain();
}

TEST_F(HandsfreeDeviceTest, ALinkDroppingTwiceQuicklyStopsTheDevice) {
    Testing::EventRecorder links;
    // The recorder is declared before the registration whose handler refers to it, so it is
    // destroyed after it.
    plat::EventRegistration onLink(engine.device->BluetoothConnectionStateChanged(),
                                   [&links](bool up) { links.Record(up ? "up" : "down"); });
    ASSERT_TRUE(engine.StartToReady());
    engine.rig.events.Clear();
    engine.rig.phone->DropLink(BluetoothTransport::Classic);
    engine.rig.Drain();
    // The link drops, returns after one second and drops again after another, so the two drops are
    // two seconds apart.
    engine.rig.Advance(1s);
    ASSERT_TRUE(engine.rig.phone->ConnectLink(BluetoothTransport::Classic));
    engine.rig.Drain();
    engine.rig.Advance(1s);
    engine.rig.phone->DropLink(BluetoothTransport::Classic);
    engine.rig.Drain();
    // Gives states that are held back time to arrive, so that the last event read below is the
    // final one.
    engine.rig.Advance(10s);
    EXPECT_EQ(Logged("BtDevice_ReconnectionDisallowed()"), 1U);
    // The short connection in between is listed here too, and the link that was up from the start
    // adds no "up" of its own.
    EXPECT_EQ(links.Events(), (Strings{"down", "up", "down"}));
    EXPECT_FALSE(engine.device->IsStarted());
    const auto events = ConnectionEvents();
    ASSERT_FALSE(events.empty());
    // Compares the state without its time, which this test leaves open.
    EXPECT_EQ(events.back().rfind("connection DISCONNECTED", 0), 0U) << events.back();
}

}  // namespace
}  // namespace DadAV
