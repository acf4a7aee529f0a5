/*
 * Tests the push managers as a page uses them: subscribing, unsubscribing and getting a channel
 * through a notification hub. Run evaluates a script body with a new server key and returns the
 * text given to done, often JSON that the test parses. The results are compared with the settings
 * file, the in-memory channel manager and hub, and the recorded exceptions. Failures are injected
 * before the script starts and hit only the next matching call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <plat/appmodel/LocalSettings.h>
#include <plat/notifications/InMemoryNotificationHubClient.h>

#include "Common/Testing/RecordingErrorReporting.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"
#include "Support/PushFixture.h"
#include "Support/ScriptEngineFixture.h"

namespace LinkdeckPwa {
namespace {

using WebObjects::Push::PushSettingsManager;

class PushScriptTest : public Testing::ScriptEngineFixture, public Testing::PushEnvironment {
protected:
    PushScriptTest() : ScriptEngineFixture(&RegisterScriptClasses, "LinkdeckPwa") {
        // Parked payloads change on a loop of their own, never on this test's script loop.
        (void)PushSettingsManager::Context();
        // Declared with var at the top level, so the name is still there for the scripts that Run
        // evaluates later.
        static_cast<void>(Eval("var uwpPushManager = new LinkdeckPwa.PushManagerFactory();"));
    }

    // Runs `body` with `key` bound to a fresh sender key; the body calls done(text).
    std::string Run(const std::string& body) {
        static_cast<void>(Eval("(function() { const key = '" + NewServerKey() + "';" + body +
                               "})();"));
        return Outcome();
    }

    // Counts by dequeuing the pairs, so it is meant for the end of a test and not for a look in
    // between.
    [[nodiscard]] static std::size_t ParkedCount() {
        return Testing::Await(PushSettingsManager::DequeueLocalPayloadPairsAsync()).size();
    }

    plat::appmodel::ScopedLocalSettings settings_;
    std::shared_ptr<Brindlewave::Testing::RecordingErrorReporting> reporting_ =
        std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    Brindlewave::Testing::ScopedErrorReporter scopedReporter_{reporting_};
};

// The subscription is serialised inside an outer object, so its JSON arrives as a string and is
// parsed a second time. Endpoint and keys must equal those in the settings file, where the
// endpoint is stored as ChannelUri.
TEST_F(PushScriptTest, SubscribeResolvesASubscriptionWhoseJsonCarriesTheStoredKeys) {
    const std::string text = Run(
        "uwpPushManager.subscribe({userVisibleOnly: true, applicationServerKey: key}).then(s => {"
        "  const j = s.toJSON();"
        "  done(JSON.stringify({endpoint: s.endpoint, expirationTime: s.expirationTime,"
        "                       sameEndpoint: j.endpoint === s.endpoint, json: JSON.stringify(s)}));"
        "}, e => done('failed: ' + e.message));");
    const auto outcome = nlohmann::json::parse(text);
    const auto stored = FileJson()["push"][0];
    EXPECT_EQ(outcome["endpoint"], stored["ChannelUri"].get<std::string>());
    EXPECT_TRUE(outcome["sameEndpoint"].get<bool>());
    const auto json = nlohmann::json::parse(outcome["json"].get<std::string>());
    EXPECT_EQ(json["endpoint"], outcome["endpoint"]);
    EXPECT_EQ(json["expirationTime"], outcome["expirationTime"]);
    EXPECT_EQ(json["keys"]["auth"], stored["Keys"]["auth"].get<std::string>());
    EXPECT_EQ(json["keys"]["p256dh"], stored["Keys"]["p256dh"].get<std::string>());
    // Script sees the expiry as milliseconds since the epoch. The expected value is computed after
    // the subscription from the same clock, so the exact comparison relies on that clock not
    // having moved in between.
    const auto expiry = clock_->WallNow() + plat::notifications::InMemoryPushNotificationChannelManager::kChannelLifetime;
    EXPECT_EQ(json["expirationTime"].get<double>(),
              static_cast<double>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(expiry.time_since_epoch()).count()));
}

// The two calls come from different factory objects and overlap, as neither is awaited before the
// other starts. Equal JSON covers endpoint, expiry and keys together, and the file must hold one
// entry, not two.
TEST_F(PushScriptTest, TwoSubscribesAtOnceResolveTheSameEndpointAndKeys) {
    const std::string text = Run(
        "const options = {userVisibleOnly: true, applicationServerKey: key};"
        "Promise.all([uwpPushManager.subscribe(options), new LinkdeckPwa.PushManagerFactory().subscribe(options)])"
        "  .then(([a, b]) => done(JSON.stringify(a) === JSON.stringify(b) ? 'same' : 'different'),"
        "        e => done('failed: ' + e.message));");
    EXPECT_EQ(text, "same");
    EXPECT_EQ(FileJson()["push"].size(), 1U);
}

// An empty key, an absent key and null options all resolve to null instead of rejecting. The
// checks below make sure that this happens before any channel is requested and without an
// exception report.
TEST_F(PushScriptTest, AMissingOrEmptyKeyResolvesNullWithoutAskingForAChannel) {
    const std::string text = Run(
        "Promise.all([uwpPushManager.subscribe({userVisibleOnly: true, applicationServerKey: ''}),"
        "             uwpPushManager.subscribe({userVisibleOnly: true}), uwpPushManager.getSubscription(null)])"
        "  .then(r => done(JSON.stringify(r)), e => done('failed: ' + e.message));");
    EXPECT_EQ(text, "[null,null,null]");
    EXPECT_TRUE(channels_->Requests().empty());
    EXPECT_TRUE(reporting_->Exceptions().empty());
}

// The error has to be thrown by the call itself. If subscribe returned a rejected promise instead,
// the script would go on to 'accepted'.
TEST_F(PushScriptTest, OptionsOfTheWrongShapeAreATypeError) {
    EXPECT_EQ(Run("try { uwpPushManager.subscribe({applicationServerKey: {}}); done('accepted'); }"
                  "catch (e) { done(e instanceof TypeError ? 'type error' : String(e)); }"),
              "type error");
}

TEST_F(PushScriptTest, UnsubscribeResolvesWhetherTheChannelClosedAndClearsParkedPayloadsEitherWay) {
    PushSettingsManager::SetValue(1, "parked");
    // Only one close fails, so the first unsubscribe resolves false and the second true. The cast
    // is needed because the literal does not fit a signed 32-bit integer.
    channels_->FailNextClose(static_cast<std::int32_t>(0x80070005));
    const std::string text = Run(
        "uwpPushManager.subscribe({userVisibleOnly: true, applicationServerKey: key}).then(async s => {"
        "  const refused = await s.unsubscribe();"
        "  const closed = await s.unsubscribe();"
        "  done([refused, closed].join(','));"
        "}).catch(e => done('failed: ' + e.message));");
    EXPECT_EQ(text, "false,true");
    // The refused close is not listed, which leaves one address after two calls.
    EXPECT_EQ(channels_->ClosedUris().size(), 1U);
    EXPECT_EQ(ParkedCount(), 0U);
}

class WnsPushScriptTest : public PushScriptTest {
protected:
    // Puts back the hub client that was current before the test, so that later tests do not reach
    // this one's.
    ~WnsPushScriptTest() override { (void)plat::notifications::NotificationHubClient::SetCurrent(previousHub_); }

    // Must stay declared before previousHub_, whose initialiser installs this client and keeps the
    // one it replaces.
    std::shared_ptr<plat::notifications::InMemoryNotificationHubClient> hub_ =
        std::make_shared<plat::notifications::InMemoryNotificationHubClient>();
    std::shared_ptr<plat::notifications::INotificationHubClient> previousHub_ =
        plat::notifications::NotificationHubClient::SetCurrent(hub_);
};

// The first getChannel meets the injected failure and resolves null, while the same call repeated
// succeeds. The expiry is read before unsubscribe is called.
TEST_F(WnsPushScriptTest, GetChannelRecordsOneInstallationAndAFailingHubResolvesNull) {
    hub_->FailNext(static_cast<std::int32_t>(0x80131500));
    const std::string text = Run(
        "const wns = new LinkdeckPwa.WnsPushManagerFactory();"
        "wns.getChannel('Endpoint=sb://hub/', 'phones', 'device-1').then(async refused => {"
        "  const c = await wns.getChannel('Endpoint=sb://hub/', 'phones', 'device-1');"
        "  const before = c.expirationTime;"
        "  c.unsubscribe();"
        "  done(JSON.stringify({refused, uri: c.uri, expiry: before}));"
        "}).catch(e => done('failed: ' + e.message));");
    const auto outcome = nlohmann::json::parse(text);
    EXPECT_TRUE(outcome["refused"].is_null());
    const auto requests = hub_->Requests();
    // The hub records the failed request too, so the successful one is at index 1. The size check
    // is fatal because that index is used next.
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[1].Installation,
              (plat::notifications::Installation{"device-1", outcome["uri"].get<std::string>(), "wns"}));
    EXPECT_EQ(channels_->ClosedUris(), std::vector<std::string>{outcome["uri"].get<std::string>()});
    EXPECT_TRUE(outcome["expiry"].is_number());
    // The injected failure is reported once, although script sees only null.
    EXPECT_EQ(reporting_->Exceptions().size(), 1U);
}

}  // namespace
}  // namespace LinkdeckPwa
