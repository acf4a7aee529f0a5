/*
 * Checks the phone half of the hands-free device: how it retries while the link or an access right
 * is missing, how it dials and lists calls, and what it reports on stop. The fixture subscribes to
 * the phone half's own events; tests then change the simulated phone, move the clock and drain
 * pending work before they read state, events, journal or log. Calls into a started device go
 * through OnHf. Retries hang on a two-second timer, so the size and number of clock steps matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Common/Testing/RecordingLogger.h"
#include "DadAV/Testing/HfEngineRig.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

namespace DadAV {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using plat::phoneline::AppCapabilityAccessStatus;
using plat::phoneline::sim::SimPhoneLineOperation;
using State = PhoneConnectionState;
using Strings = std::vector<std::string>;

// What the phone half itself raises, with the time, before the hold-back of the device.
class HandsfreePhoneDeviceTest : public ::testing::Test {
protected:
    HandsfreePhoneDeviceTest() {
        const auto& phone = engine.device->PhoneDevice();
        (void)phone->ConnectionStateEvent().Add([this](State state) {
            // Elapsed counts milliseconds: a state raised after a 2s advance is recorded with
            // "@2000".
            phoneEvents.Record(fmt::format("{0} @{1}", ToString(state), engine.Elapsed()));
        });
        (void)phone->CallStateEvent().Add(
            [this](PhoneCallState state) { phoneEvents.Record(std::string(ToString(state))); });
    }

    [[nodiscard]] std::size_t Logged(std::string_view part) const {
        return Testing::CountLogged(log->Lines(), part);
    }
    // Counts the entries that begin with the prefix; rfind with position 0 can match nowhere but
    // at the start. Counts run from the creation of the rig, so a test that cares about later
    // calls takes a baseline first.
    [[nodiscard]] long Journaled(const std::string& prefix) const {
        const auto journal = engine.rig.phoneLine->Journal();
        return std::count_if(journal.begin(), journal.end(), [&prefix](const std::string& entry) {
            return entry.rfind(prefix, 0) == 0;
        });
    }
    // Starts the device without demanding READY, so a test can stay in a refused or offline state.
    // A failed ASSERT in here leaves just this helper, and the calling test runs on.
    void StartWithLink(bool up) {
        if (up) {
            ASSERT_TRUE(engine.rig.phone->ConnectLink(BluetoothTransport::Classic));
        }
        // Lets the link change be handled before the device starts.
        engine.rig.Drain();
        (void)engine.OnHf([this] { return engine.device->Start(engine.rig.ClassicId(), true); });
        engine.rig.Drain();
    }
    [[nodiscard]] State Current() const { return engine.device->PhoneDevice()->ConnectionState(); }

    Brindlewave::Testing::ScopedRecordingLogger log;
    Testing::EventRecorder phoneEvents;  // outlives the engine, whose stop still reports
    Testing::HfEngineRig engine;
};

TEST_F(HandsfreePhoneDeviceTest, ALinkDownAtStartRetriesEveryTwoSecondsUntilItComesUp) {
    // Out of reach: the Bluetooth half's attempts to bring the link up fail too.
    engine.rig.phone->ForceSdpError(plat::bluetooth::BluetoothError::DeviceNotConnected);
    StartWithLink(false);
    EXPECT_EQ(Current(), State::BT_PHONE_OFF);
    phoneEvents.Clear();
    engine.rig.Advance(2s);
    engine.rig.Advance(2s);
    // The state is raised again on each tick although it has not changed, which is why two ticks
    // give two equal states with different times.
    EXPECT_EQ(phoneEvents.Events(), (Strings{"BT_PHONE_OFF @2000", "BT_PHONE_OFF @4000"}));
    // One reset for the start and one for each of the two ticks make three; further ones are
    // tolerated.
    EXPECT_GE(Logged("resetting phone line because there is no BT connection with phone"), 3U);

    phoneEvents.Clear();
    engine.rig.phone->ForceSdpError(std::nullopt);
    ASSERT_TRUE(engine.rig.phone->ConnectLink(BluetoothTransport::Classic));
    engine.rig.Drain();
    // Two timer periods, which gives the retry room to find the link up and get the line.
    engine.rig.Advance(4s);
    EXPECT_EQ(Current(), State::READY);
    const auto events = phoneEvents.Events();
    ASSERT_GE(events.size(), 2U);
    // The call state is settled first and READY comes last, so a listener that reacts to READY
    // already has a call state.
    EXPECT_EQ(events.at(events.size() - 2), "IDLE");
    EXPECT_EQ(events.back().rfind("READY", 0), 0U);
    // Ready: the timer stays stopped.
    phoneEvents.Clear();
    // Three timer periods: a timer still running would have raised something by now.
    engine.rig.Advance(6s);
    EXPECT_TRUE(phoneEvents.Events().empty());
}

TEST_F(HandsfreePhoneDeviceTest, ARefusedCapabilityIsAskedOnEveryTickAndStillAdmitsADial) {
    engine.rig.phoneLine->SetCapabilityStatus(AppCapabilityAccessStatus::DeniedByUser);
    StartWithLink(true);
    EXPECT_EQ(Current(), State::DIAL_ACCESS_DENIED);
    // The start has asked already, so the ticks are counted from this baseline.
    const auto asked = Journaled("CheckAccess phoneCall");
    engine.rig.Advance(2s);
    engine.rig.Advance(2s);
    EXPECT_EQ(Journaled("CheckAccess phoneCall"), asked + 2);
    EXPECT_EQ(Current(), State::DIAL_ACCESS_DENIED);

    // The clock does not move after this, so no tick picks up the new status. The third request,
    // asked + 3, therefore comes from the dial itself, and the state stays refused.
    engine.rig.phoneLine->SetCapabilityStatus(AppCapabilityAccessStatus::Allowed);
    auto dialed = engine.OnHf([this] { return engine.device->Dial("+15550199", "Bo"); });
    engine.rig.Drain();
    ASSERT_TRUE(dialed.IsCompleted());
    // No line is held while access is refused: the dial is asked for and goes nowhere.
    EXPECT_EQ(Journaled("CheckAccess phoneCall"), asked + 3);
    EXPECT_EQ(Current(), State::DIAL_ACCESS_DENIED);
}

TEST_F(HandsfreePhoneDeviceTest, DialingIsRefusedUntilReadyAndAccessDeniedMovesTheState) {
    auto early = engine.OnHf([this] { return engine.device->Dial("+15550199", "Bo"); });
    // Complete without a drain: the refusal is decided at once and no platform call is awaited.
    ASSERT_TRUE(early.IsCompleted());
    EXPECT_FALSE(early.Get());
    EXPECT_EQ(Logged("Unable to dial: phone device is not ready"), 1U);

    ASSERT_TRUE(engine.StartToReady());
    auto dialed = engine.OnHf([this] { return engine.device->Dial("+15550199", "Bo"); });
    engine.rig.Drain();
    EXPECT_TRUE(dialed.Get());
    EXPECT_EQ(Journaled("Dial +15550199 Bo"), 1);

    // Makes the next simulated dial fail with this code, after the one above has succeeded.
    // DialWithResult must turn the failure into an empty result instead of letting the exception
    // out, and the state leaves READY.
    engine.rig.phoneLine->FailNext(SimPhoneLineOperation::Dial,
                                   static_cast<std::int32_t>(0x80070005U));
    auto refused = engine.OnHf([this] { return engine.device->DialWithResult("+15550199", "Bo"); });
    engine.rig.Drain();
    ASSERT_TRUE(refused.IsCompleted());
    EXPECT_FALSE(refused.Get().has_value());
    EXPECT_EQ(Current(), State::DIAL_ACCESS_DENIED);
    EXPECT_EQ(Logged("Unable to dial: exception:"), 1U);
}

TEST_F(HandsfreePhoneDeviceTest, ReadyWithoutCallsEnumeratesTwiceOneSecondApart) {
    ASSERT_TRUE(engine.StartToReady());
    EXPECT_EQ(Journaled("EnumerateCalls"), 1);
    // Both sides of the limit are tested: at 999 ms there is still one listing, at 1000 ms the
    // second is made.
    engine.rig.Advance(999ms);
    EXPECT_EQ(Journaled("EnumerateCalls"), 1);
    engine.rig.Advance(1ms);
    EXPECT_EQ(Journaled("EnumerateCalls"), 2);
    EXPECT_EQ(Logged("Finished waiting. Retrying to enumrate active calls"), 1U);
    // Five more seconds without a third listing show that the retry happens once and does not
    // repeat.
    engine.rig.Advance(5s);
    EXPECT_EQ(Journaled("EnumerateCalls"), 2);
}

TEST_F(HandsfreePhoneDeviceTest, ReadyWithCallsRaisesOneActiveCallEachAfterReady) {
    // The line is there while the capability is refused; the calls start meanwhile.
    engine.rig.phoneLine->SetCapabilityStatus(AppCapabilityAccessStatus::DeniedByUser);
    StartWithLink(true);
    ASSERT_EQ(Current(), State::DIAL_ACCESS_DENIED);
    // Both calls exist before READY, so the device learns of them by listing and has to report
    // them as already active.
    const auto first = engine.rig.phoneLine->PlaceFromPhone("+15550101", "A");
    const auto second = engine.rig.phoneLine->Ring("+15550102", "B");
    engine.rig.Drain();
    engine.rig.events.Clear();

    engine.rig.phoneLine->SetCapabilityStatus(AppCapabilityAccessStatus::Allowed);
    // One timer period: this tick finds the capability allowed and carries the device on to READY.
    engine.rig.Advance(2s);
    // The order matters here: the call state, INCOMING because the second call rings, precedes
    // READY, and the calls follow READY in the order in which they began.
    EXPECT_EQ(engine.rig.events.Events(),
              (Strings{"callstate INCOMING", "connection READY @" + std::to_string(engine.Elapsed()),
                       "active " + first, "active " + second}));
    // Long enough for a repeated listing to show itself by reporting the first call a second time.
    engine.rig.Advance(5s);
    EXPECT_EQ(engine.rig.events.Count("active " + first), 1U);
    EXPECT_EQ(engine.handler->Calls().size(), 2U);
}

TEST_F(HandsfreePhoneDeviceTest, AnIncomingCallWhileAnotherIsActiveIsIncoming) {
    ASSERT_TRUE(engine.StartToReady());
    const auto talking = engine.rig.phoneLine->PlaceFromPhone("+15550101", "A");
    engine.rig.Drain();
    engine.rig.phoneLine->RemoteAnswer(talking);
    engine.rig.Drain();
    EXPECT_EQ(engine.device->PhoneDevice()->CallState(), PhoneCallState::ACTIVE);
    (void)engine.rig.phoneLine->Ring("+15550102", "B");
    engine.rig.Drain();
    // The single call state has to stand for both calls, and the ringing one takes precedence over
    // the one being talked on.
    EXPECT_EQ(engine.device->PhoneDevice()->CallState(), PhoneCallState::INCOMING);
}

TEST_F(HandsfreePhoneDeviceTest, StopInReadyWithACallReportsDisconnectedThenIdle) {
    ASSERT_TRUE(engine.StartToReady());
    (void)engine.rig.phoneLine->PlaceFromPhone("+15550101", "A");
    engine.rig.Drain();
    phoneEvents.Clear();
    (void)engine.OnHf([this] { return engine.device->Stop(); });
    engine.rig.Drain();
    // The time is 0 because the clock has not moved since the start. The call is still up when
    // Stop runs, so IDLE comes from the stop and not from a hang-up.
    EXPECT_EQ(phoneEvents.Events(), (Strings{"DISCONNECTED @0", "IDLE"}));
    EXPECT_EQ(engine.device->PhoneDevice()->CallState(), PhoneCallState::IDLE);
}

TEST_F(HandsfreePhoneDeviceTest, ATickWhileThePreviousStillRunsIsDropped) {
    // Refused line access keeps the line down and the timer running. A second start of the
    // phone half holds the lock on a paused access request, so the next tick waits for it.
    engine.rig.phoneLine->SetAccessStatus(plat::bluetooth::DeviceAccessStatus::DeniedByUser);
    StartWithLink(true);
    ASSERT_EQ(Current(), State::LINE_ACCESS_DENIED);
    // Holds the next access request open until the gate is opened, which keeps the second start in
    // the middle of its work.
    const auto gate = engine.rig.phoneLine->PauseNext(SimPhoneLineOperation::RequestAccess);
    auto holding = engine.OnHf([this] {
        return engine.device->PhoneDevice()->Start(engine.rig.transportDeviceId, true);
    });
    // The second start has to reach the paused request before the clock moves, otherwise the ticks
    // would not find the lock taken.
    engine.rig.Drain();
    ASSERT_TRUE(gate->IsHolding());
    // The first tick enters the callback and waits for the lock; the second, two seconds later,
    // finds that callback still busy and is dropped with a log line.
    engine.rig.Advance(2s);
    engine.rig.Advance(2s);
    EXPECT_EQ(Logged("Already in callback"), 1U);
    gate->Open();
    engine.rig.Drain();
    EXPECT_TRUE(holding.IsCompleted());
    // The waiting tick ran once the lock came free; the dropped one never did.
    EXPECT_EQ(Logged("Connect timer event"), 1U);
}

TEST_F(HandsfreePhoneDeviceTest, OldBuildsDoNotListCalls) {
    ASSERT_TRUE(engine.StartToReady());
    // Set after READY, so the start has run under the version in force before. The build, 19499,
    // sits above the low 16 bits, and the override lasts until the end of the test.
    Brindlewave::Os::ScopedWindowsVersion old{(10ULL << 48) | (19499ULL << 16)};
    (void)engine.rig.phoneLine->PlaceFromPhone("+15550101", "A");
    engine.rig.Drain();
    engine.rig.events.Clear();
    auto listed = engine.OnHf([this] { return engine.device->EnumCalls(); });
    engine.rig.Drain();
    ASSERT_TRUE(listed.IsCompleted());
    EXPECT_FALSE(listed.Get().has_value());
    EXPECT_EQ(Logged("Not supported on Windows 10"), 1U);
    // An unsupported listing must not pass for an empty one: the result has no value, and no
    // active call is raised although one exists.
    EXPECT_TRUE(engine.rig.events.Events().empty());
}

TEST_F(HandsfreePhoneDeviceTest, BeforeInitThereIsNoPhoneSide) {
    // Created but never initialized, so there is no phone half to hand work to. The tasks below
    // are complete on return, which is why Get can follow without a drain.
    auto bare = HandsfreeDevice::Create(engine.rig.phoneLine, engine.rig.bluetooth->Store(),
                                        engine.rig.clock);
    EXPECT_FALSE(bare->Dial("1", "x").Get());
    EXPECT_FALSE(bare->DialWithResult("1", "x").Get().has_value());
    EXPECT_FALSE(bare->EnumCalls().Get().has_value());
    // There is no result to check; the call just has to return with no phone half present.
    bare->EnableRejectWithSms(true);
    EXPECT_EQ(bare->PhoneDevice(), nullptr);
}

}  // namespace
}  // namespace DadAV
