#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "Common/Os/WindowsVersion.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "DadAV/HandsfreeError.h"
#include "DadAV/PhoneCallInfo.h"
#include "DadAV/Testing/HfTestRig.h"
#include "LinkdeckSession/Handsfree/HandsfreeServiceAdapter.h"
#include "Support/MainDispatcher.h"
#include "plat/ui/CoreDispatcher.h"

namespace LinkdeckSession::Handsfree {
namespace {

using LinkdeckBtPwa::Handsfree::HandsfreeServiceWrapper;

class HandsfreeServiceAdapterTest : public ::testing::Test {
protected:
    Brindlewave::Testing::ScopedRecordingLogger log;
    Brindlewave::Os::ScopedWindowsVersion version{(std::uint64_t{10} << 48) | (std::uint64_t{22621} << 16)};
    DadAV::Testing::HfTestRig rig;
    LinkdeckPwa::Testing::ScopedMainDispatcher main{std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
        std::make_shared<plat::ui::CoreDispatcher>(rig.loop))};
    std::shared_ptr<HandsfreeServiceWrapper> wrapper =
        HandsfreeServiceWrapper::Create(rig.phoneLine, rig.bluetooth->Store(), rig.clock);
};

TEST_F(HandsfreeServiceAdapterTest, TheWebObjectsEventsReachThePlumbingUntilTheAdapterIsGone) {
    auto adapter = HandsfreeServiceAdapter::Make(wrapper);
    std::vector<HandsfreeCallEvent> calls;
    std::vector<HandsfreeErrorEvent> errors;
    std::vector<bool> shown;
    (void)adapter->NewPhoneCall().Add([&](const HandsfreeCallEvent& call) { calls.push_back(call); });
    (void)adapter->UpdatePhoneCall().Add([&](const HandsfreeCallEvent& call) { calls.push_back(call); });
    (void)adapter->ConnectionError().Add([&](const HandsfreeErrorEvent& error) { errors.push_back(error); });
    (void)adapter->ShowConnectionState().Add([&](bool show) { shown.push_back(show); });

    const auto call = std::make_shared<DadAV::PhoneCallInfo>("call-1", DadAV::PhoneCallStatus::Incoming,
                                                             DadAV::PhoneCallAudioDevice{}, false);
    wrapper->NewPhoneCall.Raise(call);
    call->SetStatus(DadAV::PhoneCallStatus::Talking);
    wrapper->UpdatePhoneCall.Raise(call);
    wrapper->ConnectionError.Raise(std::make_shared<DadAV::HandsfreeError>(true, "No audio", "Check the phone"));
    wrapper->ShowConnectionState.Raise(true);

    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].callId, "call-1");
    EXPECT_EQ(calls[0].status, "Incoming");
    EXPECT_EQ(calls[1].status, "Talking");
    EXPECT_EQ(calls[1].json, call->ToJson().dump()) << "the JSON call tracking dumps";
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors[0].popup);
    EXPECT_EQ(errors[0].title, "No audio");
    EXPECT_EQ(nlohmann::json::parse(errors[0].json).at("text"), "Check the phone");
    EXPECT_EQ(shown, std::vector<bool>{true});

    adapter.reset();
    wrapper->NewPhoneCall.Raise(call);
    EXPECT_EQ(calls.size(), 2U) << "the adapter's handlers are removed with it";
}

}  // namespace
}  // namespace LinkdeckSession::Handsfree
