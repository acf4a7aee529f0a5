// The message object over the stand-in core's session and the simulated phone: connect
// outcomes and unusable ids, lists, sends as the phone receives them, signals to events
// through the gate and the captured context, link losses, and late deliveries after release.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "PairingTestSupport.h"
#include "SmsTestRig.h"
#include "WebObjects/Obex/CoreAnswers.h"

namespace LinkdeckBtPwa::Testing {
namespace {

using common::ProfileConnState;
using Obex::CoreAnswers;
using Obex::model::sms::SmsType;
namespace core = plat::corepwa::testing;

class SmsServiceTest : public SmsRig {};

TEST(SmsConnectAnswerTest, EachCoreValueMeansOneState) {
    const std::vector<std::pair<std::int32_t, ProfileConnState>> cases = {
        {0, ProfileConnState::Connected},        {20001, ProfileConnState::Connected},
        {20006, ProfileConnState::Blocked},      {20004, ProfileConnState::Disconnected},
        {20002, ProfileConnState::Disconnected}, {-1, ProfileConnState::Disconnected},
    };
    for (const auto& [value, state] : cases) {
        EXPECT_EQ(CoreAnswers::ConnectionStateOf(value), state) << value;
    }
}

TEST_F(SmsServiceTest, ConnectAnswersZeroAndTheOutcomeArrivesOnTheCapturedContext) {
    EXPECT_EQ(ConnectFromScript(), 0);
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(ConnectFromScript(), 0);  // the core: already connected
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(Finish(OnScript([&] { return sms->Disconnect(); })), 0);
    simPhone.map->RefuseConnect(true);
    EXPECT_EQ(ConnectFromScript(), 0);
    ASSERT_TRUE(WaitForEvents(3));
    Settle();
    EXPECT_EQ(events.Values(), (std::vector<std::string>{"state 1", "state 1", "state 2"}));
    EXPECT_EQ(offScript.load(), 0);
}

TEST_F(SmsServiceTest, AnUnusableIdNeverReachesTheCoreAndReportsDisconnectedAfterFiveSeconds) {
    ExpectUnusableIdsReportedLate("Sms_connect");
}

TEST_F(SmsServiceTest, ListsConvertTheCoresModelsAndRejectTheCoresFailures) {
    ConnectAndWait();
    const auto conversations = Finish(OnScript([&] { return sms->GetConvoList(0, 10); }));
    ASSERT_EQ(conversations.size(), 2U);
    EXPECT_EQ(conversations[0]->id(), kAliceConversation);
    EXPECT_EQ(conversations[0]->displayName(), "Alice");
    EXPECT_EQ(conversations[1]->groupNumbers(), (std::vector<std::string>{"+15550102", "+15550103"}));

    const auto messages =
        Finish(OnScript([&] { return sms->GetConversation(kAliceConversation, "+15550199", 0, 3); }));
    ASSERT_EQ(messages.size(), 3U);
    EXPECT_EQ(messages[0]->text(), "See you at ten");
    EXPECT_FALSE(messages[0]->mimeEntity().has_value());

    core::SetSmsNextAnswer(sms->ServiceHandle(), "getConversationThroughBt", 20008);
    const auto failed = OnScript([&] { return sms->GetConversation(kAliceConversation, "", 0, 3); });
    ASSERT_TRUE(failed.WaitFor(kDeadline));
    try {
        (void)failed.Get();
        ADD_FAILURE() << "the list did not fail";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), "error :20008");
        EXPECT_EQ(e.HResult(), plat::Exception().HResult());
    }
}

struct SendCase {
    const char* name;
    SmsType type;
    std::optional<std::vector<std::string>> numbers;
    std::optional<std::string> contents;
    std::string phoneType;
    std::vector<std::string> recipients;
    std::string phoneContent;
};

TEST_F(SmsServiceTest, SendsReachThePhoneAsTheCoreWasGivenThem) {
    const std::vector<SendCase> cases = {
        {"text", SmsType::SMS, std::vector<std::string>{"+15550100"}, "h\xC3\xA9llo", "SMS_GSM", {"+15550100"},
         "h\xC3\xA9llo"},
        // The core ends its body at the 0 byte that stands for nothing (see ContentsOf below).
        {"empty text", SmsType::SMS, std::vector<std::string>{"+15550100"}, "", "SMS_GSM", {"+15550100"}, ""},
        {"no text", SmsType::SMS, std::vector<std::string>{"+15550100"}, std::nullopt, "SMS_GSM", {"+15550100"},
         ""},
        {"unknown type", static_cast<SmsType>(7), std::vector<std::string>{"+15550100"}, "x", "SMS_GSM",
         {"+15550100"}, "x"},
        {"no numbers", SmsType::SMS, std::nullopt, "x", "SMS_GSM", {}, "x"},
    };
    ConnectAndWait();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto handle = Finish(OnScript(
            [&] { return sms->SendMessage(c.type, kAliceConversation, c.numbers, c.contents, ""); }));
        const auto stored = simPhone.map->Find(handle);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->message.type, c.phoneType);
        EXPECT_EQ(stored->message.content, c.phoneContent);
        std::vector<std::string> recipients;
        for (const auto& card : stored->message.recipients) {
            recipients.insert(recipients.end(), card.tels.begin(), card.tels.end());
        }
        EXPECT_EQ(recipients, c.recipients);
    }
    // The phone's reports become events, in order, carrying the handle.
    ASSERT_TRUE(events.WaitFor(1 + 2 * cases.size(), kDeadline));
    Settle();
    const auto all = events.Values();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& e) { return e.ends_with(" ok"); }),
              static_cast<std::ptrdiff_t>(2 * cases.size()));
    EXPECT_EQ(all[1].rfind("sent ", 0), 0U);
}

TEST(SmsContentsTest, NothingToSendIsOneZeroByteAndTextIsItsUtf8) {
    using W = Obex::ObexSmsServiceWrapper;
    EXPECT_EQ(W::ContentsOf(std::nullopt), std::vector<std::uint8_t>{0});
    EXPECT_EQ(W::ContentsOf(std::string()), std::vector<std::uint8_t>{0});
    EXPECT_EQ(W::ContentsOf(std::string("h\xC3\xA9")), (std::vector<std::uint8_t>{'h', 0xC3, 0xA9}));
}

TEST_F(SmsServiceTest, ReadStatusAndDisconnectAnswerTheCoresValueWithoutFailing) {
    ConnectAndWait();
    EXPECT_EQ(Finish(OnScript([&] { return sms->SetReadStatus("0000000000000011", true); })), 0);
    EXPECT_EQ(simPhone.map->Find("0000000000000011")->entry.read, "yes");
    core::SetSmsNextAnswer(sms->ServiceHandle(), "setMsgReadStatus", 20008);
    EXPECT_EQ(Finish(OnScript([&] { return sms->SetReadStatus("0000000000000011", false); })), 20008);
    EXPECT_EQ(Finish(OnScript([&] { return sms->Disconnect(); })), 0);
    EXPECT_EQ(Finish(OnScript([&] { return sms->SetReadStatus("0000000000000011", false); })), 20004);
    EXPECT_EQ(Finish(OnScript([&] { return sms->ForceDisconnect(); })), 0);
}

TEST_F(SmsServiceTest, IncomingMessagesPassTheGateOnlyWhileItIsOpenAndAreNeverQueued) {
    ConnectAndWait();
    (void)simPhone.map->ReceiveSms("+15550101", "Alice", "first", kAliceConversation);
    ASSERT_TRUE(WaitForEvents(2));
    sms->SetIsInvocable(false);
    (void)simPhone.map->ReceiveSms("+15550101", "Alice", "while closed", kAliceConversation);
    // The session fetches the message before it signals; wait until the phone was asked.
    ASSERT_TRUE(simPhone.map->WaitForRequests(simPhone.map->Requests().size() + 1, kDeadline));
    Settle();
    sms->SetIsInvocable(true);
    Settle();
    (void)simPhone.map->ReceiveSms("+15550101", "Alice", "third", kAliceConversation);
    ASSERT_TRUE(WaitForEvents(3));
    Settle();
    EXPECT_EQ(events.Values(), (std::vector<std::string>{"state 1", "incoming first", "incoming third"}));
}

TEST_F(SmsServiceTest, SignalsBeforeAnyConnectAreDroppedAndANoneMessageArrivesEmpty) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    core::EmitSmsSignal(sms->ServiceHandle(), "onIncomingMessage");
    Settle();
    EXPECT_TRUE(events.Values().empty());
    EXPECT_GE(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "dropping IncomingMessage"), 1U);

    ConnectAndWait();
    for (const char* signal : {"onIncomingMessage", "onOutgoingMessage", "onMessageShift", "onMessageDeleted",
                               "onReadStatusChanged", "onSendStatusChanged", "onDeliveryStatusChanged"}) {
        core::EmitSmsSignal(sms->ServiceHandle(), signal);
    }
    ASSERT_TRUE(WaitForEvents(8));
    Settle();
    EXPECT_EQ(events.Values(),
              (std::vector<std::string>{"state 1", "incoming <null>", "outgoing <null>", "shift handle old new",
                                        "deleted handle old", "read handle yes", "sent handle ok",
                                        "delivered handle ok"}));
}

TEST_F(SmsServiceTest, ALinkLossDisconnectsTheSessionBeforeReportingDisconnected) {
    ConnectAndWait();
    ExpectLinkLossDisconnectsFirst(*sms, "Sms_disconnect", [this] { simPhone.map->DropLink(); });
}

TEST_F(SmsServiceTest, AReleasedWrapperTakesNoLateAnswerOrPostedSignal) {
    ConnectAndWait();
    // A signal's raise queued behind a held script loop...
    std::promise<void> releaseScript;
    script->Post([held = releaseScript.get_future().share()] { held.wait(); });
    core::EmitSmsSignal(sms->ServiceHandle(), "onReadStatusChanged");
    core::FlushSmsSession(sms->ServiceHandle());
    DrainUi();
    // ...and a connect answer queued behind a held UI loop.
    std::promise<void> releaseUi;
    ui->Post([held = releaseUi.get_future().share()] { held.wait(); });
    EXPECT_EQ(Finish(sms->Connect(kMapPhoneId)), 0);
    core::FlushSmsSession(sms->ServiceHandle());
    const std::weak_ptr<Obex::ObexSmsServiceWrapper> released = sms;
    sms.reset();
    EXPECT_TRUE(released.expired());
    releaseUi.set_value();
    releaseScript.set_value();
    DrainUi();
    DrainScript();
    EXPECT_EQ(events.Values(), std::vector<std::string>{"state 1"});
}

}  // namespace
}  // namespace LinkdeckBtPwa::Testing
