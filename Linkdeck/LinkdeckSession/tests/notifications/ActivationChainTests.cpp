#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <plat/Exception.h>

#include "LinkdeckPwa/WebObjects/ToastActivationString.h"
#include "LinkdeckSession/Notifications/NotificationActivationHandlers.h"
#include "NotificationFakes.h"

namespace {

using namespace std::chrono_literals;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::ActivationType;
using LinkdeckPwa::WebObjects::BuildToastActivationString;
using LinkdeckPwa::WebObjects::InitArgType;
using LinkdeckPwa::WebObjects::PercentEncodeData;
using LinkdeckPwa::WebObjects::ToastType;
using LinkdeckSession::Configuration::BuildConfig;
using namespace LinkdeckSession::Notifications;
using namespace LinkdeckSession::Testing;

const std::vector<Feature> kFull = {Feature::ShareFeed, Feature::Sms, Feature::AppNotifications,
                                    Feature::BackgroundWorker, Feature::WelcomeToast};
const std::vector<Feature> kNoBackground = {Feature::ShareFeed, Feature::Sms, Feature::WelcomeToast};

std::string Args(ActivationType activation, ToastType toast, const std::string& data = "d") {
    return BuildToastActivationString(activation, toast, data);
}

struct ActivationChain {
    ActivationChain(bool windowOpen, std::vector<Feature> features, bool withRouter, bool waitingForLoad)
        : ui(std::make_shared<FakeUiContext>(windowOpen)),
          initArgs(std::make_shared<FakeInitArgsProvider>(waitingForLoad)) {
        config->SetFeaturesForUnitTest(features);
        auto utils = std::make_shared<NotificationsUtils>();
        std::shared_ptr<INotificationActivationHandler> router;
        if (withRouter) {
            router = std::make_shared<NotificationActivationRouter>(ui, background, config);
        }
        composite = std::make_shared<NotificationActivationHandlerComposite>(ComposeActivationHandlers(
            features,
            std::make_shared<NotificationActivationHandlerShare>(utils, dataHandler, initArgs, ui, activator),
            router, std::make_shared<NotificationActivationHandlerSmsOrApp>(utils, initArgs, activator),
            std::make_shared<NotificationActivationHandlerWelcome>(
                utils, [this](const std::string& command) { welcomeCommands.push_back(command); })));
    }

    [[nodiscard]] bool Run(const std::string& argument, plat::ValueSet input = {}) {
        auto handled = composite->Handle(argument, std::move(input));
        EXPECT_TRUE(handled.WaitFor(20s));
        return handled.Get();
    }

    [[nodiscard]] std::string Outcome() const {
        return JoinSeen({{dataHandler->dispatched > 0, "dataReady"},
                         {!activator->activated.empty(), "activator"},
                         {!initArgs->args.empty(), "initArg"},
                         {!background->sent.empty(), "background"},
                         {!welcomeCommands.empty(), "welcome"}});
    }

    std::shared_ptr<BuildConfig> config = std::make_shared<BuildConfig>();
    std::shared_ptr<FakeUiContext> ui;
    std::shared_ptr<FakeInitArgsProvider> initArgs;
    std::shared_ptr<RecordingBackgroundController> background = std::make_shared<RecordingBackgroundController>();
    std::shared_ptr<RecordingDataHandler> dataHandler = std::make_shared<RecordingDataHandler>();
    std::shared_ptr<RecordingToastActivator> activator = std::make_shared<RecordingToastActivator>();
    std::vector<std::string> welcomeCommands;
    std::shared_ptr<NotificationActivationHandlerComposite> composite;
};

struct ActivationCase {
    const char* name;
    bool windowOpen;
    bool withRouter;
    bool waitingForLoad;
    std::string argument;
    const char* outcome;
};

TEST(ActivationChainTest, EachActivationReachesExactlyOneHandler) {
    const std::vector<ActivationCase> cases = {
        {"open: SMS reply to script", true, true, false, Args(ActivationType::Reply, ToastType::Sms), "activator"},
        {"open, loading: queued", true, true, true, Args(ActivationType::Reply, ToastType::Sms), "initArg"},
        {"closed: reply forwarded", false, true, false, Args(ActivationType::Reply, ToastType::Sms), "background"},
        {"closed: a click that opens the app stays", false, true, false,
         Args(ActivationType::Activate, ToastType::App), "activator"},
        {"closed: the same, escaped as a whole", false, true, false,
         PercentEncodeData(Args(ActivationType::Activate, ToastType::IncomingCall)), "activator"},
        {"background host: reply to script", false, false, false, Args(ActivationType::Reply, ToastType::Sms),
         "activator"},
        {"error toast", true, true, false, Args(ActivationType::Activate, ToastType::Error), "activator"},
        {"share: data ready, then script", true, true, false, Args(ActivationType::Activate, ToastType::Share),
         "dataReady+activator"},
        {"welcome", true, true, false, Args(ActivationType::Activate, ToastType::Welcome, "try"), "welcome"},
        {"empty argument: nobody", true, true, false, "", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActivationChain chain(c.windowOpen, kFull, c.withRouter, c.waitingForLoad);
        EXPECT_EQ(chain.Run(c.argument), std::string(c.outcome) != "none");
        EXPECT_EQ(chain.Outcome(), c.outcome);
        EXPECT_EQ(chain.activator->activated.size() + chain.initArgs->args.size() +
                      chain.background->sent.size() + chain.welcomeCommands.size(),
                  std::string(c.outcome) == "none" ? 0U : 1U);
    }
}

TEST(ActivationChainTest, AForwardedReplyCarriesTheArgumentAsReceivedAndTheUserInput) {
    ActivationChain chain(false, kFull, true, false);
    const std::string argument = PercentEncodeData(Args(ActivationType::Reply, ToastType::Sms, "thread 5"));
    plat::ValueSet input;
    input.Insert("tbReply", std::string("on my way"));
    ASSERT_TRUE(chain.Run(argument, input));
    ASSERT_EQ(chain.background->sent.size(), 1U);
    const auto& message = chain.background->sent[0];
    EXPECT_EQ(message.Size(), 3U);
    EXPECT_EQ(message.At("__type"), plat::Value(std::int32_t{1}));
    EXPECT_EQ(message.At("activationData"), plat::Value(argument));
    EXPECT_EQ(message.At("tbReply"), plat::Value(std::string("on my way")));
}

TEST(ActivationChainTest, DeliveredActivationsCarryTheDecodedToastDataAndExpireAMinuteLater) {
    ActivationChain open(true, kFull, true, false);
    plat::ValueSet input;
    input.Insert("tbReply", std::string("hi"));
    ASSERT_TRUE(open.Run(Args(ActivationType::Reply, ToastType::RejectWithSms, "a&b"), input));
    ASSERT_EQ(open.activator->activated.size(), 1U);
    EXPECT_EQ(open.activator->activated[0]->get_data(), "a&b");
    EXPECT_EQ(open.activator->activated[0]->get_userInput()->Get(std::string("tbReply")), "hi");

    ActivationChain loading(true, kFull, true, true);
    const double before = NotificationsUtils::GetToastArgExpiryJs();
    ASSERT_TRUE(loading.Run(Args(ActivationType::Activate, ToastType::Share)));
    ASSERT_EQ(loading.initArgs->args.size(), 1U);
    EXPECT_EQ(loading.initArgs->args[0]->Type(), static_cast<std::int32_t>(InitArgType::ToastActivation));
    EXPECT_GE(loading.initArgs->args[0]->Expiry(), before);
}

TEST(ActivationChainTest, FailuresReachTheCallerWithTheirMessages) {
    const struct {
        const char* name;
        std::vector<Feature> features;
        std::string argument;
        std::string messageStart;
    } cases[] = {
        {"no data", kFull, "activationType=Reply&toastType=Sms", "Unable to parse toast args: "},
        {"malformed escape", kFull, "activationType=Reply&toastType=Sms&data=%G1", "Unable to parse toast args: "},
        {"closed, no background worker", kNoBackground, Args(ActivationType::Reply, ToastType::Sms),
         "Background handling not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActivationChain chain(false, c.features, true, false);
        auto handled = chain.composite->Handle(c.argument, {});
        ASSERT_TRUE(handled.WaitFor(20s));
        try {
            (void)handled.Get();
            ADD_FAILURE() << "handled";
        } catch (const plat::Exception& failure) {
            EXPECT_EQ(std::string(failure.what()).rfind(c.messageStart, 0), 0U) << failure.what();
        }
    }
}

}  // namespace
