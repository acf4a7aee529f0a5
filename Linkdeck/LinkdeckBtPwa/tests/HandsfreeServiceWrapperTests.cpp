/*
 * Checks what the hands-free web object tells script and the call window while a simulated phone
 * connects, rings, dials, fails and goes away. The HandsfreeWrapperTest fixture turns the events
 * into text lines in two recorders: `script` for those that come through the main dispatcher,
 * `native` for NewPhoneCall, which is raised earlier. The main dispatcher sits on the rig's loop,
 * so posted events wait until a test drains it, and several tests use that gap to check the order.
 * A device factory has to be given to Init before Connect can succeed. Tables of cases cover
 * connection states, arguments of Init, dial results and start times, and a crashing device proxy
 * plays a call service that has gone away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Os/WindowsVersion.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "DadAV/HfThreading.h"
#include "DadAV/Testing/HfTestRig.h"
#include "DadAV/Testing/SettledBtDeviceFactory.h"
#include "LinkdeckBtPwa/WebObjects/Handsfree/HandsfreeServiceWrapper.h"
#include "PairingTestSupport.h"
#include "Support/MainDispatcher.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::Handsfree {
namespace {

using Brindlewave::Bluetooth::Pairing::Testing::CountLogged;
using Brindlewave::Bluetooth::Pairing::Testing::PumpUntil;
using DadAV::HfThreading;
using DadAV::PhoneConnectionState;
using plat::phoneline::PhoneCallOperationStatus;
using plat::phoneline::PhoneCallStatus;

// The platform's call service went away (RPC_S_SERVER_UNAVAILABLE).
constexpr std::int32_t kRpcServerUnavailable = static_cast<std::int32_t>(0x800706BA);

// Packs version 10.0.build.0 into 16-bit fields, major in the highest: 22621 is 0x585D and gives
// 0x000A0000585D0000. The build has to stay below 65536 or it would spill into the minor field.
std::uint64_t PackedBuild(std::uint64_t build) { return (10ULL << 48) | (build << 16); }

// The phone's Bluetooth device, opened fine, whose link status read fails as when the
// platform's service crashed.
class CrashingStatusProxy final : public Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy {
public:
    explicit CrashingStatusProxy(std::string id) : id_(std::move(id)) {}
    // The three events share one object, which is enough because this proxy raises none of them.
    ChangedEvent& ConnectionStatusChanged() override { return changed_; }
    ChangedEvent& NameChanged() override { return changed_; }
    ChangedEvent& SdpRecordsChanged() override { return changed_; }
    std::string Name() const override { return "Pixel Classic"; }
    std::string DeviceId() const override { return id_; }
    // Paired, like the other plain answers here, so that the status read is the step that fails.
    bool IsPaired() const override { return true; }
    std::vector<plat::bluetooth::Bytes> SdpRecords() const override { return {}; }
    // The failure comes as a failed task that carries the RPC error, so it surfaces where the
    // status is awaited.
    plat::Task<plat::bluetooth::BluetoothConnectionStatus> GetConnectionStatusAsync() override {
        return plat::FromException<plat::bluetooth::BluetoothConnectionStatus>(
            plat::PlatformException(kRpcServerUnavailable, "The RPC server is unavailable."));
    }
    plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override {
        return plat::FromResult(plat::bluetooth::DeviceAccessStatus::Allowed);
    }
    plat::Task<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode) override {
        return plat::FromResult<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>>(
            nullptr);
    }
    plat::Task<std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesForIdAsync(plat::bluetooth::RfcommServiceId, plat::bluetooth::BluetoothCacheMode) override {
        // Both arguments are ignored; the answer is the same null result as for all services.
        return GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode::Uncached);
    }
    void Dispose() override {}

private:
    std::string id_;
    ChangedEvent changed_;
};

// Opens a device for whatever id it is given, so Connect gets past the opening and meets the
// failure at the status read.
class CrashingDeviceFactory final : public Brindlewave::Bluetooth::IBtDeviceFactory {
public:
    using Proxy = Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy;
    plat::Task<std::shared_ptr<Proxy>> FromIdAsync(std::string id) override {
        return plat::FromResult<std::shared_ptr<Proxy>>(std::make_shared<CrashingStatusProxy>(std::move(id)));
    }
    plat::Task<std::shared_ptr<Proxy>> FromBluetoothAddressAsync(std::uint64_t) override {
        // A lookup by address finds nothing, so the crashing proxy is reached by id alone.
        return plat::FromResult<std::shared_ptr<Proxy>>(nullptr);
    }
};

// The web object over the simulated phone, with the hands-free thread inline and the main
// dispatcher on the rig's loop, so script events arrive only when the test drains it.
class HandsfreeWrapperTest : public ::testing::Test {
public:  // the tables' steps drive the fixture
    // Subscribes to the events before a test does anything, so no early one is missed. A state
    // gives two lines, for example "changed 1" and "message 5" for READY.
    HandsfreeWrapperTest() {
        (void)wrapper->ConnectionStateChanged().Add([this](common::ProfileConnState state) {
            script.Record(fmt::format("changed {0}", static_cast<int>(state)));
        });
        (void)wrapper->ConnectionStateMessage.Add(
            [this](std::int32_t state) { script.Record(fmt::format("message {0}", state)); });
        (void)wrapper->NewCallEx.Add([this](const std::shared_ptr<CallExArgs>& call) {
            script.Record(fmt::format("newcallex {0} {1}", call->CallId(), plat::phoneline::ToString(call->Status())));
        });
        (void)wrapper->CallExStatusChanged.Add([this](const std::shared_ptr<CallExArgs>& call) {
            script.Record(fmt::format("callexstatus {0} {1}", call->CallId(), plat::phoneline::ToString(call->Status())));
        });
        (void)wrapper->FrameworkCrashed.Add([this] { script.Record("frameworkcrashed"); });
        (void)wrapper->NewPhoneCall.Add([this](const HandsfreeServiceWrapper::CallInfo& info) {
            // Raised inside the tracker's work, before the script event is posted.
            native.Record(fmt::format("newphonecall {0} ex={1}", info->CallId(), CountScript("newcallex")));
        });
    }
    // The disconnect and ten simulated seconds let pending work and delayed reports run while the
    // recorders still exist.
    ~HandsfreeWrapperTest() override {
        (void)wrapper->Disconnect();
        rig.Advance(std::chrono::seconds(10));
    }

    // Lines the web object itself logged that hold `text`.
    [[nodiscard]] std::size_t CountOwnLines(const std::string& text) const {
        const auto lines = log->Lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
            const std::string_view tag = line.tag;
            // Filtering by tag keeps out lines of the engine and the tracker that may hold the
            // same text.
            return tag.ends_with("HandsfreeServiceWrapper") && line.line.find(text) != std::string::npos;
        }));
    }
    [[nodiscard]] std::size_t CountScript(const std::string& prefix) const {
        const auto events = script.Events();
        return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const std::string& e) {
            // Matches at the start of the line only, so "newcallex" counts each such event
            // whatever its call id and status.
            return e.rfind(prefix, 0) == 0;
        }));
    }

    void Init() { wrapper->Init(std::make_shared<DadAV::Testing::SettledBtDeviceFactory>()); }

    // Connects to the simulated phone with its link up and drains; the answer, or -2 when
    // the operation has not completed.
    std::int32_t Connect(const std::string& id) {
        // A second Connect in the same test finds the link up and leaves it alone.
        if (!rig.phone->IsLinkUp(plat::bluetooth::BluetoothTransport::Classic)) {
            (void)rig.phone->ConnectLink(plat::bluetooth::BluetoothTransport::Classic);
        }
        // Lets the news of the link arrive before the web object asks for it.
        rig.Drain();
        auto connected = wrapper->Connect(id);
        rig.Drain();
        // The web object answers 0 or -1 in these tests, so -2 cannot be mistaken for one of its
        // answers.
        return connected.IsCompleted() ? connected.Get() : -2;
    }
    // Returns the answer for the caller to check and itself expects READY, so a test that goes on
    // from here starts from a known state.
    std::int32_t ConnectToReady() {
        const auto result = Connect(rig.ClassicId());
        EXPECT_EQ(wrapper->GetConnectionState(), static_cast<std::int32_t>(PhoneConnectionState::READY));
        return result;
    }
    // What the engine raises, as if it reported `state`.
    void EngineReports(PhoneConnectionState state) {
        // Raises the device's own event directly, so a test can produce states the simulated phone
        // would not reach by itself.
        wrapper->Device()->ConnectionStateEvent().Raise(wrapper->Device(), state);
        rig.Drain();
    }
    std::string Ring() {
        // Makes the line ring and gives the call's id. Telling the web object about the call is a
        // separate step, OnIncomingCall.
        const auto id = rig.phoneLine->Ring("+15550100", "Ada");
        rig.Drain();
        return id;
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    // The build that tests get unless they set another one in their own scope.
    Brindlewave::Os::ScopedWindowsVersion version{PackedBuild(22621)};
    DadAV::Testing::HfTestRig rig;
    // Needs the rig's loop and is needed by the wrapper's posts, so it stands between the two.
    LinkdeckPwa::Testing::ScopedMainDispatcher main{std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
        std::make_shared<plat::ui::CoreDispatcher>(rig.loop))};
    std::shared_ptr<HandsfreeServiceWrapper> wrapper =
        HandsfreeServiceWrapper::Create(rig.phoneLine, rig.bluetooth->Store(), rig.clock);
    DadAV::Testing::EventRecorder script;
    DadAV::Testing::EventRecorder native;
};

using Events = std::vector<std::string>;

// A named sequence of steps and the full list of script events it has to leave.
struct StateCase {
    const char* name;
    std::function<void(HandsfreeWrapperTest&)> run;
    Events expected;
};

class ConnectionStates : public HandsfreeWrapperTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ConnectionStates, ReachScriptAsThePolicySays) {
    Init();
    // Each case starts initialized but not connected; the steps do the rest.
    GetParam().run(*this);
    // The whole list is compared, so an event too many fails the case as well as a missing one.
    EXPECT_EQ(script.Events(), GetParam().expected);
}

// "changed" carries the coarse state and "message" the engine's own number. READY gives 1 and 5
// and DISCONNECTED 0 and 0, while the three failure states all give 0 but keep their own 3, 6 and
// 9. A phone that cannot be used gives 2 and 2.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ConnectionStates,
    ::testing::Values(
        StateCase{"ConnectOnReadyDeliversTheStateAgain",
                  [](HandsfreeWrapperTest& t) {
                      EXPECT_EQ(t.ConnectToReady(), 0);
                      // Drops the events of the first connection, so the expected pair can come
                      // from the second Connect alone.
                      t.script.Clear();
                      EXPECT_EQ(t.Connect(t.rig.ClassicId()), 0);
                  },
                  {"changed 1", "message 5"}},
        StateCase{"ARepeatWhileStartedIsDropped",
                  [](HandsfreeWrapperTest& t) {
                      EXPECT_EQ(t.ConnectToReady(), 0);
                      t.script.Clear();
                      // The same state again, but reported by the engine without a new Connect, so
                      // script hears nothing.
                      t.EngineReports(PhoneConnectionState::READY);
                  },
                  {}},
        StateCase{"ConnectDuringAStartAnswersMinusOneAndTheNextStateIsDelivered",
                  [](HandsfreeWrapperTest& t) {
                      (void)t.rig.phone->ConnectLink(plat::bluetooth::BluetoothTransport::Classic);
                      t.rig.Drain();
                      auto first = t.wrapper->Connect(t.rig.ClassicId());
                      // Called before the loop is drained, so the first start is still under way.
                      auto second = t.wrapper->Connect(t.rig.ClassicId());
                      t.rig.Drain();
                      // The second call is refused, yet the first goes on and its state is
                      // delivered once.
                      EXPECT_EQ(second.Get(), -1);
                      EXPECT_EQ(first.Get(), 0);
                  },
                  {"changed 1", "message 5"}},
        StateCase{"AnUnusablePhoneAnswersMinusOneThenBlockedAfterASecond",
                  [](HandsfreeWrapperTest& t) {
                      // The answer comes at once, while the state follows after a full second:
                      // nothing at 900 ms, the pair at 1000 ms.
                      EXPECT_EQ(t.Connect("Bluetooth#Bluetooth00:1a:7d:da:71:13-ff:ff:ff:ff:ff:ff"), -1);
                      t.rig.Advance(std::chrono::milliseconds(900));
                      EXPECT_TRUE(t.script.Events().empty());
                      t.rig.Advance(std::chrono::milliseconds(100));
                  },
                  {"changed 2", "message 2"}},
        StateCase{"DisconnectedRepeatedWhileStoppedIsDeliveredAgain",
                  [](HandsfreeWrapperTest& t) {
                      // No connection came before, and still both reports are delivered: the rule
                      // that drops a repeated READY does not apply to DISCONNECTED.
                      t.EngineReports(PhoneConnectionState::DISCONNECTED);
                      t.EngineReports(PhoneConnectionState::DISCONNECTED);
                  },
                  {"changed 0", "message 0", "changed 0", "message 0"}},
        StateCase{"FailureStatesAreDisconnectedWithTheirOwnState",
                  [](HandsfreeWrapperTest& t) {
                      EXPECT_EQ(t.ConnectToReady(), 0);
                      t.script.Clear();
                      // Three different failures in a row. Each is delivered although the coarse
                      // state stays 0 throughout.
                      t.EngineReports(PhoneConnectionState::LINE_ACCESS_DENIED);
                      t.EngineReports(PhoneConnectionState::FAILED_TO_CONNECT);
                      t.EngineReports(PhoneConnectionState::BT_PHONE_OFF);
                  },
                  {"changed 0", "message 3", "changed 0", "message 6", "changed 0", "message 9"}}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST_F(HandsfreeWrapperTest, WithTheGateOffANewCallStillReachesTheCallWindowButNotScript) {
    Init();
    ASSERT_EQ(ConnectToReady(), 0);
    script.Clear();
    wrapper->SetIsInvocable(false);
    const auto id = Ring();
    // The gate is off for the whole handling of this call, from the trigger to the drain.
    wrapper->OnIncomingCall(id);
    rig.Drain();
    // Opened again and drained once more, to show that the held-back event does not turn up late.
    wrapper->SetIsInvocable(true);
    rig.Drain();
    EXPECT_EQ(native.Events(), Events{"newphonecall " + id + " ex=0"});
    EXPECT_EQ(CountScript("newcallex"), 0U);
    // The gate concerns the events alone; the state can still be read.
    EXPECT_EQ(wrapper->GetConnectionState(), static_cast<std::int32_t>(PhoneConnectionState::READY));

    // With the gate on, the live object goes out first and the snapshot follows.
    const auto second = Ring();
    wrapper->OnIncomingCall(second);
    rig.Drain();
    // ex=0 means that script had not heard of a call when NewPhoneCall was raised.
    EXPECT_EQ(native.Events().back(), "newphonecall " + second + " ex=0");
    const auto events = script.Events();
    // Both discovery and the call state may bring up the same call, yet script gets it exactly
    // once.
    EXPECT_EQ(std::count(events.begin(), events.end(), "newcallex " + second + " Incoming"), 1);
    EXPECT_EQ(CountScript("newcallex"), 1U);
}

TEST_F(HandsfreeWrapperTest, TheSnapshotShowsTheCallAsItIsWhenScriptHearsIt) {
    Init();
    ASSERT_EQ(ConnectToReady(), 0);
    // Queued on the main loop before the relay's own post: the call changes after the
    // relay ran and before script hears of it.
    (void)wrapper->NewPhoneCall.Add([this](const HandsfreeServiceWrapper::CallInfo& info) {
        rig.loop->Post([info] { info->SetPhotoPath("/later.png"); });
    });
    // Stays "none" if the event never comes, which the check below would then show.
    std::string photo = "none";
    (void)wrapper->NewCallEx.Add([&](const std::shared_ptr<CallExArgs>& call) { photo = call->PhotoPath(); });
    const auto id = Ring();
    wrapper->OnIncomingCall(id);
    rig.Drain();
    // The later path proves that the snapshot is taken when the event is delivered and not when it
    // is posted.
    EXPECT_EQ(photo, "/later.png");
}

// An argument as script would pass it to Init and the answer Connect gives afterwards.
struct ScriptInitCase {
    const char* name;
    // A function rather than a value, so the script object is built inside the test and not when
    // the table is registered.
    std::function<plat::jsengine::ScriptAny()> factory;
    std::int32_t connected;
};

class ScriptInit : public HandsfreeWrapperTest, public ::testing::WithParamInterface<ScriptInitCase> {};

// Init itself reports nothing here; an argument of the wrong kind shows in the answer of Connect.
TEST_P(ScriptInit, TakesOnlyADeviceFactory) {
    wrapper->Init(GetParam().factory());
    EXPECT_EQ(Connect(rig.ClassicId()), GetParam().connected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ScriptInit,
    ::testing::Values(ScriptInitCase{"AFactory",
                                     [] {
                                         // Held as the interface and not as the concrete class, so
                                         // that the native object is made from the interface type.
                                         std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> factory =
                                             std::make_shared<DadAV::Testing::SettledBtDeviceFactory>();
                                         return plat::jsengine::ScriptAny(plat::jsengine::NativeObject::Of(factory));
                                     },
                                     0},
                      // Taken as no factory: the phone's device cannot be opened.
                      ScriptInitCase{"ANumber", [] { return plat::jsengine::ScriptAny(plat::Value(42)); }, -1},
                      ScriptInitCase{"Null", [] { return plat::jsengine::ScriptAny(plat::jsengine::NativeObject()); },
                                     -1}),
    [](const ::testing::TestParamInfo<ScriptInitCase>& info) { return std::string(info.param.name); });

// A dial under given conditions: the build, whether the phone is connected, the result of the dial
// request and the status the dialed call has by then.
struct DialCase {
    const char* name;
    std::uint64_t build;
    bool ready;
    PhoneCallOperationStatus dialStatus;
    PhoneCallStatus dialedStatus;
    bool expected;
    // The last three counts tell the paths apart, since several of them end in the same answer.
    std::size_t newCalls;
    std::size_t failedLines;
    std::size_t fallbackLines;
};

class DialResults : public HandsfreeWrapperTest, public ::testing::WithParamInterface<DialCase> {};

TEST_P(DialResults, FollowTheDialedCall) {
    const DialCase& c = GetParam();
    // Replaces the fixture's build for the length of the test.
    Brindlewave::Os::ScopedWindowsVersion build{PackedBuild(c.build)};
    Init();
    if (c.ready) {
        ASSERT_EQ(ConnectToReady(), 0);
    }
    // Has to be set before the dial, as it applies to the next one.
    rig.phoneLine->SetNextDialResult(c.dialStatus, c.dialedStatus);
    auto dialed = wrapper->Dial("+15550199", "Grace");
    rig.Drain();
    ASSERT_TRUE(dialed.IsCompleted());
    EXPECT_EQ(dialed.Get(), c.expected);
    EXPECT_EQ(CountScript("newcallex"), c.newCalls);
    EXPECT_EQ(CountLogged(log, "meaning dialing failed!"), c.failedLines);
    EXPECT_EQ(CountLogged(log, "Falling back to Dial from DialWithResultAsync failure OtherFailure"), c.fallbackLines);
}

// A successful request is not enough: a call that has already ended gives false and one failure
// line. On build 22563 a failed request falls back to the plain dial and answers true, while on
// 22621 the same failure is final. Without a connection the answer is false, although the line was
// set to succeed.
INSTANTIATE_TEST_SUITE_P(
    Table, DialResults,
    ::testing::Values(
        DialCase{"ATalkingDialedCallIsTracked", 22621, true, PhoneCallOperationStatus::Succeeded,
                 PhoneCallStatus::Talking, true, 1, 0, 0},
        DialCase{"ADialedCallAlreadyEndedFails", 22621, true, PhoneCallOperationStatus::Succeeded,
                 PhoneCallStatus::Ended, false, 0, 1, 0},
        // The plain dial's call is found by the enumeration the call state starts.
        DialCase{"AFailureFallsBackToThePlainDialOnOldBuilds", 22563, true, PhoneCallOperationStatus::OtherFailure,
                 PhoneCallStatus::Dialing, true, 1, 0, 1},
        DialCase{"AFailureIsFinalOnNewerBuilds", 22621, true, PhoneCallOperationStatus::OtherFailure,
                 PhoneCallStatus::Dialing, false, 0, 0, 0},
        DialCase{"NoResultIsFalse", 22621, false, PhoneCallOperationStatus::Succeeded, PhoneCallStatus::Dialing,
                 false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DialCase>& info) { return std::string(info.param.name); });

TEST_F(HandsfreeWrapperTest, AFallbackDialsTheNumberASecondTime) {
    Brindlewave::Os::ScopedWindowsVersion build{PackedBuild(22563)};
    Init();
    ASSERT_EQ(ConnectToReady(), 0);
    rig.phoneLine->SetNextDialResult(PhoneCallOperationStatus::OtherFailure);
    auto dialed = wrapper->Dial("+15550199", "Grace");
    rig.Drain();
    const auto journal = rig.phoneLine->Journal();
    // The first entry comes from the dial with a result, which failed, and the second from the
    // plain dial after it. Both leave the same text in the journal.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Dial +15550199 Grace"), 2);
}

TEST_F(HandsfreeWrapperTest, AnIncomingCallWhileNotReadyIsIgnoredWithOneWarning) {
    Init();
    // Reported by the engine without a connection, so the web object is initialized but not ready
    // when the call comes.
    EngineReports(PhoneConnectionState::FAILED_TO_CONNECT);
    script.Clear();
    const auto id = Ring();
    wrapper->OnIncomingCall(id);
    rig.Drain();
    EXPECT_EQ(CountLogged(log, "Module is not ready, state is FAILED_TO_CONNECT. Ignore call"), 1U);
    // The call is dropped before the tracker sees it, so not even the call window hears of it.
    EXPECT_TRUE(native.Events().empty());
    EXPECT_TRUE(script.Events().empty());
}

TEST_F(HandsfreeWrapperTest, AnIncomingCallFromAnotherThreadIsDiscoveredOnTheBluetoothThread) {
    // A build that lists no calls, so only the trigger makes the call known.
    Brindlewave::Os::ScopedWindowsVersion build{PackedBuild(19041)};
    Init();
    ASSERT_EQ(ConnectToReady(), 0);
    const auto id = Ring();
    // A real thread takes the place of the Bluetooth dispatcher in this block, so the work has to
    // cross threads.
    auto bluetooth = std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("HfWrapperTest", true);
    {
        Brindlewave::Bluetooth::Threading::ScopedBtDispatcher onBluetooth(bluetooth);
        // -1 means that the event was never raised, 0 that it came on another thread, 1 that it
        // came on the Bluetooth thread. It is atomic because it is written there and read here.
        std::atomic<int> onBluetoothThread{-1};
        (void)wrapper->NewPhoneCall.Add([&](const HandsfreeServiceWrapper::CallInfo&) {
            onBluetoothThread = bluetooth->HasThreadAccess() ? 1 : 0;
        });
        // The test thread stands for the script's.
        wrapper->OnIncomingCall(id);
        // A plain drain could return before the other thread has posted its event, so the loop is
        // pumped until the event is there.
        EXPECT_TRUE(PumpUntil(*rig.loop, [&] { return CountScript("newcallex") == 1; }));
        EXPECT_EQ(onBluetoothThread.load(), 1);
        // The thread is ended inside the block, while the dispatcher's scope and the flag the
        // handler writes to still exist.
        const auto quit = bluetooth->QuitSafely();
        EXPECT_TRUE(PumpUntil(*rig.loop, [&] { return quit.IsCompleted(); }));
    }
    rig.Drain();
}

TEST_F(HandsfreeWrapperTest, ACrashOfTheCallServiceDuringConnectAnswersMinusOneAndReachesScriptOnce) {
    wrapper->Init(std::make_shared<CrashingDeviceFactory>());
    // 99 would remain if the crash were never reported, so it cannot be confused with the expected
    // 0.
    std::size_t seenInsideTheRaise = 99;
    const auto token = HfThreading::AddFrameworkCrashed([&] { seenInsideTheRaise = CountScript("frameworkcrashed"); });
    EXPECT_EQ(Connect(rig.ClassicId()), -1);
    // The handler refers to a local and is registered with a static function, so it has to be
    // removed before the test returns.
    HfThreading::RemoveFrameworkCrashed(token);
    // Posted to the main dispatcher, not raised inside the monitor's report.
    EXPECT_EQ(seenInsideTheRaise, 0U);
    // The crash is the one event at this point, with no state change beside it.
    EXPECT_EQ(script.Events(), Events{"frameworkcrashed"});
}

TEST_F(HandsfreeWrapperTest, ACrashAfterTheObjectWentReachesNothing) {
    Init();
    std::weak_ptr<HandsfreeServiceWrapper> weak = wrapper;
    auto released = std::move(wrapper);
    released.reset();
    // Expired means that nothing else owned the object, so the crash below really meets a web
    // object that is gone.
    ASSERT_TRUE(weak.expired());
    // A work item that fails with the RPC error is enough to be taken as a crash of the call
    // service; no phone is needed.
    auto crash = HfThreading::T().PostAsync<int>([]() -> plat::Task<int> {
        return plat::FromException<int>(plat::PlatformException(kRpcServerUnavailable));
    });
    rig.Drain();
    // The failed item still completes, and with 0, so its caller does not see the exception.
    EXPECT_EQ(crash.Get(), 0);
    EXPECT_TRUE(script.Events().empty());
    // The fixture's teardown disconnects whatever it holds.
    wrapper = HandsfreeServiceWrapper::Create(rig.phoneLine, rig.bluetooth->Store(), rig.clock);
}

TEST_F(HandsfreeWrapperTest, DisposeStopsTheEngineEventsButNotFrameworkCrashed) {
    Init();
    ASSERT_EQ(ConnectToReady(), 0);
    script.Clear();
    wrapper->Dispose();
    const auto id = Ring();
    // After Dispose the trigger for a new call must have no effect, neither for the call window
    // nor for script.
    wrapper->OnIncomingCall(id);
    rig.Drain();
    auto stopped = wrapper->Disconnect();
    rig.Drain();
    // Disconnect still works on a disposed object and stops the engine, but script is not told.
    EXPECT_EQ(stopped.Get(), 0);
    EXPECT_TRUE(native.Events().empty());
    EXPECT_TRUE(script.Events().empty());
    EXPECT_EQ(wrapper->Device()->ConnectionState(), PhoneConnectionState::DISCONNECTED);

    (void)HfThreading::T().PostAsync<int>([]() -> plat::Task<int> {
        return plat::FromException<int>(plat::PlatformException(kRpcServerUnavailable));
    });
    rig.Drain();
    // The crash report is not among the events that Dispose detaches, so it still gets through.
    EXPECT_EQ(script.Events(), Events{"frameworkcrashed"});
}

TEST_F(HandsfreeWrapperTest, ASecondInitWarnsAndLeavesOneEventPerState) {
    Init();
    Init();
    EXPECT_EQ(CountLogged(log, "Already initialized, ignoring"), 1U);
    ASSERT_EQ(ConnectToReady(), 0);
    // If the second Init had subscribed again, each line would be here twice.
    EXPECT_EQ(script.Events(), (Events{"changed 1", "message 5"}));
}

TEST_F(HandsfreeWrapperTest, DisconnectReportsTheCallLostThenTheDisconnection) {
    Init();
    ASSERT_EQ(ConnectToReady(), 0);
    const auto id = Ring();
    wrapper->OnIncomingCall(id);
    rig.Drain();
    // Drops the events of the connection and of the new call, leaving those of the disconnect.
    script.Clear();
    auto stopped = wrapper->Disconnect();
    rig.Drain();
    EXPECT_EQ(stopped.Get(), 0);
    // The call is reported Lost before the state changes, so script can close it while it still
    // counts as connected.
    EXPECT_EQ(script.Events(), (Events{"callexstatus " + id + " Lost", "changed 0", "message 0"}));
}

TEST_F(HandsfreeWrapperTest, TheCallWindowsTrafficGoesOutAsEvents) {
    Init();
    // Collects the call window's events in one list, so their order across the four kinds can be
    // checked.
    Events window;
    (void)wrapper->ShowConnectionState.Add([&](bool show) { window.push_back(fmt::format("show {0}", show)); });
    (void)wrapper->ConnectionError.Add([&](const std::shared_ptr<DadAV::HandsfreeError>& error) {
        window.push_back(fmt::format("error {0} {1} {2}", error->popup(), error->title(), error->text()));
    });
    (void)wrapper->ConnectClicked.Add([&] { window.push_back("connect clicked"); });
    (void)wrapper->DisconnectClicked.Add([&] { window.push_back("disconnect clicked"); });

    // The answer is read after the drain further down, as it is not expected before then.
    auto shown = wrapper->ShowConnecting(true);
    EXPECT_EQ(window, Events{"show true"});  // on the hands-free thread, before the answer
    wrapper->SetError(true, "No phone", "Turn Bluetooth on");
    wrapper->DoConnect();
    EXPECT_EQ(window.size(), 2U);  // the click waits for the main dispatcher
    rig.Drain();
    EXPECT_EQ(shown.Get(), 0);
    // With the gate off the second click is dropped, which is why the list below ends with
    // "connect clicked".
    wrapper->SetIsInvocable(false);
    wrapper->DoDisconnect();
    rig.Drain();
    EXPECT_EQ(window, (Events{"show true", "error true No phone Turn Bluetooth on", "connect clicked"}));

    wrapper->EnableRejectWithSms(true);
    wrapper->OnNewCall({"call-7", "+15550100"});
    // An empty argument list has to be accepted as well; it logs the line without an id.
    wrapper->OnNewCall({});
    wrapper->OnDismissedWithMessageCall({"+15550100"});
    EXPECT_EQ(CountOwnLines("enable=True"), 1U);
    // The call id is taken from the first argument.
    EXPECT_EQ(CountLogged(log, "Obsolete!!! Call id = call-7"), 1U);
    // Two OnNewCall calls and one OnDismissedWithMessageCall make three lines.
    EXPECT_EQ(CountLogged(log, "Obsolete!!!"), 3U);
}

TEST_F(HandsfreeWrapperTest, ACallActivationEnumeratesOnlyOnceInitialized) {
    // Before Init the call is ignored, and the same call after it enumerates once.
    wrapper->OnPhoneCallActivated();
    rig.Drain();
    EXPECT_EQ(CountOwnLines("EnumCalls()"), 0U);
    Init();
    wrapper->OnPhoneCallActivated();
    rig.Drain();
    EXPECT_EQ(CountOwnLines("EnumCalls()"), 1U);
}

// A start time and the whole milliseconds that script should get for it, negative for times before
// 1970.
struct StartTimeCase {
    const char* name;
    std::chrono::system_clock::time_point start;
    std::int64_t expected;
};

class StartTimes : public ::testing::TestWithParam<StartTimeCase> {};

TEST_P(StartTimes, AreMillisecondsSince1970) {
    // Each field gets a value that can be told from its neighbours, so that a mix-up in the copy
    // would show.
    DadAV::PhoneCallInfo info("call-1", DadAV::PhoneCallDirection::Incoming, "Ada", true, "+15550100",
                              GetParam().start, PhoneCallStatus::Talking, "/photo.png",
                              DadAV::PhoneCallAudioDevice::RemoteDevice, true);
    info.SetConference(true, "Ada & Grace");
    const CallExArgs args(info);
    info.SetStatus(PhoneCallStatus::Ended);  // the snapshot keeps what it copied
    EXPECT_EQ(args.StartTime(), GetParam().expected);
    EXPECT_EQ(args.Status(), PhoneCallStatus::Talking);
    // All fields except the start time are compared as one string. The enums appear as numbers:
    // direction 1 is Incoming, audio device 2 is RemoteDevice and the last 3 is Talking, the
    // status from before the change.
    EXPECT_EQ(fmt::format("{0}|{1}|{2}|{3}|{4}|{5}|{6}|{7}|{8}|{9}|{10}", args.CallId(),
                          static_cast<int>(args.Direction()), args.DisplayName(), args.IsHoldSupported(),
                          args.PhoneNumber(), args.PhotoPath(), static_cast<int>(args.AudioDevice()), args.IsMuted(),
                          args.InConference(), args.ConferenceCallDisplayName(), static_cast<int>(args.Status())),
              "call-1|1|Ada|true|+15550100|/photo.png|2|true|true|Ada & Grace|3");
}

using std::chrono::hours;
using std::chrono::seconds;
using std::chrono::sys_days;
constexpr auto kEpoch = sys_days{std::chrono::year{1970} / 1 / 1};

// The last case shows the rounding: 1500 microseconds before the epoch is -1.5 ms and gives -1,
// where rounding down would give -2.
INSTANTIATE_TEST_SUITE_P(
    Table, StartTimes,
    ::testing::Values(StartTimeCase{"OneSecondAfterMidnightUtc", kEpoch + seconds(1), 1000},
                      // 02:00:01 local at +02:00 is the same instant.
                      StartTimeCase{"AtAPlusTwoHourOffset", kEpoch + hours(2) + seconds(1) - hours(2), 1000},
                      StartTimeCase{"BeforeNineteenSeventy", kEpoch - seconds(1), -1000},
                      StartTimeCase{"AFractionIsDroppedTowardZero", kEpoch - std::chrono::microseconds(1500), -1}),
    [](const ::testing::TestParamInfo<StartTimeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace LinkdeckBtPwa::Handsfree
