// The conversions between the core's models and containers and the script models, over the
// stand-in core's objects: what the core may leave out, values without a member, texts of any
// script, and models that outlive their core objects.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SwigToWA.h"

namespace LinkdeckBtPwa::Testing {
namespace {

using Brindlewave::Swig::Text;
using Obex::model::SwigToWA;
using Obex::model::TextMap;
using Obex::model::sms::SmsStatus;
using Obex::model::sms::SmsType;
namespace swig = Brindlewave::Swig;
using CoreMessage = swig::sms_model::SmsMessage;

const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // three CJK characters
const std::string kEmoji = "\xF0\x9F\x91\x8B";                          // outside the BMP

class SwigToWATest : public swig::testing::BridgeTest {
protected:
    void SetUp() override {
        swig::sms_model::sms_modelPINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
    }
};

TEST_F(SwigToWATest, AMessageCopiesEveryFieldAndOutlivesItsCoreObject) {
    auto core = std::make_shared<CoreMessage>();
    core->senderName(Text(kJapanese));
    core->senderNumber(Text("+15550101"));
    core->receiverName(Text(std::nullopt));
    core->text(Text("h\xC3\xA9llo " + kEmoji));
    const swig::common::ByteVector mime(std::vector<std::uint8_t>{0x00, 0xFF, 0x10});
    core->mimeEntity(&mime);
    core->dateTime(Text("20240105T101500+0100"));
    core->handle(Text("0000000000000011"));
    core->millis(65535);
    const swig::common::StringVector group(std::vector<Text>{Text("a"), Text("b")});
    core->handlesGroup(&group);
    core->conversationNumbers(&group);
    core->incoming(true);
    core->status(CoreMessage::Status::SENT);
    core->type(CoreMessage::Type::MMS);
    core->groupMms(true);
    core->delivered(true);

    const auto model = SwigToWA::FromSwig(core.get());
    core.reset();  // the model holds copies only

    EXPECT_EQ(model->senderName(), kJapanese);
    EXPECT_EQ(model->senderNumber(), "+15550101");
    EXPECT_EQ(model->text(), "h\xC3\xA9llo " + kEmoji);
    EXPECT_EQ(model->mimeEntity(), (std::vector<std::uint8_t>{0x00, 0xFF, 0x10}));
    EXPECT_EQ(model->dateTime(), "20240105T101500+0100");
    EXPECT_EQ(model->handle(), "0000000000000011");
    EXPECT_EQ(model->millis(), 65535);
    EXPECT_EQ(model->handlesGroup(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(model->conversationNumbers(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(model->incoming());
    EXPECT_EQ(model->status(), SmsStatus::SENT);
    EXPECT_EQ(model->type(), SmsType::MMS);
    EXPECT_EQ(model->mmsTypeItems(), std::vector<std::string>{});
    EXPECT_TRUE(model->groupMms());
    EXPECT_FALSE(model->notified());
    EXPECT_TRUE(model->delivered());
}

TEST_F(SwigToWATest, WhatTheCoreLeavesOutReachesScriptInOneForm) {
    CoreMessage empty;
    const swig::common::ByteVector noBytes;
    empty.mimeEntity(&noBytes);
    const auto message = SwigToWA::FromSwig(&empty);
    EXPECT_FALSE(message->mimeEntity().has_value());
    EXPECT_EQ(message->handlesGroup(), std::vector<std::string>{});

    // None objects: empty models, never null.
    const auto noneMessage = SwigToWA::FromSwig(static_cast<const CoreMessage*>(nullptr));
    ASSERT_TRUE(noneMessage);
    EXPECT_FALSE(noneMessage->text().has_value());
    const auto noneConversation = SwigToWA::FromSwig(static_cast<const swig::sms_model::SmsConversation*>(nullptr));
    ASSERT_TRUE(noneConversation);
    EXPECT_FALSE(noneConversation->id().has_value());
    EXPECT_FALSE(noneConversation->groupNames().has_value());

    // None containers.
    EXPECT_FALSE(SwigToWA::FromSwig(static_cast<const swig::common::ByteVector*>(nullptr)).has_value());
    EXPECT_EQ(SwigToWA::FromSwig(static_cast<const swig::common::StringVector*>(nullptr)), std::vector<std::string>{});
    EXPECT_EQ(SwigToWA::FromSwig(static_cast<const swig::common::WStringVector*>(nullptr)),
              std::vector<std::string>{});
    EXPECT_TRUE(SwigToWA::FromSwig(static_cast<const swig::sms_model::SmsMessageVector*>(nullptr)).empty());
    EXPECT_TRUE(SwigToWA::FromSwig(static_cast<const swig::sms_model::SmsConversationVector*>(nullptr)).empty());
    EXPECT_FALSE(SwigToWA::FromSwig(static_cast<const swig::common::MapStringWString*>(nullptr)).has_value());
    const swig::common::MapStringWString noNumbers;
    EXPECT_FALSE(SwigToWA::FromSwig(&noNumbers).has_value());
}

TEST_F(SwigToWATest, EnumerationValuesWithoutAMemberBecomeTheSafeDefault) {
    const std::vector<std::pair<std::int32_t, SmsStatus>> statuses = {
        {0, SmsStatus::UNREAD}, {5, SmsStatus::FAILED}, {9, SmsStatus::FAILED}, {-1, SmsStatus::FAILED}};
    for (const auto& [value, expected] : statuses) {
        CoreMessage core;
        core.status(static_cast<CoreMessage::Status>(value));
        EXPECT_EQ(SwigToWA::FromSwig(&core)->status(), expected) << value;
    }
    const std::vector<std::pair<std::int32_t, SmsType>> types = {
        {3, SmsType::IM}, {7, SmsType::SMS}, {-2, SmsType::SMS}};
    for (const auto& [value, expected] : types) {
        CoreMessage core;
        core.type(static_cast<CoreMessage::Type>(value));
        EXPECT_EQ(SwigToWA::FromSwig(&core)->type(), expected) << value;
        EXPECT_EQ(static_cast<std::int32_t>(SwigToWA::ToSwig(static_cast<SmsType>(value))),
                  static_cast<std::int32_t>(expected));
    }
}

TEST_F(SwigToWATest, ConversationsAndVectorsKeepTheCoresOrder) {
    auto first = std::make_shared<swig::sms_model::SmsConversation>();
    first->id(Text("A"));
    first->displayName(Text(kJapanese));
    const swig::common::WStringVector numbers(std::vector<Text>{Text("+1"), Text(kEmoji), Text("+3")});
    first->groupNumbers(&numbers);
    auto second = std::make_shared<swig::sms_model::SmsConversation>();
    second->id(Text("B"));
    swig::sms_model::SmsConversationVector list;
    list.Add(first);
    list.Add(second);
    first.reset();
    second.reset();

    const auto models = SwigToWA::FromSwig(&list);
    ASSERT_EQ(models.size(), 2U);
    EXPECT_EQ(models[0]->id(), "A");
    EXPECT_EQ(models[0]->displayName(), kJapanese);
    EXPECT_EQ(models[0]->groupNumbers(), (std::vector<std::string>{"+1", kEmoji, "+3"}));
    EXPECT_EQ(models[0]->groupNames(), std::vector<std::string>{});
    EXPECT_EQ(models[1]->id(), "B");
}

TEST_F(SwigToWATest, ANumberMapKeepsFirstPositionsAndLaterValues) {
    swig::common::MapStringWString core;
    core.Add(Text("mobile"), Text("+15550101"));
    core.Add(Text("home"), Text(kJapanese));
    const auto converted = SwigToWA::FromSwig(&core);
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(converted->Size(), 2U);
    EXPECT_EQ(converted->Find("home"), kJapanese);
    EXPECT_EQ(converted->Find("mobile"), "+15550101");

    TextMap repeated;
    repeated.Set("mobile", "1");
    repeated.Set("home", "2");
    repeated.Set("mobile", "3");
    EXPECT_EQ(repeated.Entries(),
              (std::vector<TextMap::Entry>{{"mobile", "3"}, {"home", "2"}}));
}

TEST_F(SwigToWATest, ScriptListsAndBytesBecomeNewCoreVectors) {
    EXPECT_EQ(SwigToWA::ToSwig(std::optional<std::vector<std::string>>())->Count(), 0);
    EXPECT_EQ(SwigToWA::ToSwig(std::optional<std::vector<std::string>>(std::vector<std::string>{}))->Count(), 0);
    const auto numbers = SwigToWA::ToSwig(std::optional<std::vector<std::string>>({"+1", kJapanese}));
    EXPECT_EQ(SwigToWA::FromSwig(numbers.get()), (std::vector<std::string>{"+1", kJapanese}));
    const std::vector<std::uint8_t> bytes{0, 1, 255};
    const auto vector = SwigToWA::ToSwig(std::span<const std::uint8_t>(bytes));
    EXPECT_EQ(SwigToWA::FromSwig(vector.get()), bytes);
}

}  // namespace
}  // namespace LinkdeckBtPwa::Testing
