// The chains as the session's container builds them through the two handler factories.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include <plat/ioc/Component.h>

#include "../SessionTestSupport.h"
#include "LinkdeckPwa/WebObjects/ToastActivationString.h"
#include "LinkdeckSession/Notifications/NotificationHandlerFactories.h"
#include "NotificationFakes.h"

namespace {

using namespace std::chrono_literals;
using namespace LinkdeckSession::Notifications;
using namespace LinkdeckSession::Testing;
using LinkdeckPwa::Feature;
using LinkdeckSession::Configuration::BuildConfig;
using plat::ioc::Component;

// Wraps a fake that already exists in a component whose factory returns that same pointer, so the
// test inspects the very object the chain was given. The lambda holds its own shared_ptr, which
// keeps the fake alive as long as the registration does.
template <typename Service, typename Fake>
Component<Service> Given(std::shared_ptr<Fake> fake) {
    Component<Service> component;
    component.UsingFactory([fake](plat::ioc::Resolver&) { return fake; });
    return component;
}

// The fakes every handler needs; the handlers themselves as the installers register them. The
// push-share, share and welcome handlers are left out: an edition without their features must
// not ask for them.
class HandlerFactoryTest : public testing::Test {
protected:
    // The member initializers further down have already made the factory and the fakes when this
    // body runs, so they can be registered here. The window state is the one choice left to a
    // derived fixture.
    explicit HandlerFactoryTest(bool windowOpen = true) : ui_(std::make_shared<FakeUiContext>(windowOpen)) {
        // The container lives inside the factory that this component hands out. Capturing a
        // shared_ptr would make the factory own itself through its own container and never be
        // freed; the weak pointer breaks that cycle, and lock() gives null once the factory is
        // gone.
        std::weak_ptr<ContainerFactory> weak = factory_;
        factory_->container.Register(
            Component<Brindlewave::Factory::IClassFactory>().UsingFactory(
                [weak](plat::ioc::Resolver&) { return weak.lock(); }),
            Component<NotificationsUtils>().For<INotificationsUtils>(),
            Given<LinkdeckSession::UI::IUiContext>(ui_),
            Given<LinkdeckSession::Background::IBackgroundTaskController>(background_),
            Given<LinkdeckPwa::WebObjects::IPushNotifListener>(listener_),
            Given<LinkdeckPwa::WebObjects::IInitArgsProvider>(initArgs_),
            Given<LinkdeckPwa::WebObjects::IToastActivator>(activator_),
            Component<PushNotificationRouter>(), Component<PushNotificationHandlerAppSms>(),
            Component<PushNotificationHandlerComposite>().LifestyleTransient(),
            Component<PushNotificationAdapter>().LifestyleTransient(),
            Component<NotificationActivationRouter>(), Component<NotificationActivationHandlerSmsOrApp>(),
            Component<NotificationActivationHandlerComposite>().LifestyleTransient());
        // A starting set for both features the registered handlers serve. A test may replace it
        // later, because the handler factories under test share this config_ object.
        config_->SetFeaturesForUnitTest({Feature::Sms, Feature::AppNotifications});
    }

    // Gives a task up to 20 seconds and then returns its result, rethrowing if it failed. The
    // check is an EXPECT because gtest's ASSERT macros expand to a plain return, which does not
    // compile in a function returning T.
    template <typename T>
    static T Await(plat::Task<T> task) {
        EXPECT_TRUE(task.WaitFor(20s));
        return task.Get();
    }

    std::shared_ptr<ContainerFactory> factory_ = std::make_shared<ContainerFactory>();
    std::shared_ptr<BuildConfig> config_ = std::make_shared<BuildConfig>();
    std::shared_ptr<FakeUiContext> ui_;
    std::shared_ptr<RecordingBackgroundController> background_ = std::make_shared<RecordingBackgroundController>();
    std::shared_ptr<RecordingListener> listener_ = std::make_shared<RecordingListener>();
    std::shared_ptr<FakeInitArgsProvider> initArgs_ = std::make_shared<FakeInitArgsProvider>(false);
    std::shared_ptr<RecordingToastActivator> activator_ = std::make_shared<RecordingToastActivator>();
};

// TEST_F default-constructs its fixture, so a closed window needs a type of its own rather than an
// argument in the test.
class HandlerFactoryWindowClosedTest : public HandlerFactoryTest {
protected:
    HandlerFactoryWindowClosedTest() : HandlerFactoryTest(false) {}
};

TEST_F(HandlerFactoryTest, TheWindowProcessesPushEntryDecodesAndRunsTheChainWithTheRouter) {
    const auto adapter = PushNotificationHandlerFactory(factory_, config_).CreateMainProcHandler();
    ASSERT_NE(adapter, nullptr);
    plat::notifications::RawNotification raw;
    raw.Content = R"({"type": "SMS", "title": "Ann"})";
    // No headers are set on the raw notification, so its content is read as plain JSON. With the
    // window open the router lets it pass to the SMS handler, which gives the listener a
    // notification titled "Ann".
    Await(adapter->Handle(raw));
    ASSERT_EQ(listener_->received.size(), 1U);
    EXPECT_EQ(listener_->received[0]->get_Title(), "Ann");
}

TEST_F(HandlerFactoryWindowClosedTest, WithTheRouterAClosedWindowKeepsPushesFromScriptAndWithoutItScriptGetsThem) {
    // One factory builds both chains over the same registered listener, so its count shows which
    // chain delivered: 0 after the first push, 1 after the second.
    PushNotificationHandlerFactory factory(factory_, config_);
    plat::notifications::RawNotification raw;
    raw.Content = R"({"type": "SMS"})";
    // The router takes it (the process's edition decides whether it is forwarded or dropped).
    Await(factory.CreateMainProcHandler()->Handle(raw));
    EXPECT_TRUE(listener_->received.empty());
    // The background task host's chain has no router.
    EXPECT_TRUE(Await(factory.Create(nullptr)->Handle(std::make_shared<LinkdeckPwa::WebObjects::Push::PushNotification>())));
    EXPECT_EQ(listener_->received.size(), 1U);
}

TEST_F(HandlerFactoryTest, TheActivationChainIsBuiltFromTheFeaturesWithOrWithoutTheRouter) {
    NotificationActivationHandlerFactory factory(factory_, config_);
    // The reply string goes unchanged through both chains below. With the window open each one
    // ends at the toast activator, giving two activations and nothing sent to the background task.
    const std::string reply = LinkdeckPwa::WebObjects::BuildToastActivationString(
        LinkdeckPwa::WebObjects::ActivationType::Reply, LinkdeckPwa::WebObjects::ToastType::Sms, "d");
    EXPECT_TRUE(Await(factory.CreateMainProcHandler()->Handle(reply, {})));
    EXPECT_TRUE(Await(factory.Create(nullptr)->Handle(reply, {})));
    EXPECT_EQ(activator_->activated.size(), 2U);
    EXPECT_TRUE(background_->sent.empty());

    // An edition with none of the chain's features gets an empty chain, which takes nothing.
    config_->SetFeaturesForUnitTest({});
    // The factory object is the one used above, so this result depends on it reading the features
    // from the shared config when a chain is created, not when the factory was constructed. False
    // means that no handler took the reply.
    EXPECT_FALSE(Await(factory.Create(nullptr)->Handle(reply, {})));
}

}  // namespace
