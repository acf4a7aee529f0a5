#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <plat/Clock.h>
#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>
#include <plat/TaskHooks.h>
#include <plat/ThreadNumber.h>
#include <plat/appmodel/Launcher.h>
#include <plat/ui/CoreInputView.h>

#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/EmojiSelectorProvider.h"
#include "LinkdeckPwa/WebObjects/Internal/EasterEggs.h"
#include "Support/Loops.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using namespace std::chrono_literals;

// Bounds the wait so that a task that never completes fails the test instead of hanging it. A
// failure stored in the task is rethrown by Get, which the EXPECT_THROW checks rely on.
template <typename T>
T Finish(const plat::Task<T>& task) {
    if (!task.WaitFor(20s)) {
        throw std::runtime_error("the task did not finish");
    }
    return task.Get();
}

class EasterEggsTest : public ::testing::Test {
protected:
    // Installing launcher_ in the initializer list works only because it is declared before
    // previousLauncher_ and so is already constructed. The eggs are made afterwards, on the UI
    // loop.
    EasterEggsTest() : previousLauncher_(plat::appmodel::Launcher::SetCurrent(launcher_)) {
        eggs_ = Testing::RunOn(*ui_, [] { return std::make_shared<Internal::EasterEggs>(); });
    }
    // The current launcher is process-wide state, so the earlier one is put back for the tests
    // that follow.
    ~EasterEggsTest() override { (void)plat::appmodel::Launcher::SetCurrent(previousLauncher_); }

    // Runs the UI loop until the 1 ms delay is armed, then lets it pass.
    void PassTheDelay() {
        // The delay is armed by work on the loop. Advancing the clock before that work has run
        // would move time past no timer, and the delay would then never end.
        Testing::Flush(*ui_);
        ASSERT_EQ(clock_->PendingTimers(), 1U);
        clock_->Advance(1ms);
        // The clock only releases the delay; the action behind it still has to run on the loop
        // before a test can look at its effect.
        Testing::Flush(*ui_);
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    // Has to precede defaultClock_, which installs it, and both come before the loop and the eggs
    // that are created under that clock.
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock defaultClock_{clock_};
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<plat::appmodel::InMemoryLauncher> launcher_ = std::make_shared<plat::appmodel::InMemoryLauncher>();
    std::shared_ptr<plat::appmodel::ILauncher> previousLauncher_;
    std::shared_ptr<Internal::EasterEggs> eggs_;
};

// Text that is no URI is answered with a message and never reaches the launcher. Otherwise the
// launcher's boolean comes back as the text "True" or "False".
TEST_F(EasterEggsTest, LaunchUriRefusesTextThatIsNoUriAndAnswersTheLaunchersResult) {
    EXPECT_EQ(Finish(eggs_->LaunchUri("not a uri")), "uri is invalid");
    EXPECT_TRUE(launcher_->Launched().empty());
    EXPECT_EQ(Finish(eggs_->LaunchUri("https://example.com/a")), "True");
    launcher_->SetAnswer(false);
    EXPECT_EQ(Finish(eggs_->LaunchUri("https://example.com/b")), "False");
    EXPECT_EQ(launcher_->Launched(), (std::vector<std::string>{"https://example.com/a", "https://example.com/b"}));
    // A launcher that fails, as opposed to one that answers false, makes the task throw instead of
    // giving a text.
    launcher_->FailNext(-2147024891);
    EXPECT_THROW((void)Finish(eggs_->LaunchUri("https://example.com/c")), plat::Exception);
}

TEST_F(EasterEggsTest, ReportErrorReportsUnderTheWebviewTagAfterTheDelay) {
    const auto reporter = std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    const Brindlewave::Testing::ScopedErrorReporter installed(reporter);
    eggs_->ReportError("boom");
    // Even after the loop has run its work nothing is reported, which shows that the report waits
    // for the delay and not just for the loop.
    Testing::Flush(*ui_);
    EXPECT_TRUE(reporter->Errors().empty());
    PassTheDelay();
    EXPECT_EQ(reporter->Errors(), (std::vector<Brindlewave::Testing::RecordingErrorReporting::Error>{{"Webview", "boom"}}));
}

// The exception is thrown on the loop after the delay, where no caller can catch it, so the test
// observes it through the unhandled exception hook.
TEST_F(EasterEggsTest, ThrowExceptionReachesTheUnhandledHookOnTheUiThread) {
    plat::TaskCompletionSource<std::string> caught;
    const auto uiThread = Testing::ThreadOf(*ui_);
    // The hook must be installed before the exception is thrown. It holds its own copy of the
    // completion source, and copies share one task, so the result set here is seen by the test.
    const plat::ScopedUnhandledExceptionHook hook([caught, uiThread](std::exception_ptr failure) {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        try {
            std::rethrow_exception(failure);
        } catch (const plat::Exception& e) {
            caught.TrySetResult(e.Message());
        } catch (...) {
            // Still completes the task, so an exception of the wrong type fails on the text at
            // once instead of after the full wait.
            caught.TrySetResult("another failure");
        }
    });
    eggs_->ThrowException("EasterEgg container exception test");
    PassTheDelay();
    EXPECT_EQ(Finish(caught.GetTask()), "EasterEgg container exception test");
}

// Calls come from the test thread, but the pane records which thread each request ran on, and that
// must be the loop's. The pane is installed before the provider is created and replaced by the
// former one at the end.
TEST(EmojiSelectorProviderTest, AnswersWhatTheInputPaneSaysFromTheUiLoop) {
    auto ui = plat::EventLoop::Start("ui");
    const auto pane = std::make_shared<plat::ui::InMemoryCoreInputView>();
    const auto previous = plat::ui::CoreInputView::SetForCurrentView(pane);
    const auto provider = Testing::RunOn(*ui, [] { return std::make_shared<EmojiSelectorProvider>(); });
    pane->SetAnswer(false);
    EXPECT_FALSE(Finish(provider->ShowEmojiSelector()));
    pane->SetAnswer(true);
    EXPECT_TRUE(Finish(provider->ShowEmojiSelector()));
    const auto uiThread = Testing::RunOn(*ui, [] { return plat::CurrentThreadNumber(); });
    ASSERT_EQ(pane->Requests().size(), 2U);
    EXPECT_EQ(pane->Requests()[0].Kind, plat::ui::CoreInputViewKind::Emoji);
    EXPECT_EQ(pane->Requests()[0].Thread, uiThread);
    (void)plat::ui::CoreInputView::SetForCurrentView(previous);
    // The Linux pane cannot show the selector and says so by returning false.
    EXPECT_FALSE(plat::ui::LinuxCoreInputView().TryShow(plat::ui::CoreInputViewKind::Emoji));
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
