/*
 * Follows a request to close the window from the handler to the page and back.
 * HandleCloseRequested runs a script in the page, the page replies through InvokeExitHandle, and
 * if it wants a prompt a dialog settles the matter. The resulting task holds true to keep the
 * window open and false to let it close. The clock is moved by hand and the dialogs are in memory,
 * so each stage can be checked without waiting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/App/AppController.h"
#include "LinkdeckPwa/WebObjects/App/AppExitHandler.h"
#include "Support/StubWebView.h"
#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/appmodel/Launcher.h"
#include "plat/ui/ContentDialog.h"

namespace LinkdeckPwa::WebObjects::App {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using plat::ui::ContentDialogResult;

class AppExitHandlerTest : public ::testing::Test {
protected:
    // Every test starts subscribed, with a web view set; the test of the unsubscribed case undoes
    // the first of these.
    AppExitHandlerTest() {
        handler_->SetWebView(view_);
        handler_->SubscribeToCloseRequestedEvent();
    }
    // The dialog service is shared by the whole process, so the earlier one is put back for later
    // tests.
    ~AppExitHandlerTest() override { plat::ui::ContentDialogs::SetCurrent(std::move(previousDialogs_)); }

    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    // Installed ahead of handler_, so the default clock is already the manual one when the handler
    // is built.
    plat::ScopedDefaultClock installedClock_{clock_};
    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<plat::ui::InMemoryContentDialogService> dialogs_ =
        std::make_shared<plat::ui::InMemoryContentDialogService>();
    // SetCurrent hands back the service it replaces, which the destructor needs. dialogs_ must be
    // declared first because it is passed in here.
    std::shared_ptr<plat::ui::IContentDialogService> previousDialogs_ = plat::ui::ContentDialogs::SetCurrent(dialogs_);
    std::shared_ptr<Testing::StubWebView> view_ = std::make_shared<Testing::StubWebView>();
    std::shared_ptr<AppExitHandler> handler_ = std::make_shared<AppExitHandler>();
};

// Without a subscription the task is complete on return, allows the close and runs no script in
// the page.
TEST_F(AppExitHandlerTest, UnsubscribedPageIsNotAsked) {
    handler_->UnsubscribeFromCloseRequestedEvent();
    const auto request = handler_->HandleCloseRequested();
    ASSERT_TRUE(request.IsCompleted());
    EXPECT_FALSE(request.Get());
    EXPECT_TRUE(view_->scripts.empty());
    EXPECT_THAT(log_->Texts(), Contains("HandleCloseRequested() not subscribed"));
}

// The page's script holds the handler: a strong hold on the page's web view would be a cycle
// that keeps the view, its script engine and every web object alive after the page.
TEST_F(AppExitHandlerTest, DoesNotKeepThePagesWebViewAlive) {
    const std::weak_ptr<Testing::StubWebView> watched = view_;
    view_.reset();
    // The fixture held the last strong reference, so the view can expire only if the handler keeps
    // none.
    EXPECT_TRUE(watched.expired());
    EXPECT_THROW((void)handler_->HandleCloseRequested().Get(), plat::InvalidOperationException);
}

TEST_F(AppExitHandlerTest, APageWithoutAnAnswerLetsTheWindowClose) {
    // Only a reply spelled exactly "true" means the page will answer later. "True" and "true "
    // with a trailing space count as no answer, and the close is allowed at once.
    for (const char* result : {"", "false", "True", "true "}) {
        view_->scriptResult = result;
        const auto request = handler_->HandleCloseRequested();
        ASSERT_TRUE(request.IsCompleted()) << result;
        EXPECT_FALSE(request.Get()) << result;
    }
    // The script tests for window.exitClick before calling it, so a page that has not defined it
    // yet raises no script error.
    EXPECT_THAT(view_->scripts.back(), ElementsAre("eval", "if (window.exitClick) window.exitClick()"));
    EXPECT_THAT(log_->Texts(), Contains("HandleCloseRequested() App Exit prior to init"));
}

// The first argument says whether to prompt. With false the waiting request completes within this
// call and no dialog opens.
TEST_F(AppExitHandlerTest, PageAnswersWithoutAPrompt) {
    const auto request = handler_->HandleCloseRequested();
    EXPECT_FALSE(request.IsCompleted());
    EXPECT_TRUE(handler_->InvokeExitHandle(false, "t", "c", "yes", "no"));
    ASSERT_TRUE(request.IsCompleted());
    EXPECT_FALSE(request.Get());
    EXPECT_TRUE(dialogs_->Shown().empty());
    EXPECT_THAT(log_->Texts(), Contains("HandleCloseRequestEvent() no need to show prompt, exit allowed"));
}

// The primary button lets the window close, and a dialog ended without a button keeps it open. The
// second round also shows that a handler can serve a new request after the first.
TEST_F(AppExitHandlerTest, TheDialogsButtonsDecide) {
    const struct {
        ContentDialogResult pressed;
        bool keepOpen;
        const char* line;
    } cases[] = {
        {ContentDialogResult::Primary, false, "HandleCloseRequestEvent() exit allowed"},
        {ContentDialogResult::None, true, "HandleCloseRequestEvent() cancelled exit"},
    };
    for (const auto& c : cases) {
        const auto request = handler_->HandleCloseRequested();
        EXPECT_TRUE(handler_->InvokeExitHandle(true, "Leave?", "Calls end.", "Leave", "Stay"));
        ASSERT_TRUE(dialogs_->IsOpen());
        EXPECT_EQ(dialogs_->Shown().back(), (plat::ui::ContentDialogSpec{"Leave?", "Calls end.", "Leave", "Stay"}));
        // A minute is far beyond the five seconds the page is given, so that limit must stop
        // counting once the page has replied.
        clock_->Advance(1min);  // a shown dialog waits for the user
        EXPECT_FALSE(request.IsCompleted());
        ASSERT_TRUE(dialogs_->Answer(c.pressed));
        ASSERT_TRUE(request.IsCompleted());
        EXPECT_EQ(request.Get(), c.keepOpen);
        EXPECT_THAT(log_->Texts(), Contains(c.line));
    }
}

// The page has five seconds. At 4.999 the request is still open, and at 5.000 it completes and
// allows the close, so a hung page cannot block the exit.
TEST_F(AppExitHandlerTest, ACloseProceedsWhenThePageNeverAnswers) {
    const auto request = handler_->HandleCloseRequested();
    clock_->Advance(5s - 1ms);
    EXPECT_FALSE(request.IsCompleted());
    clock_->Advance(1ms);
    ASSERT_TRUE(request.IsCompleted());
    EXPECT_FALSE(request.Get());
}

// A dialog that fails to open must not trap the user: the error is logged, the page's call still
// returns true and the window may close.
TEST_F(AppExitHandlerTest, ADialogThatCannotShowLetsTheWindowClose) {
    dialogs_->FailNext(static_cast<std::int32_t>(0x80004005));
    const auto request = handler_->HandleCloseRequested();
    EXPECT_TRUE(handler_->InvokeExitHandle(true, "t", "c", "yes", "no"));
    ASSERT_TRUE(request.IsCompleted());
    EXPECT_FALSE(request.Get());
    EXPECT_THAT(log_->Texts(), Contains(::testing::StartsWith("HandleCloseRequestEvent() ex=")));
}

// A reply needs a request that is waiting for it; with none, the call throws.
TEST_F(AppExitHandlerTest, AnAnswerBeforeAnyRequestFails) {
    EXPECT_THROW(handler_->InvokeExitHandle(false, "", "", "", ""), plat::InvalidOperationException);
}

// The reason given by the platform comes back unchanged through the task, and the matcher also
// requires that exactly one restart was requested.
TEST(AppControllerTest, RestartAsksWithEmptyArgumentsAndGivesTheReason) {
    auto restarter = std::make_shared<plat::appmodel::InMemoryAppRestarter>();
    restarter->SetAnswer(plat::appmodel::AppRestartFailureReason::NotInForeground);
    const plat::appmodel::ScopedAppRestarter installed(restarter);
    EXPECT_EQ(AppController().Restart().Get(), plat::appmodel::AppRestartFailureReason::NotInForeground);
    EXPECT_THAT(restarter->Requests(), ElementsAre(""));
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::App
