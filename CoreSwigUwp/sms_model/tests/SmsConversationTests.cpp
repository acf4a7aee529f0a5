// Conversations: the last message time with its cache, the class-wide formatter and the
// text form.

#include <gtest/gtest.h>

#include "Common/SwigUtils/ObexTimeUtils.h"
#include "CoreSwigUwp/sms_model/SmsConversation.h"
#include "CoreSwigUwp/sms_model/SmsConversationVector.h"
#include "SmsModelTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using SwigUtils::ObexTimeUtils;

class FixedFormatter final : public SwigUtils::IDateTimeFormatter {
public:
    explicit FixedFormatter(std::string text) : text_(std::move(text)) {}
    [[nodiscard]] std::string Format(plat::DateTime::TimePoint) const override { return text_; }

private:
    std::string text_;
};

class Conversations : public SmsModelTest {
protected:
    void TearDown() override {
        sms::SmsConversation::DateFormatter(nullptr);
        SmsModelTest::TearDown();
    }
};

TEST_F(Conversations, LastMessageTimeIsCachedUntilReset) {
    sms::SmsConversation conversation;
    conversation.lastActivity(Text("20231105T080000"));
    EXPECT_EQ(conversation.LastMessageTime(),
              ObexTimeUtils::ObexString2DateTime("20231105T080000"));
    conversation.lastActivity(Text("20240101T120000"));
    EXPECT_EQ(conversation.LastMessageTime(),
              ObexTimeUtils::ObexString2DateTime("20231105T080000"));
    conversation.ResetLastMessageTime();
    EXPECT_EQ(conversation.LastMessageTime(),
              ObexTimeUtils::ObexString2DateTime("20240101T120000"));

    conversation.lastActivity(Text("20240101T12:00"));
    conversation.ResetLastMessageTime();
    EXPECT_THROW((void)conversation.LastMessageTime(), plat::FormatException);
}

TEST_F(Conversations, ToStringJoinsTheFormattedTimeNameAndSummary) {
    const struct {
        Text displayName;
        Text summary;
        const char* expected;
    } cases[] = {
        {Text("Ann"), Text("Hi"), "F, Ann, Hi"},
        {Text("Ann"), Text(), "F, Ann, "},
        {Text(), Text(), "F, , "},
        {Text("Zoë"), Text("👋"), "F, Zoë, 👋"},
    };
    sms::SmsConversation::DateFormatter(std::make_shared<FixedFormatter>("F"));
    for (const auto& c : cases) {
        sms::SmsConversation conversation;
        conversation.lastActivity(Text("20231105T080000"));
        conversation.displayName(c.displayName);
        conversation.summary(c.summary);
        EXPECT_EQ(conversation.ToString(), c.expected);
    }
}

TEST_F(Conversations, TheFormatterIsClassWide) {
    EXPECT_EQ(sms::SmsConversation::DateFormatter(), nullptr);
    auto formatter = std::make_shared<FixedFormatter>("x");
    sms::SmsConversation::DateFormatter(formatter);
    EXPECT_EQ(sms::SmsConversation::DateFormatter(), formatter);
}

TEST_F(Conversations, PropertiesAndViewsReachTheCoreConversation) {
    sms::SmsConversation conversation;
    conversation.id(Text("0123456789abcdef0123456789abcdef"));
    conversation.readStatus(Text("yes"));
    conversation.btUci(Text("tel:+15550100"));
    conversation.groupNumbers()->Add(Text("+15550100"));
    conversation.groupNames()->Add(Text("Ann"));

    sms::SmsConversationVector conversations;
    conversations.Add(std::make_shared<sms::SmsConversation>(&conversation));
    const auto read = conversations[0];
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->OwnsNative());
    EXPECT_EQ(read->id(), Text("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(read->readStatus(), Text("yes"));
    EXPECT_EQ(read->btUci(), Text("tel:+15550100"));
    EXPECT_EQ(read->groupNumbers()->get(0), Text("+15550100"));
    EXPECT_EQ(read->groupNames()->get(0), Text("Ann"));
    EXPECT_EQ(read->mmsTypeItems()->Count(), 0);

    conversations.Add(nullptr);
    EXPECT_EQ(conversations[1], nullptr) << "a null element reads as none";
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
