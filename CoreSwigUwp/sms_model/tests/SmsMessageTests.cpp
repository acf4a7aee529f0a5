// Messages: the message time with its per-proxy cache, the text widths, views that edit the
// core's message, the enumerations' pass-through, and messages read out of a vector.

#include <gtest/gtest.h>

#include "Common/SwigUtils/ObexTimeUtils.h"
#include "Common/Utils/DateTimeExtensions.h"
#include "CoreSwigUwp/sms_model/SmsMessage.h"
#include "CoreSwigUwp/sms_model/SmsMessageVector.h"
#include "SmsModelTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using std::chrono::milliseconds;
using SwigUtils::ObexTimeUtils;

class Messages : public SmsModelTest {};

plat::DateTime::TimePoint At(std::string_view obex) {
    return ObexTimeUtils::ObexString2DateTime(obex);
}

TEST_F(Messages, MessageTimeConvertsTheDateTextAndAddsEveryMillisecond) {
    const struct {
        const char* text;
        std::uint16_t millis;
        std::optional<plat::DateTime::TimePoint> expected;  // none: a format error
    } cases[] = {
        {"20240131T235959", 0, At("20240131T235959")},
        {"20240131T235959", 1500, At("20240201T000000") + milliseconds(500)},
        {"20240131T235959", 65535, At("20240201T000104") + milliseconds(535)},
        {"\u0662\u0660\u0662\u0664\u0660\u0661\u0663\u0661T\u0662\u0663\u0665\u0669\u0665\u0669", 0,
         At("20240131T235959")},
        {"\u06F2\u06F0\u06F2\u06F4\u06F0\u06F1\u06F3\u06F1T\u06F2\u06F3\u06F5\u06F9\u06F5\u06F9", 0,
         At("20240131T235959")},
        {"\u0968\u0966\u0968\u096A\u0966\u0967\u0969\u0967T\u0968\u0969\u096B\u096F\u096B\u096F", 0,
         std::nullopt},
        {"20240131T235959Z", 0, std::nullopt},
        {"20240131T235959+0100", 0, std::nullopt},
        {"2024-01-31T23:59:59", 0, std::nullopt},
        {"20240131 235959", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        sms::SmsMessage message;
        message.dateTime(Text(c.text));
        message.millis(c.millis);
        if (c.expected) {
            EXPECT_EQ(message.MessageTime(), *c.expected) << c.text;
        } else {
            // Nothing is cached after a failure: the second read fails again.
            EXPECT_THROW((void)message.MessageTime(), plat::FormatException) << c.text;
            EXPECT_THROW((void)message.MessageTime(), plat::FormatException) << c.text;
        }
    }
}

TEST_F(Messages, AnEmptyOrNoneDateIsTheNowOfTheFirstReadUntilReset) {
    for (const Text& text : {Text(""), Text()}) {
        sms::SmsMessage message;
        message.dateTime(text);
        message.millis(250);
        const auto before = Utils::DateTimeExtensions::LocalNow(*plat::DefaultClock());
        const auto first = message.MessageTime();
        const auto after = Utils::DateTimeExtensions::LocalNow(*plat::DefaultClock());
        EXPECT_GE(first, before + milliseconds(250));
        EXPECT_LE(first, after + milliseconds(250));
        EXPECT_EQ(message.MessageTime(), first);

        message.dateTime(Text("20240131T235959"));
        EXPECT_EQ(message.MessageTime(), first) << "a write does not empty the cache";
        message.ResetMessageTime();
        EXPECT_EQ(message.MessageTime(), At("20240131T235959") + milliseconds(250));
    }
}

TEST_F(Messages, EveryProxyKeepsItsOwnTimeCache) {
    sms::SmsMessage message;
    message.dateTime(Text("20240131T235959"));
    EXPECT_EQ(message.MessageTime(), At("20240131T235959"));

    sms::SmsMessageVector messages;
    auto shared = std::make_shared<sms::SmsMessage>(&message);  // a copy starts empty
    messages.Add(shared);
    message.dateTime(Text("20230101T000000"));
    shared->dateTime(Text("20220101T000000"));
    EXPECT_EQ(message.MessageTime(), At("20240131T235959"));
    EXPECT_EQ(shared->MessageTime(), At("20220101T000000"));

    // Two reads of one element: two proxies of the one message, each with its own cache.
    const auto first = messages[0];
    const auto second = messages[0];
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->CPtr(), second->CPtr());
    EXPECT_EQ(first->MessageTime(), At("20220101T000000"));
    first->dateTime(Text("20210101T000000"));
    EXPECT_EQ(second->dateTime(), Text("20210101T000000"));
    EXPECT_EQ(second->MessageTime(), At("20210101T000000"));
    EXPECT_EQ(first->MessageTime(), At("20220101T000000"));

    // The elements outlive the vector: each owns a counted reference of its own.
    messages.Dispose();
    shared.reset();
    EXPECT_EQ(first->handle(), Text());
}

TEST_F(Messages, PropertiesKeepTheirWidthAndNoneApartFromEmpty) {
    sms::SmsMessage message;
    message.handle(Text("handle-1"));
    message.conversationId(Text());
    message.text(Text("héllo 👋"));
    message.senderName(Text(""));
    message.mmsAttachmentsUploadGuid(Text("ünï"));
    message.incoming(true);
    message.mmsMessageId(-7);
    EXPECT_EQ(message.handle(), Text("handle-1"));
    EXPECT_EQ(message.conversationId(), Text());
    EXPECT_EQ(message.text(), Text("héllo 👋"));
    EXPECT_EQ(message.senderName(), Text(""));
    EXPECT_EQ(message.mmsAttachmentsUploadGuid(), Text("ünï"));
    EXPECT_TRUE(message.incoming());
    EXPECT_FALSE(message.delivered());
    EXPECT_EQ(message.mmsMessageId(), -7);
}

TEST_F(Messages, EnumerationValuesWithoutAMemberPassThrough) {
    sms::SmsMessage message;
    message.status(static_cast<sms::SmsMessage::Status>(5));
    EXPECT_EQ(message.status(), sms::SmsMessage::Status::FAILED);
    message.status(static_cast<sms::SmsMessage::Status>(9));
    EXPECT_EQ(static_cast<std::int32_t>(message.status()), 9);
    message.type(static_cast<sms::SmsMessage::Type>(7));
    EXPECT_EQ(static_cast<std::int32_t>(message.type()), 7);
}

TEST_F(Messages, ListViewsEditTheCoreMessageAndWritesCopyIn) {
    sms::SmsMessage message;
    const auto mime = message.mimeEntity();
    ASSERT_NE(mime, nullptr);
    EXPECT_FALSE(mime->OwnsNative());
    mime->Add(0x41);
    mime->Add(0x42);
    EXPECT_EQ(message.mimeEntity()->Count(), 2);
    const sms::SmsMessage copy(&message);
    EXPECT_EQ(copy.mimeEntity()->get(1), 0x42);

    common::StringVector handles;
    handles.Add(Text("h1"));
    message.handlesGroup(&handles);
    handles.Add(Text("h2"));  // the message keeps its own copy
    const auto group = message.handlesGroup();
    ASSERT_EQ(group->Count(), 1);
    EXPECT_EQ(group->get(0), Text("h1"));

    // A view read before a write sees the written value: the core copies in place.
    const auto numbers = message.conversationNumbers();
    message.conversationNumbers(&handles);
    EXPECT_EQ(numbers->Count(), 2);
}

// A view is known to the core from when it is first handed out until its message goes.
TEST_F(Messages, AViewHandedOutServesAsAnArgumentUntilItsMessageGoes) {
    core::ScopedMisuseRecorder misuse;
    auto message = std::make_shared<sms::SmsMessage>();
    const auto items = message->mmsTypeItems();
    items->Add(Text("image/png"));
    sms::SmsMessage other;
    other.mmsDataItems(items.get());
    EXPECT_EQ(other.mmsDataItems()->get(0), Text("image/png"));
    EXPECT_TRUE(misuse.Reports().empty());

    const auto mime = message->mimeEntity();
    void* const stale = mime->CPtr();
    message->Dispose();
    message.reset();
    EXPECT_EQ(mime->Count(), 0);
    const auto reports = misuse.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].address, stale);
    EXPECT_EQ(reports[0].expected, "ByteVector");
    EXPECT_EQ(reports[0].found, "nothing");
}

TEST_F(Messages, TheCopyConstructorChecksAndTheEmptyOneDoesNot) {
    EXPECT_THROW(sms::SmsMessage(static_cast<const sms::SmsMessage*>(nullptr)),
                 plat::ArgumentNullException);

    core::InjectFaults("new_SmsMessage__SWIG_1", {{core::FaultKind::InvalidOperation, "late", ""}});
    sms::SmsMessage unchecked;
    // The failure waits for the module's next checking call on this thread.
    EXPECT_THROW((void)unchecked.handle(), plat::InvalidOperationException);
    EXPECT_EQ(unchecked.handle(), Text());
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
