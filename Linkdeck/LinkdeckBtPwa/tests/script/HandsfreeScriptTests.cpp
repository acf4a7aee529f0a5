#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Common/Os/WindowsVersion.h"
#include "DadAV/Testing/HfTestRig.h"
#include "DadAV/Testing/SettledBtDeviceFactory.h"
#include "LinkdeckBtPwa/WebObjects/Handsfree/HandsfreeServiceWrapper.h"
#include "support/BtWebScriptRig.h"

namespace LinkdeckBtPwa::Handsfree {
namespace {

using Reports = std::vector<std::string>;

// What the page's script does with the object: every event and answer becomes a report.
constexpr const char* kListen = R"(
    var hf = HandsfreeService;
    hf.addEventListener('connectionstatechanged', e => report('changed ' + e.detail[0]));
    hf.addEventListener('connectionstatemessage', e => report('message ' + e.detail[0]));
    hf.addEventListener('newcallex', e => {
        const c = e.detail[0];
        report(['newcallex', c.callId, c.status, c.direction, c.phoneNumber].join(' '));
    });
    hf.addEventListener('callexstatuschanged', e => {
        const c = e.detail[0];
        report(['status', c.callId, c.status].join(' '));
    });
    function answer(name, promise) {
        promise.then(r => report(name + ' ' + r), e => report(name + ' rejected ' + e.message));
    }
)";

// The hands-free rig's simulated phone and line, drained by the test thread while it waits,
// under the web object as the page's script sees it.
class HandsfreeScriptTest : public ::testing::Test {
protected:
    HandsfreeScriptTest() {
        wrapper->Init(std::make_shared<DadAV::Testing::SettledBtDeviceFactory>());
        script.AddObject("HandsfreeService", plat::jsengine::NativeObject::Of(wrapper));
        (void)hf.phone->ConnectLink(plat::bluetooth::BluetoothTransport::Classic);
        hf.Drain();
        script.Eval(kListen);
    }
    ~HandsfreeScriptTest() override {
        script.Eval("answer('teardown', hf.disconnect());");
        EXPECT_TRUE(script.WaitForReport("teardown 0"));
        // Ends the engine's waits on the simulated clock, so no frame is left suspended.
        hf.Advance(std::chrono::seconds(10));
        script.Settle();
        hf.Drain();
    }

    void ConnectToReady() {
        script.Eval("answer('connect', hf.connect('" + hf.ClassicId() + "'));");
        ASSERT_TRUE(script.WaitForReport("connect 0"));
        ASSERT_TRUE(script.WaitForReport("message 5"));
    }
    // As the phone-call task does: the trigger on the Bluetooth thread.
    void TriggerIncomingCall(const std::string& callId) {
        (void)script.Bluetooth()->InvokeAsync([weak = std::weak_ptr(wrapper), callId] {
            if (const auto self = weak.lock()) {
                self->OnIncomingCall(callId);
            }
        });
    }
    bool PhoneJournalHas(const std::string& entry) {
        return script.WaitUntil([&](const Reports&) {
            const auto journal = hf.phoneLine->Journal();
            return std::find(journal.begin(), journal.end(), entry) != journal.end();
        });
    }

    Brindlewave::Os::ScopedWindowsVersion version{(10ULL << 48) | (22621ULL << 16)};
    DadAV::Testing::HfTestRig hf;
    std::shared_ptr<HandsfreeServiceWrapper> wrapper =
        HandsfreeServiceWrapper::Create(hf.phoneLine, hf.bluetooth->Store(), hf.clock);
    Testing::BtWebScriptRig script{[this] { return hf.loop->RunUntilIdle() > 0; }};
};

// The index of `text` in `reports`, or -1.
long IndexOf(const Reports& reports, const std::string& text) {
    const auto it = std::find(reports.begin(), reports.end(), text);
    return it == reports.end() ? -1 : static_cast<long>(it - reports.begin());
}

TEST_F(HandsfreeScriptTest, TheTypicalCallReachesScriptInOrder) {
    ConnectToReady();
    auto reports = script.Reports();
    ASSERT_GE(IndexOf(reports, "changed 1"), 0);
    EXPECT_EQ(IndexOf(reports, "message 5"), IndexOf(reports, "changed 1") + 1);

    const auto id = hf.phoneLine->Ring("+15550100", "Ada");
    TriggerIncomingCall(id);
    ASSERT_TRUE(script.WaitForReport("newcallex " + id + " 1 1 +15550100"));

    script.Eval("answer('accept', hf.acceptCall('" + id + "'));");
    ASSERT_TRUE(script.WaitForReport("accept 0"));
    EXPECT_TRUE(PhoneJournalHas("Accept " + id));
    ASSERT_TRUE(script.WaitForReport("status " + id + " 3"));

    script.ClearReports();
    script.Eval("answer('disconnect', hf.disconnect());");
    ASSERT_TRUE(script.WaitForReport("disconnect 0"));
    ASSERT_TRUE(script.WaitForReport("message 0"));
    reports = script.Reports();
    const long lost = IndexOf(reports, "status " + id + " 0");
    ASSERT_GE(lost, 0);
    EXPECT_GT(IndexOf(reports, "changed 0"), lost);
    EXPECT_EQ(IndexOf(reports, "message 0"), IndexOf(reports, "changed 0") + 1);
    EXPECT_EQ(script.OffThreadReports(), 0U);
}

TEST_F(HandsfreeScriptTest, ACallRingingWhileTheGateIsOffNeverReachesScriptAndHangupOfNullEndsIt) {
    ConnectToReady();
    std::atomic<bool> reachedCallWindow{false};
    (void)wrapper->NewPhoneCall.Add([&](const HandsfreeServiceWrapper::CallInfo&) { reachedCallWindow = true; });
    script.Eval("hf.isInvocable = false;");
    const auto id = hf.phoneLine->Ring("+15550100", "Ada");
    TriggerIncomingCall(id);
    ASSERT_TRUE(script.WaitUntil([&](const Reports&) { return reachedCallWindow.load(); }));
    // The snapshot's post follows the call window's event on the Bluetooth thread.
    script.Settle();

    script.Eval("hf.isInvocable = true; report('state ' + hf.getConnectionState());");
    ASSERT_TRUE(script.WaitForReport("state 5"));
    script.Eval("hf.hangup(null);");
    EXPECT_TRUE(PhoneJournalHas("End " + id));
    script.Settle();
    const auto reports = script.Reports();
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                            [](const std::string& r) { return r.rfind("newcallex", 0) == 0; }),
              0);
}

TEST_F(HandsfreeScriptTest, TheSurfaceIsTheDeclaredOne) {
    EXPECT_EQ(script.Eval(R"(
        const H = LinkdeckBtPwa.Handsfree;
        const threw = f => { try { f(); return 'no'; } catch (e) { return e instanceof TypeError ? 'TypeError' : e.message; } };
        [typeof hf.dial, typeof hf.onIncomingCall, typeof hf.connect, hf.isInvocable, hf.getConnectionState(),
         threw(() => new H.HandsfreeServiceWrapper()), threw(() => new H.CallExArgs()),
         threw(() => hf.hold('call-1', 'yes')), DadAV.PhoneCallStatus.talking,
         LinkdeckBtPwa.common.ProfileConnState.blocked].join(','))"),
              "function,function,function,true,0,TypeError,TypeError,TypeError,3,2");
    script.Eval("answer('setOs', hf.setOs(true));");
    EXPECT_TRUE(script.WaitForReport("setOs 0"));
}

}  // namespace
}  // namespace LinkdeckBtPwa::Handsfree
