// The send parameters and the utility functions: which of them check for a failure the core
// raised, and what the stand-in's rules give.

#include <gtest/gtest.h>

#include "CoreSwigUwp/sms_model/MmsMessageSendParameters.h"
#include "CoreSwigUwp/sms_model/SmsUtils.h"
#include "SmsModelTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

class SmsUtilities : public SmsModelTest {};

core::Fault Late() {
    return {core::FaultKind::InvalidOperation, "late", ""};
}

TEST_F(SmsUtilities, SendParametersNeverCheckSoAFailureWaitsForTheNextCheckingCall) {
    sms::MmsMessageSendParameters parameters;
    core::InjectFaults("MmsMessageSendParameters_messageText_set", {Late()});
    parameters.messageText(Text("hi"));  // no throw here
    EXPECT_EQ(parameters.messageText(), Text("hi"));
    parameters.mmsAttachmentsFileNames()->Add(Text("photo.jpg"));
    EXPECT_EQ(parameters.mmsAttachmentsFileNames()->get(0), Text("photo.jpg"));
    // A null list empties the field: the unchecked setter raises nothing.
    parameters.mmsAttachmentsFileNames(nullptr);
    EXPECT_EQ(parameters.mmsAttachmentsFileNames()->Count(), 0);
    EXPECT_THROW((void)sms::SmsUtils::joinNumbers(parameters.mmsAttachmentsFileNames().get()),
                 plat::InvalidOperationException);
}

TEST_F(SmsUtilities, OnlyIsSameMessageAndJoinNumbersCheck) {
    EXPECT_THROW((void)sms::SmsUtils::joinNumbers(nullptr), plat::ArgumentNullException);
    EXPECT_THROW((void)sms::SmsUtils::isSameMessage(nullptr, nullptr), plat::ArgumentNullException);
    sms::SmsMessage first;
    first.handle(Text("h"));
    const sms::SmsMessage copy(&first);
    core::InjectFaults("SmsUtils_clearNum", {Late()});
    EXPECT_EQ(sms::SmsUtils::clearNum(Text("+1 (555) 010-0")), Text("+15550100"));
    EXPECT_THROW((void)sms::SmsUtils::isSameMessage(&first, &copy),
                 plat::InvalidOperationException);
    EXPECT_TRUE(sms::SmsUtils::isSameMessage(&first, &copy));
}

TEST_F(SmsUtilities, NumbersSplitJoinAndMatch) {
    const auto numbers = sms::SmsUtils::splitNumbers(Text("+15550100;+15550101;+15550102"));
    ASSERT_NE(numbers, nullptr);
    ASSERT_EQ(numbers->Count(), 3);
    EXPECT_EQ(numbers->get(2), Text("+15550102"));
    EXPECT_EQ(sms::SmsUtils::joinNumbers(numbers.get()), Text("+15550100;+15550101;+15550102"));
    const auto withoutLast = sms::SmsUtils::splitNumbersWithoutLast(Text("+15550100;+15550101"));
    ASSERT_EQ(withoutLast->Count(), 1);
    EXPECT_EQ(withoutLast->get(0), Text("+15550100"));
    EXPECT_NE(sms::SmsUtils::splitNumbers(Text()), nullptr) << "always a proxy";

    EXPECT_TRUE(sms::SmsUtils::comparePhoneNumbers(Text("+1 555-0100-123"), Text("5550100123")));
    EXPECT_FALSE(sms::SmsUtils::comparePhoneNumbers(Text("0100"), Text("5550100")));

    EXPECT_EQ(sms::SmsUtils::getInternalId('p', 42), Text("p42"));
    EXPECT_EQ(sms::SmsUtils::getOriginalId('p', Text("p42")), 42);
    EXPECT_EQ(sms::SmsUtils::getOriginalId('p', Text("q42")), -1);
    EXPECT_TRUE(sms::SmsUtils::isInternalId(sms::SmsUtils::generateInternalId('p')));
    EXPECT_FALSE(sms::SmsUtils::isInternalId(Text("42")));
}

TEST_F(SmsUtilities, TwoThreadsReadingOneMessageTimeGetOneValue) {
    // The cache is filled under the proxy's lock: readers racing on an empty cache agree.
    sms::SmsMessage message;
    message.dateTime(Text());
    plat::DateTime::TimePoint seen[2];
    std::thread other([&] { seen[0] = message.MessageTime(); });
    seen[1] = message.MessageTime();
    other.join();
    EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
