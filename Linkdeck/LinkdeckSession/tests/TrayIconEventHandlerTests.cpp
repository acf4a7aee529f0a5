// The tray icon's traffic with the companion over an in-memory pipe.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckSession/DesktopProcess/TrayIconEventHandler.h"
#include "MemoryDuplexPipe.h"
#include "SessionTestSupport.h"
#include "plat/EventLoop.h"
#include "plat/notifications/InMemoryToastPlatform.h"

namespace LinkdeckSession::DesktopProcess {
namespace {

using Brindlewave::Testing::MemoryDuplexPipe;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::Config::FeatureState;
using Testing::Await;
using Testing::Sequence;

// Records the feature requests and raises feature-state changes on demand.
class FakeSettingsUpdater final : public LinkdeckPwa::WebObjects::Config::ISettingsUpdater {
public:
    bool IsFeatureEnabled(Feature) override { return true; }
    void EnableFeature(Feature, bool) override {}
    void SupportFeature(Feature, bool) override {}
    void NotifyShouldChangeFeatureState(Feature feature, bool enable) override {
        requests.Push(std::string(LinkdeckPwa::kFeatureNames[static_cast<std::size_t>(feature)]) +
                      (enable ? "=on" : "=off"));
    }
    void GetSettingsForTrayIcon() override { requests.Push("settings"); }
    plat::EventToken add_GetTrayIconSettings(LinkdeckPwa::WebObjects::App::VoidDelegate) override { return {}; }
    void remove_GetTrayIconSettings(plat::EventToken) override {}
    plat::EventToken add_ShouldChangeFeatureState(LinkdeckPwa::WebObjects::Config::ChangeFeaturelDelegate) override {
        return {};
    }
    void remove_ShouldChangeFeatureState(plat::EventToken) override {}
    plat::EventToken add_FeatureStateChanged(LinkdeckPwa::WebObjects::Config::FeatureStateDelegate handler) override {
        return changed.Add(std::move(handler));
    }
    void remove_FeatureStateChanged(plat::EventToken token) override { changed.Remove(token); }

    Sequence<std::string> requests;
    plat::Event<Feature, FeatureState> changed;
};

class TrayIconTest : public ::testing::Test {
protected:
    TrayIconTest() {
        auto [ours, companion] = MemoryDuplexPipe::CreatePair();
        pipe_ = ours;
        companion_ = companion;
        auto received = received_;
        companion_->MessageReceived().Add(
            [received](const plat::ValueSet& message, const Brindlewave::Ipc::Respond& respond) {
                received->Push(message);
                (void)respond(plat::ValueSet{});
            });
        plat::TaskCompletionSource<std::shared_ptr<LinkdeckPwa::WebObjects::NotificationCountUpdater>> made;
        ui_->Post([&made] {
            made.SetResult(std::make_shared<LinkdeckPwa::WebObjects::NotificationCountUpdater>(
                std::make_shared<plat::notifications::InMemoryToastPlatform>()));
        });
        counter_ = Await(made.GetTask());
        handler_ = std::make_shared<TrayIconEventHandler>(pipe_, settings_, indicator_, counter_);
    }
    ~TrayIconTest() override {
        handler_.reset();
        (void)Await(ui_->ShutdownGracefully());
    }

    // The one other member of a tray message, as "key=value".
    std::string Received(std::size_t index) {
        const auto message = Await(received_->Next(index));
        EXPECT_EQ(message.Size(), 2U);
        EXPECT_EQ(message.begin()->first, "class");
        EXPECT_EQ(message.begin()->second.AsString(), "TrayIcon");
        const auto& [key, value] = *std::next(message.begin());
        return key + "=" + value.AsString();
    }
    static plat::ValueSet Command(std::string command, std::string key = "", std::string value = "") {
        plat::ValueSet message;
        message.Insert("class", std::string("TrayIcon"));
        message.Insert("command", std::move(command));
        if (!key.empty()) {
            message.Insert(std::move(key), std::move(value));
        }
        return message;
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<MemoryDuplexPipe> pipe_;
    std::shared_ptr<MemoryDuplexPipe> companion_;
    std::shared_ptr<Sequence<plat::ValueSet>> received_ = std::make_shared<Sequence<plat::ValueSet>>();
    std::shared_ptr<FakeSettingsUpdater> settings_ = std::make_shared<FakeSettingsUpdater>();
    std::shared_ptr<LinkdeckPwa::WebObjects::ActiveDeviceIndicator> indicator_ =
        std::make_shared<LinkdeckPwa::WebObjects::ActiveDeviceIndicator>();
    std::shared_ptr<LinkdeckPwa::WebObjects::NotificationCountUpdater> counter_;
    std::shared_ptr<TrayIconEventHandler> handler_;
};

TEST_F(TrayIconTest, StateChangesReachTheCompanionOnceEvenAfterTwoStarts) {
    handler_->Start();
    handler_->Start();
    std::size_t next = 0;
    counter_->SetNumber(7);
    EXPECT_EQ(Received(next++), "NotificationCount=7");
    indicator_->SetActiveDevice(true, false);
    EXPECT_EQ(Received(next++), "ActiveDevice=true");
    indicator_->SetActiveDevice(false, false);
    EXPECT_EQ(Received(next++), "ActiveDevice=false");
    const std::vector<std::tuple<Feature, FeatureState, const char*>> features = {
        {Feature::Handsfree, FeatureState::Enabled, "AllowCalls=true"},
        {Feature::Popups, FeatureState::Disabled, "ShowPopups=false"},
        {Feature::Handsfree, FeatureState::Unavailable, "AllowCalls=unavailable"},
    };
    for (const auto& [feature, state, expected] : features) {
        settings_->changed.Raise(Feature::Sms, FeatureState::Enabled);  // sends nothing
        settings_->changed.Raise(feature, state);
        EXPECT_EQ(Received(next++), expected);
    }
    // One more change after all of them: a second subscription would have sent each twice.
    counter_->SetNumber(0);
    EXPECT_EQ(Received(next++), "NotificationCount=0");
    EXPECT_EQ(received_->Values().size(), next);
}

TEST_F(TrayIconTest, CompanionCommandsBecomeFeatureRequests) {
    handler_->Start();
    const std::vector<std::pair<plat::ValueSet, const char*>> cases = {
        {Command("init"), "settings"},
        {Command("ShowPopups", "show", "true"), "Popups=on"},
        {Command("ShowPopups", "show", "TRUE"), "Popups=off"},
        {Command("AllowCalls", "allow", "true"), "Handsfree=on"},
        {Command("AllowCalls", "allow", "no"), "Handsfree=off"},
    };
    std::size_t next = 0;
    for (const auto& [command, request] : cases) {
        (void)companion_->SendMessageWithResult(command);
        EXPECT_EQ(Await(settings_->requests.Next(next++)), request);
    }
    for (const auto& ignored : {Command("ShowPopups"), Command("AllowCalls"), Command("Explode")}) {
        (void)companion_->SendMessageWithResult(ignored);
    }
    (void)companion_->SendMessageWithResult(Command("init"));
    EXPECT_EQ(Await(settings_->requests.Next(next)), "settings") << "the bad commands asked nothing";
    const auto texts = log_->Texts();
    const auto logged = [&](const std::string& text) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("no show argument"));
    EXPECT_TRUE(logged("no allow argument"));
    EXPECT_TRUE(logged("Unexpected command Explode"));
}

}  // namespace
}  // namespace LinkdeckSession::DesktopProcess
