/*
 * Exercises DesktopAppServiceStarter with a fake pipe and a hands-free service that does nothing.
 * Register is called twice to show that a repeat is logged and not thrown. UpdatePipeServices has
 * to attach the teardown listener, the log level notifier and the hands-free proxy to the pipe,
 * which the test proves by receiving one message and inspecting those sent. Construction with no
 * components at all has to throw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppService/AppServiceTestSupport.h"
#include "BackgroundWork/AppService/DesktopAppServiceStarter.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "CommonUniversal/Background/BackgroundTaskKeeper.h"
#include "SessionFakes.h"

namespace {

using BackgroundWork::AppService::DesktopAppServiceStarter;
using BackgroundWork::Testing::FakePipe;
using namespace LinkdeckSession::Handsfree;

// Its calls complete at once without effect. What matters here is the events, which a test raises
// itself to make the proxy send.
class QuietHandsfree final : public IHandsfreeUiService {
public:
    plat::Task<void> Audio(std::string, bool) override { return plat::CompletedTask(); }
    plat::Task<void> Mute(std::string, bool) override { return plat::CompletedTask(); }
    plat::Task<void> Hold(std::string, bool) override { return plat::CompletedTask(); }
    plat::Task<void> Hangup(std::string) override { return plat::CompletedTask(); }
    plat::Task<void> Keypad(std::string, std::string) override { return plat::CompletedTask(); }
    plat::Task<void> DoConnect() override { return plat::CompletedTask(); }
    plat::Task<void> DoDisconnect() override { return plat::CompletedTask(); }
    plat::Event<const HandsfreeCallEvent&>& NewPhoneCall() override { return newCall_; }
    plat::Event<const HandsfreeCallEvent&>& UpdatePhoneCall() override { return updateCall_; }
    plat::Event<bool>& ShowConnectionState() override { return connectionState_; }
    plat::Event<const HandsfreeErrorEvent&>& ConnectionError() override { return error_; }

private:
    // Held as members because the accessors return references, which the proxy's subscriptions and
    // the test's Raise must both reach.
    plat::Event<const HandsfreeCallEvent&> newCall_;
    plat::Event<const HandsfreeCallEvent&> updateCall_;
    plat::Event<bool> connectionState_;
    plat::Event<const HandsfreeErrorEvent&> error_;
};

struct StarterFixture {
    // The first member, so it already records while the starter and its parts are built and still
    // does while they are destroyed.
    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<Brindlewave::AppService::AppServiceConsumerRouter> router =
        std::make_shared<Brindlewave::AppService::AppServiceConsumerRouter>();
    std::shared_ptr<FakePipe> pipe = std::make_shared<FakePipe>();
    std::shared_ptr<BackgroundWork::TeardownRequestListener> listener =
        std::make_shared<BackgroundWork::TeardownRequestListener>();
    std::shared_ptr<QuietHandsfree> handsfree = std::make_shared<QuietHandsfree>();
    std::shared_ptr<LinkdeckSession::Log::LogLevelNotifier> notifier =
        std::make_shared<LinkdeckSession::Log::LogLevelNotifier>();
    // Built last from the members above, so the starter works on the same pipe, listener and
    // hands-free objects that the tests drive and inspect.
    DesktopAppServiceStarter starter{{router,
                                      Brindlewave::AppService::AppServiceConsumer::Create(
                                          std::make_shared<Brindlewave::AppService::AppServicePipe>(
                                              std::make_shared<Brindlewave::AppService::Testing::ConnectionFactory>()),
                                          std::make_shared<Brindlewave::Background::BackgroundTaskKeeper>()),
                                      pipe, listener, notifier, HandsfreeUiProxy::Make(handsfree),
                                      "Brindlewave.Linkdeck_test"}};
};

TEST(WorkerDesktopAppServiceStarterTest, ASecondRegistrationOnlyLogs) {
    StarterFixture fixture;
    fixture.starter.Register();
    // The first registration already stands, so this call meets the "already registered" case; the
    // starter must turn it into a debug line.
    EXPECT_NO_THROW(fixture.starter.Register());
    EXPECT_TRUE(Brindlewave::AppService::Testing::Logged(*fixture.log, Brindlewave::UiCommon::level_enum::debug,
                                                          "already registerd"));
}

TEST(WorkerDesktopAppServiceStarterTest, ThePipeReachesTheListenerTheNotifierAndTheHandsfreeProxy) {
    StarterFixture fixture;
    // Called without Register, so attaching the services does not depend on a registration. It has
    // to come before the pipe connects, as the notifier sends its settings on that event.
    fixture.starter.UpdatePipeServices();

    plat::ValueSet die;
    // A bool here and a text in the entry-point tests: the listener acts on "die" with either
    // value.
    die.Insert("die", true);
    fixture.pipe->Receive(die);
    EXPECT_TRUE(fixture.listener->Suspended());

    // The notifier sends the log settings on a connection; the proxy each state change.
    fixture.pipe->SetConnected(true);
    fixture.handsfree->ShowConnectionState().Raise(true);
    bool logSettings = false;
    bool handsfreeUi = false;
    for (const auto& message : fixture.pipe->Sent()) {
        const auto* klass = message.Find("class");
        // Messages without a "class", or with one that is not text, give a null pointer here and
        // are passed over.
        const auto* text = klass == nullptr ? nullptr : klass->TryGet<std::string>();
        // Each flag stays set once its message is found, so neither the order nor the number of
        // messages matters.
        logSettings = logSettings || (text != nullptr && *text == "log");
        handsfreeUi = handsfreeUi || (text != nullptr && *text == "HandsfreeUi");
    }
    EXPECT_TRUE(logSettings);
    EXPECT_TRUE(handsfreeUi);
}

TEST(WorkerDesktopAppServiceStarterTest, AMissingComponentIsRefused) {
    EXPECT_THROW(DesktopAppServiceStarter({}), plat::ArgumentNullException);
}

}  // namespace
