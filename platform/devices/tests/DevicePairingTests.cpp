/*
 * Plays the application's part in a pairing prompt and checks the answer that results. A handler
 * may accept, with or without a PIN, and may take a deferral to postpone the answer. AnswerAsync
 * is called after the handler has run, and its task finishes once no deferral is outstanding.
 * Without an Accept by then, the answer is a refusal.
 */
#include "plat/devices/DevicePairing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace plat::devices {
namespace {

using namespace std::chrono_literals;
// Bounds each wait so that an answer that never arrives fails the test instead of hanging it.
constexpr auto kDeadline = 20s;

struct PromptCase {
    const char* name;
    // What the application does inside its handler.
    std::function<void(DevicePairingRequestedEventArgs&)> handler;
    PairingRequestAnswer expected;
};

TEST(DevicePairingRequestTest, AnswerFollowsTheHandler) {
    const PromptCase cases[] = {
        {"nobody accepts", [](auto&) {}, {false, std::nullopt}},
        {"accept", [](auto& args) { args.Accept(); }, {true, std::nullopt}},
        {"accept with pin", [](auto& args) { args.Accept("4711"); }, {true, "4711"}},
        {"deferral completed without accept",
         [](auto& args) { args.GetDeferral().Complete(); },
         {false, std::nullopt}},
        {"accept, then a deferral completed", [](auto& args) {
             // The deferral is taken before accepting, so this row checks that completing it keeps
             // the acceptance and its PIN.
             auto deferral = args.GetDeferral();
             args.Accept("0000");
             deferral.Complete();
         },
         {true, "0000"}},
    };
    for (const auto& c : cases) {
        const auto prompt = DevicePairingRequestedEventArgs::Create(DevicePairingKinds::ProvidePin);
        c.handler(*prompt);
        const auto answer = prompt->AnswerAsync();
        ASSERT_TRUE(answer.WaitFor(kDeadline)) << c.name;
        EXPECT_EQ(answer.Get(), c.expected) << c.name;
    }
}

TEST(DevicePairingRequestTest, DeferralHoldsTheAnswerUntilCompletedElsewhere) {
    const auto prompt =
        DevicePairingRequestedEventArgs::Create(DevicePairingKinds::ConfirmPinMatch, "123456");
    EXPECT_EQ(prompt->Pin(), "123456");
    // The deferral has to exist before AnswerAsync is called; with none outstanding, the answer
    // would be settled at once.
    auto deferral = prompt->GetDeferral();
    const auto answer = prompt->AnswerAsync();
    EXPECT_FALSE(answer.IsCompleted());

    // The thread works on its own copy of the deferral while the test keeps another alive. The
    // answer is therefore released by Complete, not by the last copy going away.
    std::thread app([prompt, deferral]() mutable {
        prompt->Accept();
        deferral.Complete();
        deferral.Complete();  // a second completion changes nothing
    });
    ASSERT_TRUE(answer.WaitFor(kDeadline));
    app.join();
    EXPECT_EQ(answer.Get(), (PairingRequestAnswer{true, std::nullopt}));

    // Once the answer stands, later acceptances and deferrals change nothing.
    prompt->Accept("9999");
    prompt->GetDeferral().Complete();
    EXPECT_EQ(prompt->AnswerAsync().Get(), (PairingRequestAnswer{true, std::nullopt}));
}

TEST(DevicePairingRequestTest, ForgottenDeferralReleasesWithItsLastCopy) {
    const auto prompt = DevicePairingRequestedEventArgs::Create(DevicePairingKinds::ConfirmOnly);
    std::optional<Deferral> kept = prompt->GetDeferral();
    const auto answer = prompt->AnswerAsync();
    {
        Deferral copy = *kept;
        // Dropping the original must not release the answer while the copy lives. The copy goes at
        // the end of this block, and since nobody accepted, the answer is a refusal.
        kept.reset();
        EXPECT_FALSE(answer.IsCompleted());
    }
    ASSERT_TRUE(answer.WaitFor(kDeadline));
    EXPECT_FALSE(answer.Get().Accepted);
}

TEST(DevicePairingKindsTest, ContainsTestsSetMembership) {
    const auto offered = DevicePairingKinds::ConfirmOnly | DevicePairingKinds::ProvidePin;
    EXPECT_TRUE(Contains(offered, DevicePairingKinds::ProvidePin));
    EXPECT_FALSE(Contains(offered, DevicePairingKinds::DisplayPin));
    // None is not a member of a set, although a bare mask comparison of the form (offered & None)
    // == None would say it is.
    EXPECT_FALSE(Contains(offered, DevicePairingKinds::None));
}

}  // namespace
}  // namespace plat::devices
