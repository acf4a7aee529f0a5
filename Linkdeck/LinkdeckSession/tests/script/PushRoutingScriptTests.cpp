// Pushed notifications and toast activations from the session's chains to script handlers.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include <plat/appmodel/LocalSettings.h>
#include <plat/jsengine/JavaScriptEngine.h>
#include <plat/notifications/RawNotification.h>

#include "Common/Testing/RecordingErrorReporting.h"
#include "LinkdeckPwa/AlternatePushChannel/PushManager.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/Push/PushManagerFactory.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotifListener.h"
#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"
#include "LinkdeckPwa/WebObjects/ToastActivationString.h"
#include "LinkdeckPwa/WebObjects/ToastActivator.h"
#include "LinkdeckSession/Notifications/NotificationActivationHandlers.h"
#include "LinkdeckSession/Notifications/PushNotificationAdapter.h"
#include "Support/Loops.h"
#include "Support/Process.h"
#include "Support/PushFixture.h"
#include "Support/ScriptEngineFixture.h"
#include "notifications/NotificationFakes.h"

namespace {

using namespace std::chrono_literals;
using namespace LinkdeckSession::Notifications;
using LinkdeckPwa::WebObjects::ActivationType;
using LinkdeckPwa::WebObjects::ToastType;
using LinkdeckSession::Configuration::BuildConfig;
using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptValue;
using plat::jsengine::NativeObject;
using plat::notifications::RawNotification;

class PushRoutingScriptTest : public LinkdeckPwa::Testing::ScriptEngineFixture,
                              public LinkdeckPwa::Testing::PushEnvironment {
protected:
    PushRoutingScriptTest() : ScriptEngineFixture(&LinkdeckPwa::RegisterScriptClasses, "LinkdeckPwa") {
        // Parked payloads change on a loop of their own, never on this test's script loop.
        (void)LinkdeckPwa::WebObjects::Push::PushSettingsManager::Context();
        LinkdeckPwa::Testing::RunOn(*script_, [this] {
            engine_->SetGlobalVariable(
                "noteThread", engine_->CreateFunction([this](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                                             std::span<const JavaScriptValue>) {
                    std::lock_guard lock(mutex_);
                    handlerThread_ = std::this_thread::get_id();
                    return e.UndefinedValue();
                }));
        });
    }

    // What script passed to done(), then ready for the next.
    std::string NextOutcome() {
        std::string outcome = Outcome();
        outcome_ = plat::TaskCompletionSource<std::string>();
        return outcome;
    }

    [[nodiscard]] std::optional<std::thread::id> HandlerThread() {
        std::lock_guard lock(mutex_);
        return handlerThread_;
    }

    template <typename T>
    void Publish(const std::string& name, std::shared_ptr<T> native) {
        LinkdeckPwa::Testing::RunOn(*script_, [this, name, native] {
            engine_->SetGlobalVariable(name, engine_->CreateWindowsRuntimeObject(NativeObject::Of(native)));
        });
    }

    plat::appmodel::ScopedLocalSettings settings_;
    std::shared_ptr<Brindlewave::Testing::RecordingErrorReporting> reporting_ =
        std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    Brindlewave::Testing::ScopedErrorReporter scopedReporter_{reporting_};

private:
    std::mutex mutex_;
    std::optional<std::thread::id> handlerThread_;
};

plat::Task<void> HandleAndSignal(std::shared_ptr<PushNotificationAdapter> adapter, RawNotification raw,
                                 plat::TaskCompletionSource<bool> handled) {
    try {
        co_await adapter->Handle(std::move(raw));
        (void)handled.TrySetResult(true);
    } catch (...) {
        (void)handled.TrySetException(std::current_exception());
    }
}

std::string Hex(const std::string& text) {
    std::string hex;
    for (const unsigned char c : text) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    return hex;
}

// Subscribe in script, encrypt to that subscription with an independent sender, deliver to the
// channel, and the script listener gets the notification with its gaps filled.
TEST_F(PushRoutingScriptTest, AnEncryptedPushToAScriptSubscriptionReachesTheScriptListener) {
    const std::string key = NewServerKey();
    auto listener = LinkdeckPwa::Testing::RunOn(
        *script_, [] { return std::make_shared<LinkdeckPwa::WebObjects::PushNotifListener>(); });
    Publish("listener", listener);
    static_cast<void>(Eval(
        "listener.addEventListener('pushnotifreceived', e => {"
        "  noteThread();"
        "  const n = e.detail[0];"
        "  done(JSON.stringify({type: n.type, title: n.title, message: n.message, iconUrl: n.iconUrl,"
        "                       actions: n.actions, timestamp: n.timestamp}));"
        "});"
        "new LinkdeckPwa.PushManagerFactory().subscribe({userVisibleOnly: true, applicationServerKey: '" +
        key + "'}).then(s => done(JSON.stringify(s)), e => done('failed: ' + e.message));"));
    const auto subscription = nlohmann::json::parse(NextOutcome());

    auto config = std::make_shared<BuildConfig>();
    const std::vector<LinkdeckPwa::Feature> features = {LinkdeckPwa::Feature::Sms,
                                                        LinkdeckPwa::Feature::AppNotifications};
    config->SetFeaturesForUnitTest(features);
    const auto ui = std::make_shared<LinkdeckSession::Testing::FakeUiContext>(true);
    const auto chain = std::make_shared<PushNotificationHandlerComposite>(ComposePushHandlers(
        features, nullptr,
        std::make_shared<PushNotificationRouter>(
            ui, std::make_shared<LinkdeckSession::Testing::RecordingBackgroundController>(), config),
        std::make_shared<PushNotificationHandlerAppSms>(
            listener, std::make_shared<LinkdeckSession::Testing::FakeInitArgsProvider>(false))));
    const auto adapter = std::make_shared<PushNotificationAdapter>(chain, std::make_shared<NotificationsUtils>(), config);

    // The session's own subscription under the same key listens on the same channel.
    const auto own = LinkdeckPwa::Testing::Await(AlternatePushChannel::Library::PushManager::SubscribeAsync(
        key, LinkdeckPwa::PushManagerFactory::kChannelId));
    ASSERT_EQ(own.Endpoint, subscription["endpoint"].get<std::string>());
    plat::TaskCompletionSource<bool> handled;
    own.Channel->PushNotificationReceived.Add([adapter, handled](const auto&, const RawNotification& raw) {
        plat::Detach(HandleAndSignal(adapter, raw, handled));
    });

    const auto sent = LinkdeckPwa::Testing::RunProcess(
        {LINKDECKPWA_PYTHON3, std::string(LINKDECKPWA_TEST_DATA) + "/webpush/aesgcm_encrypt.py",
         subscription["keys"]["p256dh"].get<std::string>(), subscription["keys"]["auth"].get<std::string>(),
         Hex(R"({"type": "SMS", "title": "Ann", "timestamp": 1700000000000})"), "0"});
    ASSERT_EQ(sent.exitCode, 0) << sent.output;
    const auto encrypted = nlohmann::json::parse(sent.output);
    EXPECT_EQ(LinkdeckPwa::Testing::Await(channels_->DeliverAsync(
                  {encrypted.at("content"),
                   RawNotification::HeaderMap{{"Crypto-Key", encrypted.at("Crypto-Key")},
                                              {"Encryption", encrypted.at("Encryption")},
                                              {"Content-Encoding", "aesgcm"}},
                   LinkdeckPwa::PushManagerFactory::kChannelId})),
              2U)
        << "script's channel object and the session's";
    EXPECT_TRUE(LinkdeckPwa::Testing::Await(handled.GetTask()));

    EXPECT_EQ(nlohmann::json::parse(NextOutcome()),
              nlohmann::json::parse(R"({"type": "SMS", "title": "Ann", "message": "", "iconUrl": "",
                                        "actions": [], "timestamp": 1700000000000})"));
    EXPECT_EQ(HandlerThread(), LinkdeckPwa::Testing::ThreadOf(*script_));
    EXPECT_TRUE(reporting_->Exceptions().empty());
}

TEST_F(PushRoutingScriptTest, AnActivationRaisedOnAForeignThreadReachesTheScriptHandlerOnTheEngineThread) {
    const auto activator = std::make_shared<LinkdeckPwa::WebObjects::ToastActivator>();
    Publish("activator", activator);
    static_cast<void>(Eval(
        "activator.addEventListener('activated', e => {"
        "  noteThread();"
        "  const d = e.detail[0];"
        "  done([d.toastType, d.data, d.activationType, d.userInput.get('reply')].join(','));"
        "});"));
    const auto handler = std::make_shared<NotificationActivationHandlerSmsOrApp>(
        std::make_shared<NotificationsUtils>(), std::make_shared<LinkdeckSession::Testing::FakeInitArgsProvider>(false),
        activator);
    plat::ValueSet input;
    input.Insert("reply", plat::Value(std::string("on my way")));
    const std::string argument =
        LinkdeckPwa::WebObjects::BuildToastActivationString(ActivationType::Reply, ToastType::Sms, "thread 7");

    auto foreign = plat::EventLoop::Start("activation");
    const auto taken = LinkdeckPwa::Testing::RunOn(*foreign, [handler, argument, input] {
        return handler->Handle(argument, input);
    });
    EXPECT_TRUE(LinkdeckPwa::Testing::Await(taken));
    EXPECT_EQ(NextOutcome(), std::to_string(static_cast<int>(ToastType::Sms)) + ",thread 7," +
                                 std::to_string(static_cast<int>(ActivationType::Reply)) + ",on my way");
    EXPECT_EQ(HandlerThread(), LinkdeckPwa::Testing::ThreadOf(*script_));
    EXPECT_NE(HandlerThread(), LinkdeckPwa::Testing::ThreadOf(*foreign));
}

}  // namespace
