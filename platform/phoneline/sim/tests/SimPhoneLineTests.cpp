/*
 * Drives the simulated phone line platform by hand and compares the statuses, results and events
 * it yields with what is expected. Phone-side controls and PC-side async operations are issued
 * first, and their events and completions arrive when the manual loop is run, so nearly every
 * check follows a loop run or a drained task. A Bluetooth line needs both a registered app and a
 * connected transport device, which is why most tests connect before they ring or dial. One
 * fixture adds a manual clock and a Bluetooth simulator to test link timing, and another adds
 * in-memory background tasks to test which triggers start them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/ManualLoop.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"
#include "plat/phoneline/PhoneCallOrigin.h"
#include "plat/phoneline/PhoneTrigger.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

namespace plat::phoneline::sim {
namespace {

using Status = PhoneCallStatus;
using OpStatus = PhoneCallOperationStatus;

// Members are initialised in declaration order and depend on it: the store needs the loop, the
// platform needs both, and the transport id comes from the platform. Reordering them would hand an
// empty pointer to a later initialiser.
class SimPhoneLineTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualLoop> loop = ManualLoop::Create();
    std::shared_ptr<devices::InMemoryDeviceStore> store = devices::InMemoryDeviceStore::Create(loop);
    std::shared_ptr<SimPhoneLinePlatform> sim = SimPhoneLinePlatform::Create({loop, store, nullptr});
    std::string transport = sim->AddTransportDevice(Guid::NewGuid());
    std::vector<std::string> events;

    // Both handlers write into one list so that tests can check how different events interleave. A
    // call state change carries no call id and is logged as plain "state", while a notice is
    // logged with its call's id.
    SimPhoneLineTest() {
        (void)sim->CallStateChanged().Add([this] { events.push_back("state"); });
        (void)sim->IncomingCallNotice().Add(
            [this](const std::string& id, const Guid&) { events.push_back("notice " + id); });
    }

    // Registers the app and brings the link up, so the phone has its Bluetooth line.
    void Connect() {
        // A fatal assertion here leaves only this helper, not the calling test, which then
        // continues without a line. Such assertions also require the helper to return void.
        auto device = sim->TransportDeviceFromId(transport);
        ASSERT_NE(device, nullptr);
        device->RegisterApp();
        sim->SetConnected(transport, true);
        // Connecting only queues work; after this run a caller may read the new line at once.
        // Calling the helper with the link already up is allowed too, and then it is the
        // registration that brings the line.
        loop->RunUntilIdle();
    }

    // Follows the call's status changes into `events`.
    void Watch(const std::string& id) {
        auto call = sim->PhoneCallFromId(id);
        ASSERT_NE(call, nullptr);
        (void)call->StatusChanged().Add([this](const std::shared_ptr<IPhoneCall>& sender) {
            // The status is read when the event is delivered, not when it was raised. Two controls
            // issued without a loop run between them could therefore log the later status twice.
            events.push_back(sender->CallId() + " " + std::string(ToString(sender->Status())));
        });
    }

    // Runs everything that is queued, not just the work behind this task, so unrelated events are
    // delivered as well. A failed task throws from Get. The completion check is non-fatal because
    // a fatal one cannot be used in a function that returns a value.
    template <typename T>
    T Drain(const Task<T>& task) {
        loop->RunUntilIdle();
        EXPECT_TRUE(task.IsCompleted());
        return task.Get();
    }
};

// Each case starts from one ringing call and applies its controls one at a time. A real status
// change must log the call's status first and the platform-wide "state" second, and a control that
// changes no status must log nothing.
TEST_F(SimPhoneLineTest, PhoneControlsRaiseStatusThenCallStateOnTheLoopInOrder) {
    struct Case {
        const char* name;
        // Each step is one control; the loop runs dry after each, as a status read in a
        // handler gives the call's status of that moment.
        std::vector<std::function<void(SimPhoneLinePlatform&, const std::string& first)>> steps;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"answer on the phone", {[](auto& s, auto& id) { s.AnswerOnPhone(id); }},
         {"call-1 Talking", "state"}},
        {"reject on the phone", {[](auto& s, auto& id) { s.RejectOnPhone(id); }},
         {"call-1 Ended", "state"}},
        {"answer, hold, resume",
         {[](auto& s, auto& id) { s.AnswerOnPhone(id); },
          [](auto& s, auto& id) { s.HoldOnPhone(id); },
          [](auto& s, auto& id) { s.ResumeOnPhone(id); }},
         {"call-1 Talking", "state", "call-1 Held", "state", "call-1 Talking", "state"}},
        {"the other party hangs up", {[](auto& s, auto& id) { s.RemoteHangUp(id); }},
         {"call-1 Ended", "state"}},
        {"the network loses it", {[](auto& s, auto& id) { s.LoseCall(id); }},
         {"call-1 Lost", "state"}},
        {"hold on a ringing call changes nothing", {[](auto& s, auto& id) { s.HoldOnPhone(id); }},
         {}},
        {"swap on the phone",
         {[](auto& s, auto& id) { s.AnswerOnPhone(id); }, [](auto& s, auto&) { s.SwapOnPhone(); },
          [](auto& s, auto&) { s.SwapOnPhone(); }},
         {"call-1 Talking", "state", "call-1 Held", "state", "call-1 Talking", "state"}},
        {"merge brings the held call back",
         {[](auto& s, auto& id) { s.AnswerOnPhone(id); },
          [](auto& s, auto& id) { s.HoldOnPhone(id); }, [](auto& s, auto&) { s.MergeOnPhone(); }},
         {"call-1 Talking", "state", "call-1 Held", "state", "call-1 Talking", "state"}},
        {"caller id and notices raise no status",
         {[](auto& s, auto& id) { s.SetCallerId(id, "+15550199", "Zed"); },
          [](auto& s, auto& id) { s.DismissIncoming(id, 1, "busy"); },
          [](auto& s, auto& id) { (void)s.RequestCallOrigin(id); }},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh phone per case, so call ids restart.
        sim = SimPhoneLinePlatform::Create({loop, store, nullptr});
        // The member is overwritten because Connect looks the device up through it. The handler
        // added next is needed since the constructor's handlers belong to the replaced platform;
        // notices are not followed here, so none can show up in the expected lists.
        transport = sim->AddTransportDevice(Guid::NewGuid());
        (void)sim->CallStateChanged().Add([this] { events.push_back("state"); });
        Connect();
        const auto id = sim->Ring("+15550100", "Ann");
        Watch(id);
        // Whatever the ringing itself raises is delivered and then thrown away, so that the
        // expected list begins with the first control.
        loop->RunUntilIdle();
        events.clear();
        for (const auto& step : c.steps) {
            // The events of earlier steps stay in the list, so the size is compared with its value
            // before this step, not with zero. In "answer, hold, resume" the third step starts at
            // 4 and ends at 6.
            const auto before = events.size();
            step(*sim, id);
            EXPECT_EQ(events.size(), before) << "raised inside the control";
            loop->RunUntilIdle();
        }
        EXPECT_EQ(events, c.expected);
        events.clear();
    }
}

// Each case brings a new call into its starting status with phone-side controls, runs one PC
// operation and checks both the result and the status left behind. An operation that does not suit
// the status reports InvalidCallState and leaves the status as it was.
TEST_F(SimPhoneLineTest, PcOperationsFollowTheCallStatus) {
    struct Case {
        const char* name;
        std::function<Task<OpStatus>(IPhoneCall&)> op;
        Status from;
        OpStatus result;
        Status to;
    };
    const auto accept = [](IPhoneCall& c) { return c.AcceptIncomingAsync(); };
    const auto end = [](IPhoneCall& c) { return c.EndAsync(); };
    const auto hold = [](IPhoneCall& c) { return c.HoldAsync(); };
    const auto resume = [](IPhoneCall& c) { return c.ResumeFromHoldAsync(); };
    // Muting does not show in the call status: a talking call stays Talking, so the result is the
    // only thing its cases can tell apart.
    const auto mute = [](IPhoneCall& c) { return c.MuteAsync(); };
    const std::vector<Case> cases{
        {"accept a ringing call", accept, Status::Incoming, OpStatus::Succeeded, Status::Talking},
        {"accept a talking call", accept, Status::Talking, OpStatus::InvalidCallState,
         Status::Talking},
        {"end a ringing call", end, Status::Incoming, OpStatus::Succeeded, Status::Ended},
        {"end a held call", end, Status::Held, OpStatus::Succeeded, Status::Ended},
        {"end an ended call", end, Status::Ended, OpStatus::InvalidCallState, Status::Ended},
        {"hold a talking call", hold, Status::Talking, OpStatus::Succeeded, Status::Held},
        {"hold a ringing call", hold, Status::Incoming, OpStatus::InvalidCallState,
         Status::Incoming},
        {"resume a held call", resume, Status::Held, OpStatus::Succeeded, Status::Talking},
        {"resume a talking call", resume, Status::Talking, OpStatus::InvalidCallState,
         Status::Talking},
        {"mute a talking call", mute, Status::Talking, OpStatus::Succeeded, Status::Talking},
        {"mute an ended call", mute, Status::Ended, OpStatus::InvalidCallState, Status::Ended},
    };
    Connect();
    // All cases share one phone, so each call is ended before the next one rings; a leftover call
    // could be put on hold or counted by a later case. That last result is dropped because it
    // differs by case: a call already Ended answers InvalidCallState.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = sim->Ring("+15550100", "Ann");
        // Held can only be reached by way of Talking, since holding a ringing call changes
        // nothing. Both statuses therefore answer first, and Held adds one more control.
        if (c.from == Status::Talking || c.from == Status::Held) {
            sim->AnswerOnPhone(id);
        }
        if (c.from == Status::Held) {
            sim->HoldOnPhone(id);
        }
        if (c.from == Status::Ended) {
            sim->RemoteHangUp(id);
        }
        loop->RunUntilIdle();
        const auto call = sim->PhoneCallFromId(id);
        // A wrong starting status would make the rest of the case meaningless, so this check is
        // fatal and ends the whole test.
        ASSERT_EQ(call->Status(), c.from);
        const auto task = c.op(*call);
        // Even an operation that is refused must complete through the loop, so that callers never
        // see a result before the call has returned.
        EXPECT_FALSE(task.IsCompleted()) << "completed inside the call";
        EXPECT_EQ(Drain(task), c.result);
        EXPECT_EQ(call->Status(), c.to);
        (void)Drain(call->EndAsync());
    }
}

TEST_F(SimPhoneLineTest, AcceptingHoldsTheTalkingCallAndMovesAudioToThePc) {
    Connect();
    const auto first = sim->Ring("+15550100", "Ann");
    // Answering on the phone leaves the first call's audio there. Accepting the second from the PC
    // sends that call's audio to the PC, so the two audio checks below expect different devices.
    sim->AnswerOnPhone(first);
    const auto second = sim->Ring("+15550111", "Bob");
    loop->RunUntilIdle();
    const auto call = sim->PhoneCallFromId(second);
    EXPECT_EQ(Drain(call->AcceptIncomingAsync()), OpStatus::Succeeded);
    // Nobody asked for the hold: it is a side effect of accepting another call while this one was
    // talking.
    EXPECT_EQ(sim->PhoneCallFromId(first)->Status(), Status::Held);
    EXPECT_EQ(call->AudioDevice(), PhoneCallAudioDevice::LocalDevice);
    EXPECT_EQ(sim->PhoneCallFromId(first)->AudioDevice(), PhoneCallAudioDevice::RemoteDevice);
    EXPECT_TRUE(sim->IsCallActive());
    // The second call was the only one ringing, and accepting it leaves none.
    EXPECT_FALSE(sim->IsCallIncoming());
}

TEST_F(SimPhoneLineTest, WithoutHoldSupportHoldFailsAndNothingChanges) {
    Connect();
    const auto id = sim->Ring("+15550100", "Ann");
    sim->AnswerOnPhone(id);
    // Support is switched off for this call alone, after it is Talking. The status does allow a
    // hold, so the refusal comes back as OtherFailure and not as InvalidCallState.
    sim->SetHoldSupported(id, false);
    loop->RunUntilIdle();
    const auto call = sim->PhoneCallFromId(id);
    EXPECT_EQ(Drain(call->HoldAsync()), OpStatus::OtherFailure);
    EXPECT_EQ(call->Status(), Status::Talking);
}

TEST_F(SimPhoneLineTest, TheIncomingNoticeNeedsTheAppRegistered) {
    sim->SetConnected(transport, true);  // connected, but nobody registered
    const auto unregistered = sim->Ring("+15550100", "Ann");
    loop->RunUntilIdle();
    // Searching for this call's own id lets other events, such as "state", be present without
    // upsetting the check.
    EXPECT_EQ(std::count(events.begin(), events.end(), "notice " + unregistered), 0);
    EXPECT_TRUE(sim->Lines().empty());

    // The link is already up, so this shows that registering late still produces the line and that
    // connecting again does not add a second one.
    Connect();
    ASSERT_EQ(sim->Lines().size(), 1U);
    const auto registered = sim->Ring("+15550111", "Bob");
    loop->RunUntilIdle();
    // Calling back on an empty vector is undefined behaviour, hence the fatal check first. The
    // notice must also be the last event logged for the ringing call.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "notice " + registered);
}

// Follows a dialed call, a ringing call and a line object across a link loss. The objects the test
// already holds stay usable and report the loss, while the line can no longer be looked up by its
// id.
TEST_F(SimPhoneLineTest, LinkLossRemovesTheLineAndLosesItsCalls) {
    Connect();
    const auto lineId = sim->Lines().at(0);
    const auto line = Drain(sim->PhoneLineFromIdAsync(lineId));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->TransportDeviceId(), transport);
    const auto dialed = Drain(line->DialWithResultAsync("+15550100", "Ann"));
    ASSERT_NE(dialed.DialedCall, nullptr);
    // With no dial result set beforehand, dialing succeeds and the call waits in Dialing.
    EXPECT_EQ(dialed.DialedCall->Status(), Status::Dialing);
    const auto ringing = sim->Ring("+15550111", "Bob");
    loop->RunUntilIdle();
    const auto listed = Drain(line->GetAllActivePhoneCallsAsync());
    // Guards the indexing that follows. The dialed call comes first because it was created before
    // the ringing one.
    ASSERT_EQ(listed.AllActivePhoneCalls.size(), 2U);
    EXPECT_EQ(listed.AllActivePhoneCalls[0]->CallId(), dialed.DialedCall->CallId());

    sim->SetConnected(transport, false);
    loop->RunUntilIdle();
    EXPECT_TRUE(sim->Lines().empty());
    EXPECT_EQ(dialed.DialedCall->Status(), Status::Lost);
    // A lost call can still be found by its id, although its line is gone.
    EXPECT_EQ(sim->PhoneCallFromId(ringing)->Status(), Status::Lost);
    EXPECT_EQ(Drain(sim->PhoneLineFromIdAsync(lineId)), nullptr);
    // What the PC asks of the lost calls and the gone line answers ConnectionLost.
    EXPECT_EQ(Drain(dialed.DialedCall->EndAsync()), OpStatus::ConnectionLost);
    EXPECT_EQ(Drain(dialed.DialedCall->MuteAsync()), OpStatus::ConnectionLost);
    // The line object was fetched before the loss. Its operations complete with a status instead
    // of throwing, and dialing and listing each use their own status type.
    EXPECT_EQ(Drain(line->DialWithResultAsync("+15550100", "Ann")).DialCallStatus,
              OpStatus::ConnectionLost);
    EXPECT_EQ(Drain(line->GetAllActivePhoneCallsAsync()).OperationStatus,
              PhoneLineOperationStatus::ConnectionLost);
    // Lost by the network instead, a call answers as any ended one.
    sim->SetConnected(transport, true);
    loop->RunUntilIdle();
    const auto dropped = sim->Ring("+15550122", "Cy");
    // This call also ends up as Lost, but its link stays up. The status alone therefore does not
    // decide the answer: ConnectionLost is for calls that went down with the link,
    // InvalidCallState for this one.
    sim->LoseCall(dropped);
    loop->RunUntilIdle();
    EXPECT_EQ(Drain(sim->PhoneCallFromId(dropped)->EndAsync()), OpStatus::InvalidCallState);
    sim->SetConnected(transport, false);
    loop->RunUntilIdle();
    // The device record outlives the connection; only its connected property turns false. The
    // property must be present and hold a bool, as std::get throws on another type.
    const auto record = store->Find(transport);
    ASSERT_TRUE(record.has_value());
    const auto* connected = record->Properties.Find(kTransportConnectedProperty);
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(std::get<bool>(*connected), false);
}

TEST_F(SimPhoneLineTest, FailNextFailsOnceWithThePlatformCode) {
    Connect();
    const auto id = sim->Ring("+15550100", "Ann");
    loop->RunUntilIdle();
    const auto call = sim->PhoneCallFromId(id);
    // The code does not fit a positive 32-bit signed value, so the cast stores 0x800706BA as
    // -2147023174. The check below casts it back to unsigned to compare the same bits.
    sim->FailNext(SimPhoneLineOperation::Accept, static_cast<std::int32_t>(0x800706BA));
    const auto failed = call->AcceptIncomingAsync();
    loop->RunUntilIdle();
    // Caught by hand instead of with EXPECT_THROW because the code inside the exception has to be
    // read. The explicit failure covers the path where nothing is thrown.
    try {
        (void)failed.Get();
        ADD_FAILURE() << "the accept did not fail";
    } catch (const PlatformException& ex) {
        EXPECT_EQ(static_cast<std::uint32_t>(ex.HResult()), 0x800706BAU);
    }
    // An injected failure replaces the operation: the call keeps ringing and can still be
    // accepted.
    EXPECT_EQ(call->Status(), Status::Incoming);

    sim->FailNext(SimPhoneLineOperation::RequestAccess, static_cast<std::int32_t>(0x80070005));
    const auto device = sim->TransportDeviceFromId(transport);
    const auto denied = device->RequestAccessAsync();
    loop->RunUntilIdle();
    // An access-denied code surfaces as its own exception type, so callers can catch it apart from
    // other platform errors.
    EXPECT_THROW((void)denied.Get(), UnauthorizedAccessException);
    // Shows that the earlier accept failure was used up by one attempt, and that a failure set for
    // another operation does not touch this one.
    EXPECT_EQ(Drain(call->AcceptIncomingAsync()), OpStatus::Succeeded);

    sim->SetFromIdFails(true);
    EXPECT_EQ(sim->TransportDeviceFromId(transport), nullptr);
    const auto journal = sim->Journal();
    // The journal records attempts, not successes: one failed accept and one successful accept
    // give 2.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Accept " + id), 2);
}

TEST_F(SimPhoneLineTest, TheLineWatcherEnumeratesThenFollowsLinesUntilStopped) {
    // This line depends on no transport device, so it exists before Connect and is what the
    // watcher finds during its enumeration.
    const auto cellular = sim->AddLine(PhoneLineTransport::Cellular, "modem");
    // This local is the phone line store and hides the fixture's device store of the same name for
    // the rest of the test.
    const auto store = Drain(sim->RequestStoreAsync());
    ASSERT_NE(store, nullptr);
    const auto watcher = store->RequestLineWatcher();
    ASSERT_NE(watcher, nullptr);
    std::vector<std::string> seen;
    (void)watcher->LineAdded().Add([&seen](const Guid& id) { seen.push_back("+" + id.ToString()); });
    (void)watcher->LineRemoved().Add(
        [&seen](const Guid& id) { seen.push_back("-" + id.ToString()); });
    (void)watcher->EnumerationCompleted().Add([&seen] { seen.push_back("done"); });
    (void)watcher->Stopped().Add([&seen] { seen.push_back("stopped"); });
    watcher->Start();
    // The watcher counts as started as soon as Start returns, before the loop has run, so a second
    // Start throws at once while no event has been raised yet.
    EXPECT_THROW(watcher->Start(), InvalidOperationException);
    EXPECT_TRUE(seen.empty());
    loop->RunUntilIdle();
    EXPECT_EQ(watcher->Status(), PhoneLineWatcherStatus::EnumerationCompleted);
    Connect();
    // The expected list holds only if the first entry is the Bluetooth line and not the cellular
    // line added earlier.
    const auto bluetooth = sim->Lines().at(0);
    // The loop is not run between losing the link and stopping. The removal must still be
    // reported, and "stopped" must come after it.
    sim->SetConnected(transport, false);
    watcher->Stop();
    loop->RunUntilIdle();
    // The line comes back after the stop, and the list below must not show it.
    sim->SetConnected(transport, true);
    loop->RunUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"+" + cellular.ToString(), "done",
                                              "+" + bluetooth.ToString(),
                                              "-" + bluetooth.ToString(), "stopped"}));
    const auto line = Drain(sim->PhoneLineFromIdAsync(cellular));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Transport(), PhoneLineTransport::Cellular);

    sim->SetStoreNull(true);
    EXPECT_EQ(Drain(sim->RequestStoreAsync()), nullptr);
}

TEST_F(SimPhoneLineTest, PhoneSideNoticesAndCallerId) {
    Connect();
    std::vector<std::string> notices;
    (void)sim->CallDismissedNotice().Add([&notices](std::int32_t reason, const std::string& number,
                                                    const std::string& name,
                                                    const std::string& text) {
        notices.push_back("dismissed " + std::to_string(reason) + " " + number + " " + name +
                          " " + text);
    });
    (void)sim->CallOriginNotice().Add([&notices](const std::string& request,
                                                 const std::string& number) {
        notices.push_back("origin " + request + " " + number);
    });
    const auto id = sim->Ring("+15550100", "Ann");
    loop->RunUntilIdle();
    const auto call = sim->PhoneCallFromId(id);
    sim->SetCallerId(id, "+15550199", "Zed");
    // Draining also lets the caller id change take effect, so the info holds the new number and
    // name instead of those given to Ring. Both notices below use the new values too.
    const auto info = Drain(call->GetPhoneCallInfoAsync());
    EXPECT_EQ(info.PhoneNumber, "+15550199");
    EXPECT_EQ(info.DisplayName, "Zed");
    sim->DismissIncoming(id, 2, "Can't talk now");
    // The request id is returned at once although its notice is raised later, which lets the test
    // match the two.
    const auto request = sim->RequestCallOrigin(id);
    EXPECT_TRUE(notices.empty()) << "raised inside the control";
    loop->RunUntilIdle();
    EXPECT_EQ(notices, (std::vector<std::string>{"dismissed 2 +15550199 Zed Can't talk now",
                                                 "origin " + request + " +15550199"}));

    std::vector<PhoneCallAudioDevice> audio;
    (void)call->AudioDeviceChanged().Add(
        [&audio](const std::shared_ptr<IPhoneCall>& sender) { audio.push_back(sender->AudioDevice()); });
    // The same target is given twice and only one change is expected: moving audio to the device
    // it already uses raises nothing.
    sim->TransferAudio(id, PhoneCallAudioDevice::LocalDevice);
    sim->TransferAudio(id, PhoneCallAudioDevice::LocalDevice);
    loop->RunUntilIdle();
    EXPECT_EQ(audio, std::vector<PhoneCallAudioDevice>{PhoneCallAudioDevice::LocalDevice});
}

// A paused operation starts but stops at its gate, leaving the call untouched. This lets a test
// look at the moment when a request is under way and unanswered.
TEST_F(SimPhoneLineTest, PausedOperationsWaitForTheirGate) {
    Connect();
    const auto id = sim->Ring("+15550100", "Ann");
    loop->RunUntilIdle();
    const auto call = sim->PhoneCallFromId(id);
    const auto gate = sim->PauseNext(SimPhoneLineOperation::Accept);
    const auto accepted = call->AcceptIncomingAsync();
    loop->RunUntilIdle();
    EXPECT_FALSE(accepted.IsCompleted());
    // The gate holds only once the operation has reached it, so the loop has to run before this is
    // true.
    EXPECT_TRUE(gate->IsHolding());
    EXPECT_EQ(call->Status(), Status::Incoming);
    // Opening the gate only queues the rest of the work; the accept finishes and the status
    // changes in the next loop run.
    gate->Open();
    EXPECT_FALSE(accepted.IsCompleted()) << "completed inside Open";
    EXPECT_EQ(Drain(accepted), OpStatus::Succeeded);
    EXPECT_EQ(call->Status(), Status::Talking);
    // Only the next one was paused.
    EXPECT_EQ(Drain(call->EndAsync()), OpStatus::Succeeded);
}

TEST_F(SimPhoneLineTest, DialAndEnumerationResultsCanBeSet) {
    Connect();
    const auto line = Drain(sim->PhoneLineFromIdAsync(sim->Lines().at(0)));
    ASSERT_NE(line, nullptr);
    sim->SetNextDialResult(OpStatus::OtherFailure);
    const auto refused = Drain(line->DialWithResultAsync("+15550100", "Ann"));
    EXPECT_EQ(refused.DialCallStatus, OpStatus::OtherFailure);
    // A refused dial gives a null call, so callers must look at the status before using it.
    EXPECT_EQ(refused.DialedCall, nullptr);
    // The optional second value sets the status the new call starts in, here Talking instead of
    // the usual Dialing.
    sim->SetNextDialResult(OpStatus::Succeeded, Status::Talking);
    const auto dialed = Drain(line->DialWithResultAsync("+15550100", "Ann"));
    ASSERT_NE(dialed.DialedCall, nullptr);
    EXPECT_EQ(dialed.DialedCall->Status(), Status::Talking);

    // The forced status answers one listing and comes with no calls, even though one is active.
    // The next listing returns to normal and finds 1, as the refused dial left no call behind.
    sim->SetNextEnumerationStatus(PhoneLineOperationStatus::TimedOut);
    const auto timedOut = Drain(line->GetAllActivePhoneCallsAsync());
    EXPECT_EQ(timedOut.OperationStatus, PhoneLineOperationStatus::TimedOut);
    EXPECT_TRUE(timedOut.AllActivePhoneCalls.empty());
    EXPECT_EQ(Drain(line->GetAllActivePhoneCallsAsync()).AllActivePhoneCalls.size(), 1U);

    const auto watcher = Drain(sim->RequestStoreAsync())->RequestLineWatcher();
    std::vector<std::string> seen;
    (void)watcher->EnumerationCompleted().Add([&seen] { seen.push_back("done"); });
    (void)watcher->Stopped().Add([&seen] { seen.push_back("stopped"); });
    watcher->Start();
    // The abort comes before the loop has run, so the watcher stops without ever completing its
    // enumeration and "done" is never logged.
    sim->AbortLineWatchers();
    loop->RunUntilIdle();
    EXPECT_EQ(watcher->Status(), PhoneLineWatcherStatus::Stopped);
    EXPECT_EQ(seen, std::vector<std::string>{"stopped"});
}

// A phone of the Bluetooth simulator whose transport device follows its link.
class AttachedPhoneTest : public ::testing::Test {
protected:
    // The loop and clock have initialisers and so exist before this body runs. Both simulators
    // must be given the same two objects, and the phone line platform must use the Bluetooth
    // platform's store, or time and device records would drift apart. Registering here means each
    // connection brings a line.
    AttachedPhoneTest() {
        bluetooth::sim::SimPlatformOptions options;
        options.Clock = clock;
        options.Context = loop;
        bt = bluetooth::sim::SimBluetoothPlatform::Create(options);
        bluetooth::sim::SimPhoneConfig config;
        config.ClassicAddress = 0xA4C3F0112233ULL;
        config.LeAddress = 0x5D2E11445566ULL;
        phone = bt->AddPhone(config);
        sim = SimPhoneLinePlatform::Create({loop, bt->Store(), clock});
        transport = sim->AttachPhone(phone, std::chrono::seconds(1));
        sim->TransportDeviceFromId(transport)->RegisterApp();
        loop->RunUntilIdle();
    }

    // A missing record, a missing property or one that is not a bool all count as not connected.
    // The record is kept in a local because the property pointer points into it.
    [[nodiscard]] bool Connected() const {
        const auto record = bt->Store()->Find(transport);
        const auto* connected =
            record ? record->Properties.FindAs<bool>(kTransportConnectedProperty) : nullptr;
        return connected != nullptr && *connected;
    }
    // Moving the clock only makes timers due; running the loop afterwards lets their work happen.
    void Advance(Duration step) {
        clock->Advance(step);
        loop->RunUntilIdle();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualLoop> loop = ManualLoop::Create();
    std::shared_ptr<bluetooth::sim::SimBluetoothPlatform> bt;
    std::shared_ptr<bluetooth::sim::SimPhone> phone;
    std::shared_ptr<SimPhoneLinePlatform> sim;
    std::string transport;
};

TEST_F(AttachedPhoneTest, TheTransportDeviceFollowsTheLinkAndTheHandsfreeSwitch) {
    using std::chrono::milliseconds;
    const auto classic = bluetooth::BluetoothTransport::Classic;
    EXPECT_FALSE(Connected());
    ASSERT_TRUE(phone->ConnectLink(classic));
    // The link event has to be handled before time moves, so that the one-second wait starts now.
    // It then runs out at 999 + 1 = 1000 ms and not a step earlier.
    loop->RunUntilIdle();
    Advance(milliseconds(999));
    EXPECT_FALSE(Connected()) << "connected before the settle time";
    Advance(milliseconds(1));
    EXPECT_TRUE(Connected());
    ASSERT_EQ(sim->Lines().size(), 1U);
    const auto id = sim->Ring("+15550100", "Ann");
    loop->RunUntilIdle();

    // Going down has no settle time: the device is disconnected after a loop run, with the clock
    // standing still.
    phone->DropLink(classic);
    loop->RunUntilIdle();
    EXPECT_FALSE(Connected());
    EXPECT_TRUE(sim->Lines().empty());
    EXPECT_EQ(sim->PhoneCallFromId(id)->Status(), Status::Lost);

    // Up and down within the settle time: never connected.
    ASSERT_TRUE(phone->ConnectLink(classic));
    loop->RunUntilIdle();
    // The link is dropped halfway through the wait. Moving on by 2 s passes the original deadline
    // at 1 s, so a wait that had not been cancelled would connect the device here.
    Advance(milliseconds(500));
    phone->DropLink(classic);
    Advance(std::chrono::seconds(2));
    EXPECT_FALSE(Connected());

    ASSERT_TRUE(phone->ConnectLink(classic));
    loop->RunUntilIdle();
    Advance(std::chrono::seconds(1));
    EXPECT_TRUE(Connected());
    // The Bluetooth link stays up during this part. Turning the switch off disconnects the
    // transport device by itself, and turning it on again connects it after the settle time
    // without a new link.
    sim->SetHandsfreeEnabled(transport, false);
    loop->RunUntilIdle();
    EXPECT_FALSE(Connected());
    EXPECT_TRUE(sim->Lines().empty());
    sim->SetHandsfreeEnabled(transport, true);
    Advance(std::chrono::seconds(1));
    EXPECT_TRUE(Connected());
}

// The phone-trigger tasks of an app, one per trigger type, each recording what it received.
class PhoneTriggerTasksTest : public SimPhoneLineTest {
protected:
    std::shared_ptr<appmodel::BackgroundTaskPlatform> tasks =
        appmodel::BackgroundTaskPlatform::CreateInMemory();
    // Guards the list of started tasks, because the activation handler may run on a different
    // thread from the test that reads the list.
    std::mutex mutex;
    std::vector<std::string> started;  // "<task> <what its details carried>"
    TaskCompletionSource<void> all_started;
    // A test sets this before it causes the first trigger. At 0 it never matches, since the list
    // already holds one entry when the sizes are compared, so the completion source stays unset.
    std::size_t expected = 0;

    PhoneTriggerTasksTest() {
        // The base fixture is built first, so its platform exists here. Its notices now also start
        // the tasks registered below, whose handler is in place before a phone event can occur.
        sim->FireTriggerTasksOn(tasks);
        Register("Incoming", PhoneTriggerType::IncomingCallNotification);
        Register("Dismissed", PhoneTriggerType::IncomingCallDismissed);
        Register("Origin", PhoneTriggerType::CallOriginDataRequest);
        tasks->SetActivationHandler([this](std::shared_ptr<appmodel::IBackgroundTaskInstance> run) {
            Record(run->Task()->Name(), *run->TriggerDetails());
        });
    }

    // Kept apart from the constructor because fatal assertions cannot be used directly in one. The
    // false argument makes the trigger repeatable instead of one-shot.
    void Register(const std::string& name, PhoneTriggerType type) {
        appmodel::BackgroundTaskBuilder builder(tasks);
        builder.Name(name);
        builder.SetTrigger(std::make_shared<PhoneTrigger>(type, false));
        ASSERT_NE(builder.Register(), nullptr);
    }

    // Turns a task run into one line of text. A pointer dynamic_cast gives null when the type does
    // not match, so details of another type leave only the task name, which would fail the
    // comparison in the test.
    void Record(const std::string& task, const appmodel::IBackgroundTriggerDetails& details) {
        std::string seen = task;
        if (const auto* incoming =
                dynamic_cast<const PhoneIncomingCallNotificationTriggerDetails*>(&details)) {
            seen += " " + incoming->CallId() + " " + incoming->LineId().ToString();
        } else if (const auto* dismissed =
                       dynamic_cast<const PhoneIncomingCallDismissedTriggerDetails*>(&details)) {
            seen += " " + std::string(ToString(dismissed->Reason())) + " " +
                    dismissed->PhoneNumber() + " " + dismissed->DisplayName() + " " +
                    dismissed->TextReplyMessage();
        } else if (const auto* origin =
                       dynamic_cast<const PhoneCallOriginDataRequestTriggerDetails*>(&details)) {
            seen += " " + origin->RequestId() + " " + origin->PhoneNumber();
        }
        // The decision is made under the lock, so exactly one run sees the expected size. The
        // result is set after unlocking, because the woken test takes this mutex and may then
        // finish and destroy the fixture.
        bool all = false;
        {
            std::lock_guard lock(mutex);
            started.push_back(seen);
            all = started.size() == expected;
        }
        if (all) {
            (void)all_started.TrySetResult();  // the last touch of the fixture
        }
    }
};

TEST_F(PhoneTriggerTasksTest, EachNoticeStartsOnlyTheTasksOfItsTriggerType) {
    EXPECT_EQ(PhoneTrigger::KindNameOf(PhoneTriggerType::IncomingCallNotification),
              "phoneIncomingCallNotification");
    // Reads back what the registration stored for the task: the trigger type as its number, 4, and
    // the repeatable setting passed in by Register.
    const auto fields = tasks->DescribedTriggerFields("Origin");
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(*fields->Find("triggerType")->TryGet<std::int32_t>(), 4);
    EXPECT_FALSE(*fields->Find("oneShot")->TryGet<bool>());
    Connect();
    // Three tasks are registered and each notice should start one of them. A notice that started
    // every task would produce lines without a match in the expected list.
    expected = 3;
    const auto id = sim->Ring("+15550100", "Ann");
    loop->RunUntilIdle();
    sim->DismissIncoming(id, 2, "Can't talk now");
    loop->RunUntilIdle();
    const auto request = sim->RequestCallOrigin(id);
    loop->RunUntilIdle();
    // This waits in real time, not on the manual loop, because the task runs may finish on other
    // threads. The limit turns a run that never starts into a failure instead of a hang.
    ASSERT_TRUE(all_started.GetTask().WaitFor(std::chrono::seconds(20)));
    const auto line = sim->Lines().at(0).ToString();
    std::lock_guard lock(mutex);
    // The runs may be recorded in any order, so they are sorted to make the comparison stable.
    // Reason 2 given to DismissIncoming shows up as TextReply.
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, (std::vector<std::string>{
                           "Dismissed TextReply +15550100 Ann Can't talk now",
                           "Incoming " + id + " " + line,
                           "Origin " + request + " +15550100"}));
}

TEST_F(PhoneTriggerTasksTest, ACallOnALineWithoutTheAppStartsNothingAndOriginsAreRecorded) {
    // The transport device is connected but the app never registered with it.
    sim->SetConnected(transport, true);
    (void)sim->Ring("+15550100", "Ann");
    loop->RunUntilIdle();
    EXPECT_TRUE(tasks->RunningInstances().empty());
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(started.empty());
    }

    // Routes the static manager classes to this simulator. The call counts as incoming even though
    // no app is registered and no line is present.
    ScopedPhoneLinePlatform installed(sim);
    EXPECT_TRUE(PhoneCallManager::IsCallIncoming());
    EXPECT_FALSE(PhoneCallManager::IsCallActive());
    PhoneCallOriginManager::SetCallOrigin("origin-9", {"Ann (mobile)", nullptr});
    const auto origins = sim->CallOrigins();
    ASSERT_EQ(origins.size(), 1U);
    EXPECT_EQ(origins[0].RequestId, "origin-9");
    EXPECT_EQ(origins[0].Origin.DisplayName, "Ann (mobile)");
}

}  // namespace
}  // namespace plat::phoneline::sim
