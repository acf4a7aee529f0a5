/*
 * Runs push notifications through the composed handler chain and checks which receiver ends up
 * with them. A helper builds a chain from real handlers and recording fakes for a given window
 * state, feature set and router choice, then sums up the receivers as one string. A table covers
 * the routing, and the later tests look closely at one delivery each: the message to the
 * background host, the share toast and the queued argument. Share payloads are parked in a
 * settings store that outlives a chain, so the fixture gives each test its own settings and waits
 * for pending writes before they go away.
 */
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <plat/Clock.h>
#include <plat/TaskCompletionSource.h>
#include <plat/appmodel/LocalSettings.h>

#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"
#include "LinkdeckSession/Notifications/NotificationsUtils.h"
#include "LinkdeckSession/Notifications/PushNotificationHandlers.h"
#include "NotificationFakes.h"

namespace {

using namespace std::chrono_literals;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::InitArgType;
using LinkdeckPwa::WebObjects::ToastType;
using LinkdeckPwa::WebObjects::Push::PushNotification;
using LinkdeckSession::Configuration::BuildConfig;
using namespace LinkdeckSession::Notifications;
using namespace LinkdeckSession::Testing;

constexpr const char* kSms = R"({"type": "SMS", "id": "n1", "title": "Ann"})";
// The id, not the type, makes this a share: without the share handler in the chain it travels on
// to script like any App push. Title and message hold characters that XML and JSON treat
// specially, so missing escaping would show.
constexpr const char* kShare =
    R"({"type": "App", "id": "push_send_file_text", "extra": "files", "title": "<&>", "message": "a\"b"})";
// The package's own fixed strings.
std::string FixedString(std::string_view name) {
    // The file is read once, on the first call, and shared by later ones. If it cannot be opened,
    // parsing the empty stream throws, so a wrong package path fails loudly instead of giving
    // empty texts.
    static const nlohmann::json strings = [] {
        std::ifstream file(std::string(LINKDECK_SESSION_PACKAGE) +
                           "/Strings/LinkdeckSession/Resources_Fixed.json");
        return nlohmann::json::parse(file);
    }();
    // An unknown name yields an empty string, not an error.
    return strings.value(std::string(name), std::string());
}

// The sets differ in what they put into the chain. This one enables the share handler and
// forwarding to the background; the next lacks both but keeps SMS and app pushes; the last leaves
// no handler that takes an SMS.
const std::vector<Feature> kFull = {Feature::ShareFeed, Feature::Sms, Feature::AppNotifications,
                                    Feature::BackgroundWorker};
const std::vector<Feature> kNoBackground = {Feature::Sms, Feature::AppNotifications};
const std::vector<Feature> kMediaOnly = {Feature::MediaTab};

// One complete chain with its own fakes. Everything is created afresh, so an outcome reflects only
// the notifications sent through this instance.
struct Chain {
    Chain(bool windowOpen, std::vector<Feature> features, bool withRouter, bool waitingForLoad)
        : ui(std::make_shared<FakeUiContext>(windowOpen)),
          initArgs(std::make_shared<FakeInitArgsProvider>(waitingForLoad)) {
        config->SetFeaturesForUnitTest(features);
        auto pushShare = std::make_shared<PushNotificationHandlerPushShare>(ui, toasts, dataHandler, FixedString);
        auto appSms = std::make_shared<PushNotificationHandlerAppSms>(listener, initArgs);
        // Stays null when no router is wanted, and the composition then leaves that step out. This
        // is the shape of the chain inside the background host, where forwarding again would make
        // no sense.
        std::shared_ptr<IPushNotificationHandler> router;
        if (withRouter) {
            router = std::make_shared<PushNotificationRouter>(ui, background, config);
        }
        // Order decides the result, because the first handler to take a notification ends the
        // chain. The share handler comes before the router, so a share with the window closed
        // becomes a toast here instead of being forwarded.
        composite = std::make_shared<PushNotificationHandlerComposite>(
            ComposePushHandlers(features, pushShare, router, appSms));
    }

    // Where the notification went: one word per receiver that saw it.
    [[nodiscard]] std::string Outcome() const {
        // Every receiver is listed, so a notification delivered twice gives a joined word such as
        // "listener+toast" and fails the comparison with a single one.
        return JoinSeen({{!listener->received.empty(), "listener"},
                         {!initArgs->args.empty(), "initArg"},
                         {!background->sent.empty(), "background"},
                         {!toasts->shown.empty(), "toast"},
                         {dataHandler->dispatched > 0, "dataReady"}});
    }

    std::shared_ptr<BuildConfig> config = std::make_shared<BuildConfig>();
    std::shared_ptr<FakeUiContext> ui;
    std::shared_ptr<FakeInitArgsProvider> initArgs;
    std::shared_ptr<RecordingBackgroundController> background = std::make_shared<RecordingBackgroundController>();
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    std::shared_ptr<RecordingDataHandler> dataHandler = std::make_shared<RecordingDataHandler>();
    std::shared_ptr<RecordingToastCreator> toasts = std::make_shared<RecordingToastCreator>();
    std::shared_ptr<PushNotificationHandlerComposite> composite;
};

// The handled flag and the outcome are separate because "none" has two meanings: a push the router
// drops was still handled (true), while one that no handler wanted was not (false).
struct RouteCase {
    const char* name;
    bool windowOpen;
    std::vector<Feature> features;
    bool withRouter;
    bool waitingForLoad;
    const char* notification;
    bool handled;
    const char* outcome;
};

class PushChainTest : public testing::Test {
protected:
    void SetUp() override { (void)LinkdeckPwa::WebObjects::Push::PushSettingsManager::Context(); }
    // Payloads parked here are stored in this test's settings, not the next one's.
    void TearDown() override {
        plat::TaskCompletionSource<bool> done;
        // Storing a payload is posted to this context and may still be pending when the test body
        // ends. The marker is queued behind that work, so its completion shows that the earlier
        // posts have run.
        LinkdeckPwa::WebObjects::Push::PushSettingsManager::Context()->Post([done] { done.SetResult(true); });
        ASSERT_TRUE(done.GetTask().WaitFor(20s));
    }
    // Destroyed with the fixture, which gtest does only after TearDown, so the settings are still
    // in place while the pending writes finish.
    plat::appmodel::ScopedLocalSettings settings_;
};

TEST_F(PushChainTest, EachNotificationReachesTheOneReceiverItsSituationCallsFor) {
    // Rows are best read in pairs that differ in one input. With the window closed and no
    // background worker, the router takes the SMS and drops it ("none"); the same row without the
    // router lets it reach the listener. With an open window, only the loading flag moves an SMS
    // from "listener" to "initArg".
    const std::vector<RouteCase> cases = {
        {"open window: script", true, kFull, true, false, kSms, true, "listener"},
        {"open window, page loading: queued", true, kFull, true, true, kSms, true, "initArg"},
        {"closed window: background host", false, kFull, true, false, kSms, true, "background"},
        {"closed, no background worker: dropped", false, kNoBackground, true, false, kSms, true, "none"},
        {"background host: script", false, kNoBackground, false, false, kSms, true, "listener"},
        {"open, no app features: nobody", true, kMediaOnly, true, false, kSms, false, "none"},
        {"share, closed window: toast before the router", false, kFull, true, false, kShare, true, "toast"},
        {"share, open window: data ready", true, kFull, true, false, kShare, true, "dataReady"},
        {"share in the background host: toast", false, kFull, false, false, kShare, true, "toast"},
        {"share without share features: script", true, kNoBackground, true, false, kShare, true, "listener"},
        {"share without extra: taken, nothing done", true, kFull, true, false,
         R"({"id": "push_send_file_text"})", true, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chain for each row keeps recorded deliveries from leaking into the next outcome.
        Chain chain(c.windowOpen, c.features, c.withRouter, c.waitingForLoad);
        auto handled = chain.composite->Handle(PushNotification::FromJson(c.notification));
        ASSERT_TRUE(handled.WaitFor(20s));
        EXPECT_EQ(handled.Get(), c.handled);
        EXPECT_EQ(chain.Outcome(), c.outcome);
    }
}

TEST_F(PushChainTest, TheBackgroundHostGetsTheNotificationAsIndentedJsonThatParsesBackEqual) {
    Chain chain(false, kFull, true, false);
    const auto sent = PushNotification::FromJson(
        R"({"type": "SMS", "ids": ["1"], "actions": [{"id": 2, "name": "Reply"}], "timestamp": 9})");
    ASSERT_TRUE(chain.composite->Handle(sent).WaitFor(20s));
    ASSERT_EQ(chain.background->sent.size(), 1U);
    const auto& message = chain.background->sent[0];
    EXPECT_EQ(message.At("__type"), plat::Value(std::int32_t{0}));
    // TryGet gives a null pointer when the value is not a string, hence the ASSERT before it is
    // dereferenced.
    const auto* json = message.At("notification").TryGet<std::string>();
    ASSERT_NE(json, nullptr);
    // An opening brace, a line break and two spaces: this pins the indentation, while the
    // comparison below checks the content whatever its layout.
    EXPECT_EQ(json->substr(0, 4), "{\n  ");
    EXPECT_TRUE(PushNotification::FromJson(*json)->Equals(*sent));
}

TEST_F(PushChainTest, TheReceivedMediaToastEscapesItsTextsAndParksThePayload) {
    Chain chain(false, kFull, true, false);
    ASSERT_TRUE(chain.composite->Handle(PushNotification::FromJson(kShare)).WaitFor(20s));
    ASSERT_EQ(chain.toasts->shown.size(), 1U);
    const auto& toast = chain.toasts->shown[0];
    EXPECT_EQ(toast.type, ToastType::Share);
    EXPECT_EQ(toast.tag, "push_send_file_text");
    EXPECT_TRUE(toast.showInActionCenter);
    // The figure returned by RecordingDataHandler, so the toast expires together with the data it
    // announces.
    EXPECT_EQ(toast.expireTime, 180000);
    pugi::xml_document document;
    // Loading succeeds only if the title was escaped, since a bare "<&>" is not well-formed XML.
    // The text read back below is unescaped by the parser and must equal the original.
    ASSERT_TRUE(document.load_string(toast.xml.c_str())) << toast.xml;
    // The data part is empty because the launch string does not carry the shared content; that is
    // parked in the settings and fetched separately.
    EXPECT_STREQ(document.child("toast").attribute("launch").value(),
                 "activationType=Activate&toastType=Share&data=");
    // pugixml returns empty nodes for missing children, so a toast with another structure fails
    // the comparisons below rather than crashing.
    const auto binding = document.child("toast").child("visual").child("binding");
    EXPECT_STREQ(binding.first_child().text().get(), "<&>");
    EXPECT_STREQ(binding.last_child().text().get(), "a\"b");

    auto parked = LinkdeckPwa::WebObjects::Push::PushSettingsManager::DequeueLocalPayloadPairsAsync();
    ASSERT_TRUE(parked.WaitFor(20s));
    ASSERT_EQ(parked.Get().size(), 1U);
    // This is the "extra" field of kShare, the only part of the notification checked in the parked
    // payload.
    EXPECT_EQ(parked.Get()[0]->get_Data(), "files");
}

TEST_F(PushChainTest, AQueuedNotificationExpiresAMinuteLater) {
    auto clock = std::make_shared<plat::ManualClock>(plat::WallTime(1'700'000'000'000ms));
    // Must be in place before the notification is handled, because the expiry is computed from the
    // default clock at that moment.
    plat::ScopedDefaultClock scoped(clock);
    // The last argument marks the page as still loading, which sends the SMS to the argument queue
    // instead of the listener.
    Chain chain(true, kFull, true, true);
    ASSERT_TRUE(chain.composite->Handle(PushNotification::FromJson(kSms)).WaitFor(20s));
    ASSERT_EQ(chain.initArgs->args.size(), 1U);
    const auto& arg = *chain.initArgs->args[0];
    EXPECT_EQ(arg.Type(), static_cast<std::int32_t>(InitArgType::PushNotifReceived));
    // The frozen start of 1'700'000'000'000 ms plus 60'000 ms, exact because the manual clock does
    // not advance by itself.
    EXPECT_EQ(arg.Expiry(), 1'700'000'060'000.0);
}

}  // namespace
