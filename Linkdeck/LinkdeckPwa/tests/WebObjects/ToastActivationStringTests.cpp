/*
 * Checks the query text built from an activation type, a toast type and optional data, comparing
 * the complete string for each case so that key order and encoding are both fixed.
 */
#include <gtest/gtest.h>

#include "LinkdeckPwa/WebObjects/ToastActivationString.h"

namespace LinkdeckPwa::WebObjects {
namespace {

TEST(ToastActivationStringTest, BuildsTheFixedKeyOrderWithEncodedData) {
    struct Case {
        ActivationType activation;
        ToastType toast;
        std::optional<std::string> data;
        std::string expected;
    };
    // A space becomes %20 and an ampersand %26, so data can't start a new key. Non-ASCII text is
    // encoded byte by byte, while - _ . ~ stay as they are. Absent and empty data give the same
    // ending, and enum values without a name are written as numbers.
    const Case cases[] = {
        {ActivationType::Activate, ToastType::Welcome, "try",
         "activationType=Activate&toastType=Welcome&data=try"},
        {ActivationType::Activate, ToastType::Share, std::nullopt,
         "activationType=Activate&toastType=Share&data="},
        {ActivationType::Reply, ToastType::Sms, "a b&c",
         "activationType=Reply&toastType=Sms&data=a%20b%26c"},
        {ActivationType::Mute, ToastType::IncomingCall, "h\xC3\xA9-_.~%=",
         "activationType=Mute&toastType=IncomingCall&data=h%C3%A9-_.~%25%3D"},
        {static_cast<ActivationType>(99), static_cast<ToastType>(-3), "",
         "activationType=99&toastType=-3&data="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildToastActivationString(c.activation, c.toast, c.data), c.expected);
    }
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
