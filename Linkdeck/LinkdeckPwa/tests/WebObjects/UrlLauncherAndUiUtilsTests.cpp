/*
 * Checks that addresses are opened through the system launcher and that title bar and image
 * changes are written in a fixed order. The launcher tests install an in-memory launcher and
 * compare what reached it with the private log text. The title bar tests run a UI loop behind the
 * main dispatcher, where SetTitleBarTheme posts its work and returns, so a test must drain the
 * loop or wait for the failure event before it looks at the recorded writes. The image test needs
 * no loop, as it writes on the calling thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "LinkdeckPwa/UiUtils.h"
#include "LinkdeckPwa/WebObjects/UrlLauncher.h"
#include "Support/MainDispatcher.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/ThreadNumber.h"
#include "plat/appmodel/Launcher.h"
#include "plat/ui/ApplicationView.h"

namespace LinkdeckPwa {
namespace {

using ::testing::ElementsAre;
using WebObjects::UrlLauncher;

class UrlLauncherTest : public ::testing::Test {
protected:
    std::shared_ptr<plat::appmodel::InMemoryLauncher> launcher_ =
        std::make_shared<plat::appmodel::InMemoryLauncher>();
    // Puts the in-memory launcher in place for the length of one test, so no real application is
    // opened.
    plat::appmodel::ScopedLauncher installed_{launcher_};
    Brindlewave::Testing::ScopedRecordingLogger log_;
};

TEST_F(UrlLauncherTest, OpensWebAndMailAddressesAndLogsTheAnswerPrivately) {
    // A launcher that answers false isn't an error: Launch still completes, and the answer shows
    // up only in the log.
    launcher_->SetAnswer(false);
    UrlLauncher("mailto:a@example.com").Launch().Get();
    launcher_->SetAnswer(true);
    UrlLauncher("https://example.com/help").Launch().Get();
    EXPECT_THAT(launcher_->Launched(), ElementsAre("mailto:a@example.com", "https://example.com/help"));
    const auto lines = log_->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].is_private);
    EXPECT_EQ(lines[0].pii, "result:'False', url: $mailto:a@example.com");
    EXPECT_EQ(lines[1].pii, "result:'True', url: $https://example.com/help");
}

TEST_F(UrlLauncherTest, LocalUrisNeverReachTheLauncher) {
    // Launch completes normally for these addresses too. They are valid URIs, so the constructor
    // accepts them, and they are logged as False without the launcher being asked.
    UrlLauncher("file:///usr/bin/xterm").Launch().Get();
    UrlLauncher("ms-settings:privacy").Launch().Get();
    EXPECT_TRUE(launcher_->Launched().empty());
    EXPECT_EQ(log_->Lines().back().pii, "result:'False', url: $ms-settings:privacy");
}

TEST_F(UrlLauncherTest, RefusesTextThatIsNoAbsoluteUriAndPassesLauncherFailuresOn) {
    // The constructor refuses these before any launch: an empty text, a path without a scheme, a
    // scheme without a host, and a host with a space in it.
    for (const char* text : {"", "relative/page", "https://", "https://a b"}) {
        EXPECT_THROW(UrlLauncher{text}, plat::FormatException) << text;
    }
    // The cast is needed because the literal is above the largest signed 32-bit value and becomes
    // a negative code. The failure comes out of the task as an exception, unlike a false answer.
    launcher_->FailNext(static_cast<std::int32_t>(0x80004005));
    EXPECT_THROW(UrlLauncher("https://example.com").Launch().Get(), plat::PlatformException);
}

// The title bar is touched only on the UI loop, in the fixed order of its seven colours.
class UiUtilsTest : public ::testing::Test {
protected:
    // The current view is shared state, so the one found here is kept and put back by the
    // destructor.
    UiUtilsTest() { previousView_ = plat::ui::ApplicationView::SetCurrentView(view_); }
    ~UiUtilsTest() override {
        plat::ui::ApplicationView::SetCurrentView(std::move(previousView_));
    }

    // Everything posted before this call has run once it returns.
    std::int32_t DrainUi() {
        // The posted job hands back the number of the loop's thread, which callers compare with
        // the thread of each recorded write.
        std::promise<std::int32_t> drained;
        ui_->Post([&drained] { drained.set_value(plat::CurrentThreadNumber()); });
        auto future = drained.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    }

    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    Testing::ScopedMainDispatcher main_{*ui_};
    std::shared_ptr<plat::ui::ApplicationView> view_ = std::make_shared<plat::ui::ApplicationView>();
    std::shared_ptr<plat::ui::ApplicationView> previousView_;
};

TEST_F(UiUtilsTest, TitleBarThemeSetsSevenColoursInOrderOnTheUiThread) {
    UiUtils::SetTitleBarTheme("#FFF", "#80102030", "black");
    const auto uiThread = DrainUi();
    using plat::ui::TitleBarColor;
    // The three-digit form doubles each digit and is opaque, so #FFF gives 255 throughout. Eight
    // digits start with the alpha, here 80, and a colour name such as black is opaque too.
    const plat::ui::Color fg{255, 255, 255, 255};
    const plat::ui::Color bg{0x80, 0x10, 0x20, 0x30};
    const plat::ui::Color inactive{255, 0, 0, 0};
    // Three inputs fill seven slots: the foreground is used three times, the background twice and
    // the inactive background twice. The foreground also serves the inactive title text.
    EXPECT_THAT(view_->TitleBar().Writes(),
                ElementsAre(plat::ui::TitleBarWrite{TitleBarColor::ButtonBackground, bg, uiThread},
                            plat::ui::TitleBarWrite{TitleBarColor::ButtonForeground, fg, uiThread},
                            plat::ui::TitleBarWrite{TitleBarColor::Background, bg, uiThread},
                            plat::ui::TitleBarWrite{TitleBarColor::Foreground, fg, uiThread},
                            plat::ui::TitleBarWrite{TitleBarColor::InactiveForeground, fg, uiThread},
                            plat::ui::TitleBarWrite{TitleBarColor::InactiveBackground, inactive, uiThread},
                            plat::ui::TitleBarWrite{TitleBarColor::ButtonInactiveBackground, inactive, uiThread}));
}

TEST_F(UiUtilsTest, AMalformedColourFailsThePostedWorkAndSetsNothing) {
    std::promise<std::exception_ptr> failed;
    // The subscription has to exist before the call, because the colour is rejected later in the
    // posted work and SetTitleBarTheme itself doesn't throw.
    const auto token = Brindlewave::Threading::MainThreadDispatcher::ExceptionOccurredEvent().Add(
        [&failed](const plat::UnhandledExceptionEventArgs& args) { failed.set_value(args.Exception()); });
    UiUtils::SetTitleBarTheme("#FFF", "not-a-colour", "black");
    auto future = failed.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_THROW(std::rethrow_exception(future.get()), plat::FormatException);
    // The handler holds a reference to the local promise, so it is removed before that promise
    // goes out of scope.
    Brindlewave::Threading::MainThreadDispatcher::ExceptionOccurredEvent().Remove(token);
    // Nothing is written at all, not even the foreground, which was a valid colour.
    EXPECT_TRUE(view_->TitleBar().Writes().empty());
}

TEST(UiUtilsImageTest, PlacesTheImageLeftTopHeightWidth) {
    const auto image = std::make_shared<plat::ui::Image>();
    // The rectangle is given as left, top, width and height, but height is written before width,
    // so 400 is expected ahead of 300.
    UiUtils::UpdateImagePositionAndSize(image, {10, 20, 300, 400});
    const auto thread = plat::CurrentThreadNumber();
    EXPECT_THAT(image->Writes(), ElementsAre(plat::ui::ImageWrite{"Canvas.Left", 10, thread},
                                             plat::ui::ImageWrite{"Canvas.Top", 20, thread},
                                             plat::ui::ImageWrite{"Height", 400, thread},
                                             plat::ui::ImageWrite{"Width", 300, thread}));
    // A missing image is refused with an exception on the calling thread, whatever the rectangle.
    EXPECT_THROW(UiUtils::UpdateImagePositionAndSize(nullptr, {}), plat::ArgumentNullException);
}

}  // namespace
}  // namespace LinkdeckPwa
