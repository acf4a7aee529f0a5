#include "plat/security/InMemoryDataProtection.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "plat/security/KeyFileDataProtection.h"

namespace plat::security {
namespace {

using testing::Await;
using testing::BytesOf;
using testing::FailureCode;

const std::string kUser(kLocalUserDescriptor);

TEST(InMemoryDataProtectionTest, InstancesAreUsersOfTheirOwn) {
    InMemoryDataProtection alice;
    InMemoryDataProtection bob;
    const auto blob = Await(alice.ProtectAsync(kUser, BytesOf("hi")));
    EXPECT_EQ(Await(alice.UnprotectAsync(blob)), BytesOf("hi"));
    // A blob from another instance fails with the same code as damaged data.
    EXPECT_EQ(FailureCode(bob.UnprotectAsync(blob)), kBadData);
    EXPECT_THROW((void)Await(alice.ProtectAsync("LOCAL=machine", BytesOf("hi"))),
                 NotSupportedException);
}

TEST(InMemoryDataProtectionTest, InjectedFailuresHitOnlyTheNextCallOfTheirKind) {
    InMemoryDataProtection protection;
    protection.FailNextProtect(-2147024891);
    EXPECT_EQ(FailureCode(protection.ProtectAsync(kUser, BytesOf("a"))), -2147024891);
    // The injected failure was used up by the call before, so this one succeeds.
    const auto blob = Await(protection.ProtectAsync(kUser, BytesOf("a")));

    protection.FailNextUnprotect(kBadData);
    EXPECT_EQ(FailureCode(protection.UnprotectAsync(blob)), kBadData);
    EXPECT_EQ(Await(protection.UnprotectAsync(blob)), BytesOf("a"));
    // Failed calls count too: one failure and one success of each kind make two.
    EXPECT_EQ(protection.ProtectCalls(), 2u);
    EXPECT_EQ(protection.UnprotectCalls(), 2u);
}

TEST(InMemoryDataProtectionTest, HeldCompletionsWaitForRelease) {
    InMemoryDataProtection protection;
    protection.HoldCompletions();
    auto first = protection.ProtectAsync(kUser, BytesOf("one"));
    // Set between the two calls, so it must hit the second and leave the first alone, though
    // neither has completed yet.
    protection.FailNextProtect(kBadData);
    auto second = protection.ProtectAsync(kUser, BytesOf("two"));
    // Waits until both operations have reached the hold. Without this, the checks below could pass
    // merely because the work had not got that far.
    Await(protection.WhenHeld(2));
    EXPECT_FALSE(first.IsCompleted());
    EXPECT_FALSE(second.IsCompleted());

    // Must come before the awaits, which would otherwise wait for held operations. Release also
    // ends the holding, as the new UnprotectAsync call completes.
    protection.ReleaseCompletions();
    EXPECT_EQ(Await(protection.UnprotectAsync(Await(first))), BytesOf("one"));
    EXPECT_EQ(FailureCode(second), kBadData);
}

TEST(DefaultDataProtectionTest, ScopedReplacementAndKeyFileDefault) {
    auto fake = std::make_shared<InMemoryDataProtection>();
    {
        ScopedDefaultDataProtection scope(fake);
        EXPECT_EQ(DefaultDataProtection(), fake);
    }
    // Leaving the block destroyed the scope, so the default is no longer the fake although fake
    // itself is still alive.
    EXPECT_NE(DefaultDataProtection(), fake);
    EXPECT_NE(std::dynamic_pointer_cast<KeyFileDataProtection>(DefaultDataProtection()), nullptr);
}

}  // namespace
}  // namespace plat::security
