/*
 * Checks the in-memory hub client's recording, one-time failure and held completions, and the
 * swapping of the process-wide client. The waits use zero seconds because the client settles a
 * task inside the call unless told to hold it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "plat/Exception.h"
#include "plat/notifications/InMemoryNotificationHubClient.h"

namespace {

using namespace std::chrono_literals;
using plat::notifications::InMemoryNotificationHubClient;
using plat::notifications::Installation;
using plat::notifications::NotificationHubClient;

TEST(InMemoryNotificationHubClient, RecordsInOrderFailsOnceAndHoldsCompletionsWhenAsked) {
    InMemoryNotificationHubClient hub;
    auto first = hub.CreateOrUpdateInstallationAsync("Endpoint=sb://a", "hub", {"one", "uri-1", "wns"});
    ASSERT_TRUE(first.WaitFor(0s));
    first.Get();

    hub.FailNext(static_cast<std::int32_t>(0x80131500));
    // The refusal arrives through the task, which is already finished, and not as an exception
    // from the call.
    auto refused = hub.CreateOrUpdateInstallationAsync("Endpoint=sb://a", "hub", {"two", "uri-2", "wns"});
    ASSERT_TRUE(refused.WaitFor(0s));
    try {
        refused.Get();
        FAIL() << "the injected failure did not happen";
    } catch (const plat::PlatformException& error) {
        EXPECT_EQ(error.HResult(), static_cast<std::int32_t>(0x80131500));
    }

    hub.HoldCompletions(true);
    auto held = hub.CreateOrUpdateInstallationAsync("Endpoint=sb://b", "other", {"three", "uri-3", "wns"});
    // Still pending although the request is already recorded; only ReleaseHeld completes it.
    EXPECT_FALSE(held.WaitFor(0s));
    EXPECT_EQ(hub.ReleaseHeld(), 1U);
    ASSERT_TRUE(held.WaitFor(0s));
    held.Get();

    const auto requests = hub.Requests();
    // The refused and the held request count as well as the one that succeeded.
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[0].Installation, (Installation{"one", "uri-1", "wns"}));
    EXPECT_EQ(requests[1].Installation.InstallationId, "two");
    EXPECT_EQ(requests[2].HubName, "other");
    EXPECT_EQ(requests[2].ConnectionString, "Endpoint=sb://b");
}

TEST(NotificationHubClient, TheProcessDefaultIsARecorderAndATestCanPutItsOwnInPlace) {
    // Holds only while nothing else in the process has replaced the default client, which is why
    // the test puts it back at the end.
    ASSERT_NE(std::dynamic_pointer_cast<InMemoryNotificationHubClient>(NotificationHubClient::Current()), nullptr);
    const auto own = std::make_shared<InMemoryNotificationHubClient>();
    const auto previous = NotificationHubClient::SetCurrent(own);
    EXPECT_EQ(NotificationHubClient::Current(), own);
    // SetCurrent returns the client it replaces, so this one call both restores the old client and
    // checks that the test's own was in place.
    EXPECT_EQ(NotificationHubClient::SetCurrent(previous), own);
    EXPECT_EQ(NotificationHubClient::Current(), previous);
}

}  // namespace
