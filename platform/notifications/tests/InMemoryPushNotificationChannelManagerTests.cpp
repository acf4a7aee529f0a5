/*
 * Tests the in-memory push channel manager: how long a channel URI lasts, which requests are
 * recorded, how failures are injected and who receives a delivery. The fixture drives expiry with
 * a manual clock, while deliveries run on another thread and are awaited with a deadline. The last
 * test covers only the headers of a raw notification.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/notifications/InMemoryPushNotificationChannelManager.h"

namespace {

using plat::notifications::InMemoryPushNotificationChannelManager;
using plat::notifications::PushNotificationChannel;
using plat::notifications::RawNotification;
using namespace std::chrono_literals;

// An upper bound that keeps a lost completion from hanging the run; a passing test does not wait
// this long.
constexpr auto kDeadline = 20s;

// A timeout is recorded as a test failure, but Get is still called afterwards. Get also rethrows a
// task's exception, so this helper suits calls that should succeed.
template <typename T>
T Await(const plat::Task<T>& task) {
    EXPECT_TRUE(task.WaitFor(kDeadline));
    return task.Get();
}

class InMemoryChannels : public ::testing::Test {
protected:
    std::shared_ptr<PushNotificationChannel> Request(const std::string& id,
                                                     std::vector<std::uint8_t> key = {4, 1, 2}) {
        return Await(
            manager_.CreateRawPushNotificationChannelWithAlternateKeyForApplicationAsync(key, id));
    }

    // Must be declared before manager_, whose initializer uses it. Time stands still until a test
    // advances it.
    std::shared_ptr<plat::ManualClock> clock_ =
        std::make_shared<plat::ManualClock>(plat::WallTime{} + 1000h);
    InMemoryPushNotificationChannelManager manager_{clock_};
};

TEST_F(InMemoryChannels, AnIdKeepsItsUriWhileValidAndGetsANewOneAfter) {
    auto first = Request("push");
    EXPECT_EQ(first->ExpirationTime(),
              clock_->WallNow() + InMemoryPushNotificationChannelManager::kChannelLifetime);
    EXPECT_EQ(Request("push")->Uri(), first->Uri());
    EXPECT_NE(Request("other")->Uri(), first->Uri());

    // Advances by exactly the lifetime, so this also checks the boundary: a channel whose
    // expiration equals the current time is no longer valid.
    clock_->Advance(InMemoryPushNotificationChannelManager::kChannelLifetime);
    auto afterExpiry = Request("push");
    EXPECT_NE(afterExpiry->Uri(), first->Uri());

    // Ends the channel's validity without moving the clock, a second way to a new URI besides
    // expiry and closing.
    manager_.ExpireChannel("push");
    auto afterExpire = Request("push");
    EXPECT_NE(afterExpire->Uri(), afterExpiry->Uri());

    afterExpire->Close();
    auto afterClose = Request("push");
    EXPECT_NE(afterClose->Uri(), afterExpire->Uri());
    // Only an explicit Close is listed here; the URIs that ran out or were expired are not.
    EXPECT_EQ(manager_.ClosedUris(), std::vector<std::string>{afterExpire->Uri()});
}

TEST_F(InMemoryChannels, RecordsEveryRequestAndInjectsFailures) {
    (void)Request("a", {1, 2});
    // Applies to one creation only: the next request for b fails and the one after it succeeds.
    manager_.FailNextCreation(static_cast<std::int32_t>(0x80070490));
    auto failed =
        manager_.CreateRawPushNotificationChannelWithAlternateKeyForApplicationAsync({3}, "b");
    ASSERT_TRUE(failed.WaitFor(kDeadline));
    try {
        (void)failed.Get();
        FAIL() << "the injected failure did not happen";
    } catch (const plat::PlatformException& error) {
        EXPECT_EQ(error.HResult(), static_cast<std::int32_t>(0x80070490));
    }
    (void)Request("b", {5});

    manager_.SetAlternateKeyChannelSupported(false);
    EXPECT_FALSE(manager_.IsAlternateKeyChannelSupported());
    auto refused =
        manager_.CreateRawPushNotificationChannelWithAlternateKeyForApplicationAsync({6}, "c");
    ASSERT_TRUE(refused.WaitFor(kDeadline));
    // Unlike the injected failure, this refusal follows from the setting and has its own exception
    // type. It too comes through the task.
    EXPECT_THROW((void)refused.Get(), plat::NotSupportedException);

    const auto requests = manager_.Requests();
    // Four requests were made, with keys {1, 2}, {3}, {5} and {6}. The second failed and the
    // fourth was refused, yet both are recorded in order.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].KeyBytes, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(requests[0].ChannelId, "a");
    EXPECT_EQ(requests[1].ChannelId, "b");
    EXPECT_EQ(requests[2].KeyBytes, (std::vector<std::uint8_t>{5}));
    EXPECT_EQ(requests[3].ChannelId, "c");
}

TEST_F(InMemoryChannels, DeliversOnItsOwnThreadToOpenChannelsOfTheId) {
    // Shares its URI with closedOne, since both were requested while the id was valid. Closing
    // closedOne ends that URI for both, so the request after it gets a new one.
    auto channel = Request("push");
    auto closedOne = Request("push");
    closedOne->Close();
    auto reopened = Request("push");

    plat::TaskCompletionSource<RawNotification> received;
    std::thread::id deliveredOn;
    // The handler captures locals by reference, so the test must wait for it to run before leaving
    // this scope.
    reopened->PushNotificationReceived.Add(
        [&](const PushNotificationChannel& sender, const RawNotification& raw) {
            EXPECT_EQ(&sender, reopened.get());
            // Written before the result is set and read only after the result is awaited, so the
            // two threads do not race on it.
            deliveredOn = std::this_thread::get_id();
            received.SetResult(raw);
        });
    RawNotification raw{"text", RawNotification::HeaderMap{{"Crypto-Key", "dh=x"}}, "push"};
    // Three channel objects exist for the id, but only reopened has the current URI, hence the
    // count of 1.
    EXPECT_EQ(Await(manager_.DeliverAsync(raw)), 1u) << "the closed URI receives nothing";
    const auto got = Await(received.GetTask());
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
    EXPECT_EQ(got.Content, "text");
    EXPECT_EQ(got.Header("Crypto-Key"), "dh=x");
    EXPECT_THROW((void)got.Header("Encryption"), plat::notifications::KeyNotFoundException);
    // An id without channels is no error; the delivery just reaches nobody.
    EXPECT_EQ(Await(manager_.DeliverAsync({"x", std::nullopt, "nobody"})), 0u);
}

TEST_F(InMemoryChannels, ThePrimaryChannelKeepsItsUriApartFromTheRawChannelsAndShareTheirControls) {
    const auto primary = Await(manager_.CreatePushNotificationChannelForApplicationAsync());
    EXPECT_EQ(primary->ChannelId(), InMemoryPushNotificationChannelManager::kApplicationChannelId);
    EXPECT_EQ(Await(manager_.CreatePushNotificationChannelForApplicationAsync())->Uri(), primary->Uri());
    EXPECT_NE(Request("push")->Uri(), primary->Uri());

    // Raw channels being unsupported says nothing about the primary one.
    manager_.SetAlternateKeyChannelSupported(false);
    auto again = Await(manager_.CreatePushNotificationChannelForApplicationAsync());
    EXPECT_EQ(again->Uri(), primary->Uri());

    plat::TaskCompletionSource<std::string> received;
    // Captures a copy of the source, which completes the same task, and so does not depend on the
    // local variable. TrySetResult tolerates a repeated delivery.
    again->PushNotificationReceived.Add(
        [received](const auto&, const RawNotification& raw) { (void)received.TrySetResult(raw.Content); });
    // The count of 2 stands for primary and again, which share a URI. The channel requested
    // between them was a temporary and is already gone.
    EXPECT_EQ(Await(manager_.DeliverAsync({"hub", std::nullopt, InMemoryPushNotificationChannelManager::kApplicationChannelId})),
              2u);
    EXPECT_EQ(Await(received.GetTask()), "hub");

    // Close asks the manager before it marks the channel closed, so the refusal reaches the caller
    // as an exception and the channel stays open.
    manager_.FailNextClose(static_cast<std::int32_t>(0x80070005));
    EXPECT_THROW(primary->Close(), plat::PlatformException);
    EXPECT_FALSE(primary->IsClosed());
    // The refused close left the URI valid, so the channel has to be expired before a new request
    // can give another one.
    manager_.ExpireChannel(InMemoryPushNotificationChannelManager::kApplicationChannelId);
    EXPECT_NE(Await(manager_.CreatePushNotificationChannelForApplicationAsync())->Uri(), primary->Uri());

    // The same injection that serves the raw channels makes the primary channel's creation fail.
    manager_.FailNextCreation(static_cast<std::int32_t>(0x80070490));
    auto failed = manager_.CreatePushNotificationChannelForApplicationAsync();
    ASSERT_TRUE(failed.WaitFor(kDeadline));
    EXPECT_THROW((void)failed.Get(), plat::PlatformException);
}

TEST_F(InMemoryChannels, ARawChannelNeedsAnIdOfItsOwn) {
    // The call itself returns normally and the bad argument is reported by the task, as with the
    // other refusals.
    auto refused = manager_.CreateRawPushNotificationChannelWithAlternateKeyForApplicationAsync({1}, "");
    ASSERT_TRUE(refused.WaitFor(kDeadline));
    EXPECT_THROW((void)refused.Get(), plat::ArgumentException);
}

// Absent headers and an empty header map are different states, and Header reports them with
// different exceptions, so a handler can tell a message without headers from one that lacks a
// certain key.
TEST(RawNotificationHeaders, AbsentIsNotEmpty) {
    RawNotification absent{"c", std::nullopt, "id"};
    RawNotification empty{"c", RawNotification::HeaderMap{}, "id"};
    EXPECT_FALSE(absent.Headers.has_value());
    EXPECT_TRUE(empty.Headers.has_value());
    EXPECT_THROW((void)absent.Header("Encryption"), plat::InvalidOperationException);
    EXPECT_THROW((void)empty.Header("Encryption"), plat::notifications::KeyNotFoundException);
}

}  // namespace
