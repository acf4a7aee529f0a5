#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "DadAV/HfThreading.h"
#include "DadAV/Testing/HfEngineRig.h"
#include "plat/Exception.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

namespace DadAV {
namespace {

using namespace std::chrono_literals;
using plat::phoneline::sim::SimPhoneLineOperation;
using Strings = std::vector<std::string>;

// The handler on the simulated phone, with calls named by their caller and every notice
// recorded as "<event> <name> <status>[ in <conference name>]".
class CallDriver {
public:
    CallDriver() {
        (void)engine.handler->NewCallInfo().Add(
            [this](const PhoneCallHandler::Sender&, const std::shared_ptr<PhoneCallInfo>& info) {
                notices.Record(Describe("new", *info));
            });
        (void)engine.handler->StatusChanged().Add(
            [this](const PhoneCallHandler::Sender&, const std::shared_ptr<PhoneCallInfo>& info) {
                notices.Record(Describe("status", *info));
            });
    }

    static std::string Describe(const char* what, const PhoneCallInfo& info) {
        const auto values = info.Snapshot();
        std::string text = std::string(what) + " " + values.DisplayName + " " +
                           std::string(plat::phoneline::ToString(values.Status));
        if (values.InConference) {
            text += " in " + values.ConferenceCallDisplayName;
        }
        return text;
    }

    // A call placed on the phone, tracked while dialing, then answered by the other party.
    void Talking(const std::string& name) {
        const auto id = engine.rig.phoneLine->PlaceFromPhone("+1555" + name, name);
        ids[name] = id;
        engine.rig.Drain();
        engine.Track(id);
        engine.rig.phoneLine->RemoteAnswer(id);
        engine.rig.Drain();
    }
    void Incoming(const std::string& name) {
        ids[name] = engine.RingAndTrack("+1555" + name, name);
    }
    template <typename F>
    void Run(F work) {
        auto task = engine.OnHf(std::move(work));
        engine.rig.Drain();
        ASSERT_TRUE(task.IsCompleted());
        task.Get();
    }

    Testing::EventRecorder notices;  // outlives the engine, whose stop still reports
    Testing::HfEngineRig engine;
    std::map<std::string, std::string> ids;
};

// The simulated platform, except that it can forget a call (as the platform does for a call
// it dropped while the handler still tracks it).
class ForgetfulPlatform final : public plat::phoneline::IPhoneLinePlatform {
public:
    explicit ForgetfulPlatform(std::shared_ptr<plat::phoneline::IPhoneLinePlatform> inner)
        : inner_(std::move(inner)) {}
    std::string forgotten;

    std::string GetDeviceSelector(plat::phoneline::PhoneLineTransport transport) const override {
        return inner_->GetDeviceSelector(transport);
    }
    std::shared_ptr<plat::phoneline::IPhoneLineTransportDevice> TransportDeviceFromId(
        const std::string& id) override {
        return inner_->TransportDeviceFromId(id);
    }
    plat::Task<std::shared_ptr<plat::phoneline::IPhoneCallStore>> RequestStoreAsync() override {
        return inner_->RequestStoreAsync();
    }
    plat::Task<std::shared_ptr<plat::phoneline::IPhoneLine>> PhoneLineFromIdAsync(
        plat::Guid id) override {
        return inner_->PhoneLineFromIdAsync(id);
    }
    std::shared_ptr<plat::phoneline::IPhoneCall> PhoneCallFromId(const std::string& id) override {
        return id == forgotten ? nullptr : inner_->PhoneCallFromId(id);
    }
    plat::phoneline::AppCapabilityAccessStatus CheckAppCapability(
        const std::string& capability) override {
        return inner_->CheckAppCapability(capability);
    }
    plat::Event<>& CallStateChanged() override { return inner_->CallStateChanged(); }
    bool IsCallIncoming() const override { return inner_->IsCallIncoming(); }
    bool IsCallActive() const override { return inner_->IsCallActive(); }
    plat::Event<const std::string&, const plat::Guid&>& IncomingCallNotice() override {
        return inner_->IncomingCallNotice();
    }
    plat::Event<std::int32_t, const std::string&, const std::string&, const std::string&>&
    CallDismissedNotice() override {
        return inner_->CallDismissedNotice();
    }
    plat::Event<const std::string&, const std::string&>& CallOriginNotice() override {
        return inner_->CallOriginNotice();
    }

private:
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> inner_;
};

class PhoneCallHandlerTest : public ::testing::Test {
protected:
    [[nodiscard]] std::size_t Logged(std::string_view part) const {
        return Testing::CountLogged(log->Lines(), part);
    }
    [[nodiscard]] long Journaled(const std::string& entry) const {
        const auto journal = calls.engine.rig.phoneLine->Journal();
        return std::count(journal.begin(), journal.end(), entry);
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    CallDriver calls;
};

TEST(ConferenceCallTest, ConferencesFollowTheStatusesOfTheTrackedCalls) {
    struct Case {
        const char* name;
        std::function<void(CallDriver&)> before;
        std::function<void(CallDriver&)> last;
        Strings notices;
    };
    auto sim = [](CallDriver& d) { return d.engine.rig.phoneLine; };
    const std::vector<Case> cases{
        {"two talking",
         [](CallDriver& d) { d.Talking("A"); },
         [](CallDriver& d) { d.Talking("B"); },
         {"new B Dialing", "status A Talking in A & B", "status B Talking in A & B"}},
        {"two held",
         [](CallDriver& d) { d.Talking("A"), d.Talking("B"); },
         [sim](CallDriver& d) {
             sim(d)->SwapOnPhone();
             d.engine.rig.Drain();
         },
         {"status B Talking", "status A Held", "status A Held in A & B", "status B Held in A & B"}},
        {"three talking, one ends",
         [](CallDriver& d) { d.Talking("A"), d.Talking("B"), d.Talking("C"); },
         [sim](CallDriver& d) {
             sim(d)->RemoteHangUp(d.ids["C"]);
             d.engine.rig.Drain();
         },
         {"status B Talking in A & B", "status A Talking in A & B", "status C Ended"}},
        {"two talking, one held",
         [](CallDriver& d) { d.Talking("A"), d.Talking("B"); },
         [sim](CallDriver& d) {
             sim(d)->HoldOnPhone(d.ids["B"]);
             d.engine.rig.Drain();
         },
         {"status A Talking", "status B Held"}},
        {"talking and incoming",
         [](CallDriver& d) { d.Talking("A"); },
         [](CallDriver& d) { d.Incoming("B"); },
         {"new B Incoming"}},
        {"a conference and a new incoming call",
         [](CallDriver& d) { d.Talking("A"), d.Talking("B"); },
         [](CallDriver& d) { d.Incoming("C"); },
         {"status B Talking in A & B", "status A Talking in A & B", "new C Incoming"}},
        {"caller information renames a member",
         [](CallDriver& d) { d.Talking("A"), d.Talking("B"); },
         [](CallDriver& d) {
             d.Run([&d]() -> plat::Task<void> {
                 d.engine.handler->SetCallerInfo(d.ids["B"], "Bea", "/photos/bea.png");
                 return plat::CompletedTask();
             });
         },
         {"status A Talking in A & Bea", "status Bea Talking in A & Bea"}},
        {"a freed slot goes to the next call",
         [sim](CallDriver& d) {
             d.Talking("A"), d.Talking("B"), d.Talking("C");
             sim(d)->RemoteHangUp(d.ids["A"]);
             d.engine.rig.Drain();
         },
         [](CallDriver& d) { d.Talking("D"); },
         // A dialing call re-evaluates the conference it does not join.
         {"status C Talking in B & C", "status B Talking in B & C", "new D Dialing",
          "status B Talking in D & B & C", "status C Talking in D & B & C",
          "status D Talking in D & B & C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallDriver driver;
        c.before(driver);
        driver.notices.Clear();
        c.last(driver);
        EXPECT_EQ(driver.notices.Events(), c.notices);
    }
}

TEST_F(PhoneCallHandlerTest, HangingUpAllEndsTheActiveCallThenTheHeldOne) {
    calls.Talking("A");
    calls.Talking("B");
    calls.engine.rig.phoneLine->HoldOnPhone(calls.ids["A"]);
    calls.engine.rig.Drain();
    calls.notices.Clear();
    calls.Run([this] { return calls.engine.handler->DeclineCall(std::nullopt); });
    EXPECT_EQ(Journaled("End " + calls.ids["B"]), 1);
    EXPECT_EQ(Journaled("End " + calls.ids["A"]), 1);
    EXPECT_EQ(Logged("Hangup callId " + calls.ids["A"] + " after " + calls.ids["B"] + " ends"), 1U);
    EXPECT_TRUE(calls.engine.handler->Calls().empty());
    EXPECT_EQ(calls.notices.Events(), (Strings{"status B Ended", "status A Ended"}));
}

TEST_F(PhoneCallHandlerTest, AFailedEndDefersNothing) {
    calls.Talking("A");
    calls.Talking("B");
    calls.engine.rig.phoneLine->HoldOnPhone(calls.ids["B"]);
    calls.engine.rig.Drain();
    // A ends on the phone, but its end is still being processed: the handler still sees it
    // talking, and ending it answers InvalidCallState.
    const auto gate = calls.engine.rig.phoneLine->PauseNext(SimPhoneLineOperation::CallInfo);
    calls.engine.rig.phoneLine->RemoteHangUp(calls.ids["A"]);
    calls.engine.rig.Drain();
    calls.Run([this] { return calls.engine.handler->DeclineCall(std::nullopt); });
    EXPECT_EQ(Logged("result = InvalidCallState"), 1U);
    gate->Open();
    calls.engine.rig.Drain();
    EXPECT_EQ(Logged("Now hangup call"), 0U);
    EXPECT_EQ(Journaled("End " + calls.ids["B"]), 0);
    ASSERT_EQ(calls.engine.handler->Calls().size(), 1U);
    EXPECT_EQ(calls.engine.handler->Calls().at(0)->Status(), PhoneCallStatus::Held);

    // A failing end fails the action and defers nothing either.
    calls.Talking("C");
    calls.engine.rig.phoneLine->FailNext(SimPhoneLineOperation::End,
                                         static_cast<std::int32_t>(0x80004005U));
    auto declined =
        calls.engine.OnHf([this] { return calls.engine.handler->DeclineCall(std::nullopt); });
    calls.engine.rig.Drain();
    ASSERT_TRUE(declined.IsCompleted());
    EXPECT_THROW(declined.Get(), plat::PlatformException);
    calls.engine.rig.phoneLine->RemoteHangUp(calls.ids["C"]);
    calls.engine.rig.Drain();
    EXPECT_EQ(Journaled("End " + calls.ids["B"]), 0);
}

TEST_F(PhoneCallHandlerTest, ADeferredHangUpSparesACallResumedMeanwhile) {
    calls.Talking("A");
    calls.Talking("B");
    calls.engine.rig.phoneLine->HoldOnPhone(calls.ids["A"]);
    calls.engine.rig.Drain();
    // The end of B is processed only once its details come back; A is resumed before that.
    const auto gate = calls.engine.rig.phoneLine->PauseNext(SimPhoneLineOperation::CallInfo);
    calls.Run([this] { return calls.engine.handler->DeclineCall(std::nullopt); });
    ASSERT_TRUE(gate->IsHolding());
    calls.engine.rig.phoneLine->ResumeOnPhone(calls.ids["A"]);
    calls.engine.rig.Drain();
    gate->Open();
    calls.engine.rig.Drain();
    EXPECT_EQ(Logged("Now hangup call " + calls.ids["A"]), 1U);
    EXPECT_EQ(Logged("is no longer held, not hanging it up"), 1U);
    EXPECT_EQ(Journaled("End " + calls.ids["A"]), 0);
    ASSERT_EQ(calls.engine.handler->Calls().size(), 1U);
    EXPECT_EQ(calls.engine.handler->Calls().at(0)->Status(), PhoneCallStatus::Talking);
}

TEST_F(PhoneCallHandlerTest, HangingUpTheActiveCallPicksTheHeldOneOverAnIncomingOne) {
    calls.Talking("A");
    calls.engine.rig.phoneLine->HoldOnPhone(calls.ids["A"]);
    calls.engine.rig.Drain();
    calls.Incoming("B");
    calls.Run([this] { return calls.engine.handler->HangupActiveCall(); });
    EXPECT_EQ(Journaled("End " + calls.ids["A"]), 1);
    EXPECT_EQ(Journaled("End " + calls.ids["B"]), 0);
}

TEST_F(PhoneCallHandlerTest, ACallEndingWhileItsDetailsAreFetchedIsNotAnnounced) {
    const auto id = calls.engine.rig.phoneLine->Ring("+15550100", "Ada");
    calls.engine.rig.Drain();
    const auto gate = calls.engine.rig.phoneLine->PauseNext(SimPhoneLineOperation::CallInfo);
    auto tracked = calls.engine.OnHf([this, id] { return calls.engine.handler->UpdateCallDetails(id); });
    calls.engine.rig.Drain();
    calls.engine.rig.phoneLine->RejectOnPhone(id);
    calls.engine.rig.Drain();
    calls.notices.Clear();
    gate->Open();
    calls.engine.rig.Drain();
    ASSERT_TRUE(tracked.IsCompleted());
    EXPECT_EQ(Logged("Call " + id + " is no longer on the list"), 1U);
    EXPECT_TRUE(calls.notices.Events().empty());
    EXPECT_TRUE(calls.engine.handler->Calls().empty());
}

TEST_F(PhoneCallHandlerTest, ATalkingCallFoundWithAudioOnThePcMovesItToThePhone) {
    const auto id = calls.engine.rig.phoneLine->Ring("+15550100", "Ada");
    calls.engine.rig.phoneLine->AnswerOnPhone(id, PhoneCallAudioDevice::LocalDevice);
    calls.engine.rig.Drain();
    calls.engine.Track(id);
    EXPECT_EQ(calls.notices.Events(), (Strings{"new Ada Talking", "status Ada Talking"}));
    EXPECT_EQ(Journaled("Audio RemoteDevice " + id), 1);
    EXPECT_EQ(calls.engine.handler->Calls().at(0)->AudioDevice(), PhoneCallAudioDevice::RemoteDevice);
}

TEST_F(PhoneCallHandlerTest, OnlyTheTwelveKeypadKeysAreSent) {
    calls.Talking("A");
    const auto id = calls.ids["A"];
    struct Case {
        std::string key;
        std::optional<int> sent;
    };
    const std::vector<Case> cases{{"0", 0}, {"9", 9},        {"*", 10},         {"#", 11},
                                  {"A", {}}, {"", {}},       {"12", {}},        {"\xc2\xbd", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto before = calls.engine.rig.phoneLine->Journal().size();
        calls.Run([this, id, key = c.key] { return calls.engine.handler->Dtmf(id, key); });
        const auto journal = calls.engine.rig.phoneLine->Journal();
        if (c.sent) {
            ASSERT_EQ(journal.size(), before + 1);
            EXPECT_EQ(journal.back(), "Dtmf " + std::to_string(*c.sent) + " " + id);
        } else {
            EXPECT_EQ(journal.size(), before);
            EXPECT_EQ(Logged("Key " + c.key + " is not supported"), 1U);
        }
    }
}

TEST(PhoneCallInfoTest, TheNameRule) {
    struct Case {
        std::string displayName;
        std::string newName;
        bool fromContacts;
        std::string expected;
    };
    const std::string number = "+15550100";
    const std::vector<Case> cases{
        {"", "", false, number},           // nothing known: the number stands in
        {"Ada", "", true, "Ada"},          // an empty name changes nothing
        {"", "Ada", false, "Ada"},         // an empty name is filled
        {number, "Ada", false, "Ada"},     // the number is replaced
        {"Ada", "Bo", false, "Ada"},       // the phone's name does not replace another
        {"Ada", "Bo", true, "Bo"},         // a contacts name does
        {"Ada", number, true, "Ada"},      // unless it is the number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayName + " <- " + c.newName + (c.fromContacts ? " (contacts)" : ""));
        PhoneCallInfo info("call-1", PhoneCallDirection::Incoming, c.displayName, true, number, {},
                           PhoneCallStatus::Incoming, "", PhoneCallAudioDevice::RemoteDevice, false);
        info.UpdateNameIfNecessary(c.newName, c.fromContacts);
        EXPECT_EQ(info.DisplayName(), c.expected);
    }
}

TEST_F(PhoneCallHandlerTest, StopReportsEveryCallLostAndForgetsThem) {
    calls.Talking("A");
    calls.Incoming("B");
    calls.notices.Clear();
    calls.Run([this]() -> plat::Task<void> {
        calls.engine.handler->Stop();
        return plat::CompletedTask();
    });
    EXPECT_EQ(calls.notices.Events(), (Strings{"status A Lost", "status B Lost"}));
    EXPECT_TRUE(calls.engine.handler->Calls().empty());
    // Unsubscribed: later changes of those calls reach nobody.
    calls.engine.rig.phoneLine->RemoteHangUp(calls.ids["A"]);
    calls.engine.rig.Drain();
    EXPECT_EQ(calls.notices.Events().size(), 2U);
}

TEST_F(PhoneCallHandlerTest, StopAlsoReportsACallThePlatformForgot) {
    auto platform = std::make_shared<ForgetfulPlatform>(calls.engine.rig.phoneLine);
    auto handler = PhoneCallHandler::Create(platform);
    Strings lost;
    plat::EventRegistration onStatus(
        handler->StatusChanged(),
        [&lost](const PhoneCallHandler::Sender&, const std::shared_ptr<PhoneCallInfo>& info) {
            lost.push_back(info->CallId() + " " + std::string(plat::phoneline::ToString(info->Status())));
        });
    const auto kept = calls.engine.rig.phoneLine->Ring("+15550101", "Kept");
    const auto gone = calls.engine.rig.phoneLine->Ring("+15550102", "Gone");
    calls.engine.rig.Drain();
    calls.Run([&] { return handler->UpdateCallDetails(kept); });
    calls.Run([&] { return handler->UpdateCallDetails(gone); });
    platform->forgotten = gone;
    calls.Run([&]() -> plat::Task<void> {
        handler->Stop();
        return plat::CompletedTask();
    });
    EXPECT_EQ(lost, (Strings{kept + " Lost", gone + " Lost"}));
    EXPECT_TRUE(handler->Calls().empty());
    // Later changes of either call announce nothing.
    calls.engine.rig.phoneLine->RemoteHangUp(kept);
    calls.engine.rig.phoneLine->RemoteHangUp(gone);
    calls.engine.rig.Drain();
    EXPECT_EQ(lost.size(), 2U);
}

TEST_F(PhoneCallHandlerTest, UnknownIdsAreLoggedAndComplete) {
    const std::string missing = "Failed to get phone call object for call id ";
    for (const std::string id : {"", "no-such-call"}) {
        SCOPED_TRACE(id);
        const auto failedBefore = Logged(missing);
        const auto notFoundBefore = Logged("Cannot find call ");
        calls.Run([this, id] { return calls.engine.handler->AcceptCall(id); });
        calls.Run([this, id] { return calls.engine.handler->UpdateCallDetails(id); });
        calls.Run([this, id]() -> plat::Task<void> {
            calls.engine.handler->SetCallerInfo(id, "x", "");
            return plat::CompletedTask();
        });
        EXPECT_EQ(Logged(missing), failedBefore + 2);
        EXPECT_EQ(Logged("Cannot find call "), notFoundBefore + 1);
    }
    EXPECT_TRUE(calls.notices.Events().empty());
}

TEST_F(PhoneCallHandlerTest, APostedItemFailingWithAPlatformErrorLeavesTheProcessRunning) {
    std::atomic<int> crashed{0};
    plat::EventRegistration onCrash(HfThreading::FrameworkCrashed(), [&crashed] { ++crashed; });
    HfThreading::T().Post([]() -> plat::Task<void> {
        return plat::FromException<void>(
            plat::PlatformException(static_cast<std::int32_t>(0x80004005U), "call vanished"));
    });
    HfThreading::T().Post([]() -> plat::Task<void> {
        return plat::FromException<void>(
            plat::PlatformException(static_cast<std::int32_t>(0x800706BAU), "server gone"));
    });
    calls.engine.rig.Drain();
    EXPECT_EQ(crashed.load(), 1);
    EXPECT_GE(Logged("call vanished"), 1U);
    // The thread goes on with the next call's work.
    calls.Talking("A");
    EXPECT_EQ(calls.engine.handler->Calls().size(), 1U);
}

TEST_F(PhoneCallHandlerTest, ASnapshotOnAnotherThreadSeesConsistentValues) {
    calls.Talking("A");
    const auto info = calls.engine.handler->Calls().at(0);
    std::atomic<bool> done{false};
    std::atomic<int> read{0};
    std::thread reader([&] {
        while (!done) {
            const auto values = info->Snapshot();
            if (values.InConference != !values.ConferenceCallDisplayName.empty()) {
                ADD_FAILURE() << "conference fields out of step";
            }
            ++read;
            read.notify_all();
        }
    });
    for (int round = 0; round < 20; ++round) {
        calls.Run([this, round] { return calls.engine.handler->SetMute(calls.ids["A"], round % 2 == 0); });
        calls.engine.rig.phoneLine->TransferAudio(calls.ids["A"], round % 2 == 0
                                                                     ? PhoneCallAudioDevice::LocalDevice
                                                                     : PhoneCallAudioDevice::RemoteDevice);
        calls.engine.rig.Drain();
        info->SetConference(round % 2 == 0, round % 2 == 0 ? "A & B" : "");
    }
    // However the threads were scheduled, the reader has read at least once.
    read.wait(0);
    done = true;
    reader.join();
    EXPECT_EQ(info->IsMuted(), false);
}

}  // namespace
}  // namespace DadAV
