/*
 * Checks the helper that turns toast launch strings and raw push content into objects, together
 * with the expiry it computes for toast arguments. Parsing is driven by two tables, one of strings
 * that must decode and one of strings that must fail with a recognizable message. The expiry test
 * replaces the process's default clock, so its result does not depend on the time of the run.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <plat/Clock.h>
#include <plat/Exception.h>

#include "LinkdeckPwa/WebObjects/ToastActivationString.h"
#include "LinkdeckSession/Notifications/NotificationsUtils.h"

namespace {

using LinkdeckPwa::WebObjects::ActivationType;
using LinkdeckPwa::WebObjects::BuildToastActivationString;
using LinkdeckPwa::WebObjects::ToastType;
using LinkdeckSession::Notifications::NotificationsUtils;

// One launch string and the three values it must decode to. The user input is the same for every
// row and is therefore not part of it.
struct ParseCase {
    std::string arguments;
    ToastType toastType;
    std::string data;
    ActivationType activationType;
};

TEST(ParseToastArgsTest, PlainAndWholeEscapedArgumentsDecodeAlike) {
    // The rows fix the decoding rules. When the separators are escaped too, the whole string is
    // decoded first and each value again, so "x%2520y" becomes "x%20y" and then "x y". Numbers
    // stand for enum members, as with 7 for IncomingCall and 3 for Mute. The first of two equal
    // keys wins even when empty, so "data=&data=second" gives "". A plus sign stays a plus, and
    // key order does not matter.
    const std::vector<ParseCase> cases = {
        {"activationType=Activate&toastType=Welcome&data=try", ToastType::Welcome, "try",
         ActivationType::Activate},
        {"activationType%3DActivate%26toastType%3DWelcome%26data%3Dtry", ToastType::Welcome, "try",
         ActivationType::Activate},
        {BuildToastActivationString(ActivationType::Reply, ToastType::Sms, "a b&c=d+é"),
         ToastType::Sms, "a b&c=d+é", ActivationType::Reply},
        {"%61ctivationType%3DReply%26toastType%3DSms%26data%3Dx%2520y", ToastType::Sms, "x y",
         ActivationType::Reply},
        {"toastType=7&activationType=3&data=&data=second&toastType=Share", ToastType::IncomingCall, "",
         ActivationType::Mute},
        {"data=1+2&activationType=Dismiss&toastType=Error", ToastType::Error, "1+2",
         ActivationType::Dismiss},
    };
    plat::ValueSet input;
    input.Insert("tbReply", std::string("hello"));
    NotificationsUtils utils;
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.arguments);
        const auto parsed = utils.ParseToastArgs(expected.arguments, input);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(parsed->get_toastType(), expected.toastType);
        EXPECT_EQ(parsed->get_data(), expected.data);
        EXPECT_EQ(parsed->get_activationType(), expected.activationType);
        EXPECT_EQ(parsed->get_userInput()->Get(std::string("tbReply")), "hello");
    }
    // An empty string is no error but yields null, so callers must check the pointer. Any other
    // text without the expected keys throws, as "x" does in the next test.
    EXPECT_EQ(utils.ParseToastArgs("", input), nullptr);
}

TEST(ParseToastArgsTest, MalformedArgumentsFailWithTheArgumentInTheMessage) {
    const std::vector<std::string> cases = {
        "activationType=Activate&toastType=Welcome",          // no data
        "activationType=Activate&toastType=Welcome&data=%zz",  // malformed escape
        "activationType=Activate&toastType=Welcome&data=%C3",  // not UTF-8 once decoded
        "activationType=Activate&toastType=Nope&data=x",       // unknown member
        "activationType=Activate&toastType=8&data=x",          // a number that is no member
        "activationType=activate&toastType=Sms&data=x",        // names are case-sensitive
        "activationType%3DActivate%26toastType%3DSms%26data%3",  // malformed whole escape
        "x"};
    NotificationsUtils utils;
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments);
        try {
            (void)utils.ParseToastArgs(arguments, {});
            // ADD_FAILURE records the failure without leaving the loop, so the remaining strings
            // are still tried.
            ADD_FAILURE() << "parsed";
        } catch (const plat::Exception& failure) {
            const std::string message = failure.what();
            // rfind with position 0 can only match at the start, which makes this a prefix test.
            // The argument must appear exactly as passed in, still escaped, while the text after
            // "exception=" is left open.
            EXPECT_EQ(message.rfind("Unable to parse toast args: " + arguments + ", exception=", 0), 0U)
                << message;
        }
    }
}

TEST(NotificationsUtilsTest, ToastArgumentExpiresAMinuteAfterNowInWholeMilliseconds) {
    // The extra 999 microseconds tell truncation from rounding: 1'700'000'000'123 ms plus 60'000
    // ms is 1'700'000'060'123, whereas rounding up would end in 124.
    auto clock = std::make_shared<plat::ManualClock>(
        plat::WallTime(std::chrono::milliseconds(1'700'000'000'123) + std::chrono::microseconds(999)));
    plat::ScopedDefaultClock scoped(clock);
    EXPECT_EQ(NotificationsUtils::GetToastArgExpiryJs(), 1'700'000'060'123.0);
}

TEST(NotificationsUtilsTest, PlainContentDeserializesAndMalformedContentIsAFormatException) {
    NotificationsUtils utils;
    plat::notifications::RawNotification raw;
    raw.Content = R"({"type": "SMS", "syncId": 3})";
    const auto notification = utils.DeserializeNotification(raw);
    EXPECT_EQ(notification->get_Type(), "SMS");
    EXPECT_EQ(notification->get_SyncId(), 3);
    // Valid JSON, but an array where an object is needed, so the format error covers the wrong
    // shape as well as broken syntax.
    raw.Content = "[]";
    EXPECT_THROW((void)utils.DeserializeNotification(raw), plat::FormatException);
}

}  // namespace
