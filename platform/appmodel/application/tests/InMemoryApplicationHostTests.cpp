#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "plat/appmodel/Application.h"
#include "plat/appmodel/ApplicationHost.h"
#include "plat/appmodel/AppServiceTaskInstance.h"
#include "plat/appmodel/InMemoryApplicationHost.h"
#include "plat/ui/ApplicationView.h"
#include "plat/ui/SystemNavigationManagerPreview.h"
#include "plat/ui/Window.h"

namespace plat::appmodel {
namespace {

using namespace std::chrono_literals;

// Records what the host delivered, and on which context.
class RecordingApplication final : public Application {
public:
    void OnLaunched(std::shared_ptr<LaunchActivatedEventArgs> args) override {
        seen.push_back("launch " + args->Arguments() + " " + ToString(args->PreviousExecutionState()));
        onUi.push_back(Host()->UiContext()->HasThreadAccess());
    }
    void OnActivated(std::shared_ptr<IActivatedEventArgs> args) override {
        seen.push_back("activated " + ToString(args->Kind()));
    }
    void OnShareTargetActivated(std::shared_ptr<ShareTargetActivatedEventArgs> args) override {
        seen.push_back(args->ShareOperation() ? "share" : "share without operation");
    }
    void OnBackgroundActivated(std::shared_ptr<BackgroundActivatedEventArgs> args) override {
        seen.push_back("background");
        deferral = args->TaskInstance()->GetDeferral();
    }

    std::vector<std::string> seen;
    std::vector<bool> onUi;
    std::shared_ptr<Deferral> deferral;
};

class InMemoryApplicationHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Window::SetCurrent(nullptr);
        ui::SystemNavigationManagerPreview::SetCurrentView(nullptr);
        ui::ApplicationView::SetCurrentView(nullptr);
        EXPECT_EQ(Application::Start(host, [] { return std::make_shared<RecordingApplication>(); }), 0);
        host->Loop()->RunUntilIdle();
        app = std::dynamic_pointer_cast<RecordingApplication>(Application::Current());
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override { Application::ResetCurrent(); }

    std::shared_ptr<InMemoryApplicationHost> host = InMemoryApplicationHost::Create();
    std::shared_ptr<RecordingApplication> app;
};

TEST_F(InMemoryApplicationHostTest, DeliversActivationsOnTheUiLoopOnly) {
    host->Launch("/quit", ApplicationExecutionState::Running);
    host->Activate(std::make_shared<CommandLineActivatedEventArgs>("-x", ApplicationExecutionState::NotRunning));
    host->ActivateShareTarget(std::make_shared<ShareTargetActivatedEventArgs>(
        std::make_shared<datatransfer::ShareOperation>(nullptr), ApplicationExecutionState::NotRunning));
    EXPECT_TRUE(app->seen.empty());
    host->Loop()->RunUntilIdle();
    EXPECT_EQ(app->seen, (std::vector<std::string>{"launch /quit Running", "activated CommandLineLaunch", "share"}));
    EXPECT_EQ(app->onUi, std::vector<bool>{true});
}

TEST_F(InMemoryApplicationHostTest, SecondStartIsRefused) {
    EXPECT_THROW((void)Application::Start(host, [] { return std::make_shared<RecordingApplication>(); }),
                 InvalidOperationException);
}

TEST_F(InMemoryApplicationHostTest, SuspensionEndsWithItsLastDeferral) {
    std::shared_ptr<Deferral> deferral;
    SteadyTime deadline{};
    app->Suspending.Add([&](const Application::SuspendingArgs& args) {
        deadline = args->SuspendingOperation().Deadline();
        deferral = args->SuspendingOperation().GetDeferral();
    });
    const auto started = host->Time()->Now();
    auto suspended = host->Suspend(5s);
    host->Loop()->RunUntilIdle();
    EXPECT_EQ(deadline, started + 5s);
    EXPECT_FALSE(suspended.IsCompleted());
    deferral->Complete();
    host->Loop()->RunUntilIdle();
    EXPECT_TRUE(suspended.IsCompleted());
}

TEST_F(InMemoryApplicationHostTest, CloseRequestAnswersHandledAfterTheDeferral) {
    std::shared_ptr<Deferral> deferral;
    ui::SystemNavigationManagerPreview::GetForCurrentView()->CloseRequested.Add(
        [&](const ui::SystemNavigationManagerPreview::CloseRequestedArgs& args) {
            deferral = args->GetDeferral();
            args->SetHandled(true);
        });
    auto handled = host->RequestClose();
    host->Loop()->RunUntilIdle();
    ASSERT_NE(deferral, nullptr);
    EXPECT_FALSE(handled.IsCompleted());
    deferral->Complete();
    host->Loop()->RunUntilIdle();
    ASSERT_TRUE(handled.IsCompleted());
    EXPECT_TRUE(handled.Get());
}

TEST_F(InMemoryApplicationHostTest, BackgroundInstanceStaysAliveUntilTheApplicationsDeferral) {
    auto instance = AppServiceTaskInstance::Create(nullptr);
    host->ActivateInBackground(instance);
    instance->HandlerReturned();
    EXPECT_FALSE(instance->IsEnded());  // the delivery is still queued
    host->Loop()->RunUntilIdle();
    EXPECT_EQ(app->seen, std::vector<std::string>{"background"});
    EXPECT_FALSE(instance->IsEnded());
    app->deferral->Complete();
    EXPECT_TRUE(instance->IsEnded());
}

TEST_F(InMemoryApplicationHostTest, ScriptedControlsAnswerAndCount) {
    host->SetExtensionAnswer(ExtendedExecutionResult::Denied);
    auto session = ExtendedExecutionSession::Create();
    std::vector<ExtendedExecutionRevokedReason> revoked;
    session->Revoked.Add([&](ExtendedExecutionRevokedReason reason) { revoked.push_back(reason); });
    EXPECT_EQ(session->RequestExtensionAsync().Get(), ExtendedExecutionResult::Denied);
    host->RevokeExtension(ExtendedExecutionRevokedReason::SystemPolicy);
    host->Loop()->RunUntilIdle();
    EXPECT_EQ(revoked, std::vector<ExtendedExecutionRevokedReason>{ExtendedExecutionRevokedReason::SystemPolicy});

    host->SetConsolidationAnswer(false);
    EXPECT_FALSE(ui::ApplicationView::GetForCurrentView()->TryConsolidateAsync().Get());
    EXPECT_EQ(host->Consolidations(), 1u);

    host->SetWindowPresent(false);
    EXPECT_EQ(ui::Window::Current()->GetCoreWindow(), nullptr);
    host->SetWindowPresent(true);
    EXPECT_NE(ui::Window::Current()->GetCoreWindow(), nullptr);

    app->Exit();
    app->Exit();
    EXPECT_EQ(host->ExitCalls(), 2u);
}

}  // namespace
}  // namespace plat::appmodel
