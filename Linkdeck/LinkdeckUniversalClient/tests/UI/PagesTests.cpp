/*
 * Checks the loading, generic and share pages and the handler that shows and dismisses them, using
 * the fixture's window and UI queue. The tests separate two moments: what a call does at once,
 * such as logging or setting the first content, and what it posts, such as title bar colours and
 * the switch to the host page. Until DrainUi runs, posted work must have left no trace.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "LinkdeckUniversalClient/Resources/FileContextSharePage.h"
#include "LinkdeckUniversalClient/Resources/GenericLoadingPage.h"
#include "LinkdeckUniversalClient/Resources/LoadingPageZelvan.h"
#include "LinkdeckUniversalClient/UI/LoadingPageHandler.h"
#include "PageFixture.h"
#include "plat/Exception.h"
#include "plat/appmodel/PackagedFiles.h"
#include "plat/ui/Grid.h"
#include "plat/ui/Page.h"

namespace {

using namespace LinkdeckUniversalClient::testing;
using LinkdeckUniversalClient::Resources::FileContextSharePage;
using LinkdeckUniversalClient::Resources::GenericLoadingPage;
using LinkdeckUniversalClient::Resources::LoadingPageZelvan;
using LinkdeckUniversalClient::UI::LoadingPageHandler;
using plat::ui::Rect;
using plat::ui::SolidColorBrush;

using PagesTest = PageFixture;

// Wraps the colour as a Brush, so that both sides of a comparison have the type the elements
// return.
plat::ui::Brush Solid(plat::ui::Color color) { return SolidColorBrush{color}; }

// The image's placement as its last four writes left it.
Rect Placement(const plat::ui::Image& image) {
    // Same order as the fields of Rect, so the result compares directly with window bounds.
    return {image.CanvasLeft(), image.CanvasTop(), image.Width(), image.Height()};
}

TEST_F(PagesTest, TheLoadingPageShowsItsColoursAndPlacesTheImageOnTheWindowAtEveryResize) {
    // Set before the page is made, because its first placement uses the bounds the window has
    // then.
    window_->SetBounds({0, 0, 800, 600});
    const auto page = LoadingPageHandler::InitPageLoading(window_);
    EXPECT_EQ(window_->Content(), page);
    EXPECT_TRUE(page->ContentLoaded());
    EXPECT_EQ(page->LayoutUri(), "ms-appx:///Resources/LoadingPageZelvan.xaml");
    EXPECT_TRUE(Logged("InitPageLoading()"));
    EXPECT_TRUE(Logged(".ctor()"));
    EXPECT_EQ(page->Root()->Background(), Solid(kLoadingBackground));
    EXPECT_EQ(Placement(*page->LoadingImage()), (Rect{0, 0, 800, 600}));

    // The title bar is set on the main thread: foreground, background, and the background
    // again for the inactive window.
    EXPECT_TRUE(view_->TitleBar().Writes().empty());
    DrainUi();
    EXPECT_EQ(TitleBar(), (TitleBarPair{kLoadingForeground, kLoadingBackground}));
    EXPECT_EQ(view_->TitleBar().Get(plat::ui::TitleBarColor::InactiveBackground), kLoadingBackground);

    // The left and top of 10 and 20 show that the offset is applied too, not just the size.
    for (const Rect bounds : {Rect{10, 20, 1024, 700}, Rect{10, 20, 640, 480}}) {
        const auto writes = page->LoadingImage()->Writes().size();
        window_->SetBounds(bounds);
        // One resize writes left, top, width and height once each, hence four more.
        EXPECT_EQ(page->LoadingImage()->Writes().size(), writes + 4);
        EXPECT_EQ(Placement(*page->LoadingImage()), bounds);
    }
}

// With no window given, the page has no resize to follow and never places its image, yet it still
// paints its background.
TEST_F(PagesTest, WithoutABoundsSourceNothingIsPlacedAndNothingIsRaised) {
    const auto page = LoadingPageZelvan::Create(nullptr);
    window_->SetBounds({0, 0, 300, 200});
    EXPECT_TRUE(page->LoadingImage()->Writes().empty());
    EXPECT_EQ(page->Root()->Background(), Solid(kLoadingBackground));
}

// Unlike InitPageLoading, this factory only returns the page: the content stays as it was and no
// such log line appears.
TEST_F(PagesTest, TheSecondFactoryLeavesTheWindowAlone) {
    const auto shown = std::make_shared<plat::ui::Grid>();
    window_->SetContent(shown);
    const auto page = LoadingPageHandler::CreateLoadingPage(window_);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window_->Content(), shown);
    EXPECT_FALSE(Logged("InitPageLoading()"));
}

// The page is told, and logs it, during the call, while the window's content changes only when the
// queue is drained. This holds from the UI thread as well as from another one.
TEST_F(PagesTest, ADismissalTellsThePageAtOnceAndSwitchesToTheHostPageOnTheMainThread) {
    struct Case {
        bool success;
        bool fromOtherThread;
        TitleBarPair pair;
        const char* line;
    };
    for (const Case c : {Case{true, false, kOnlinePair, "OnDismissed() externalPageNavSuccess=True"},
                         Case{false, false, kOfflinePair, "OnDismissed() externalPageNavSuccess=False"},
                         Case{true, true, kOnlinePair, "OnDismissed() externalPageNavSuccess=True"}}) {
        SCOPED_TRACE(c.line + std::string(c.fromOtherThread ? " from another thread" : ""));
        const auto loading = LoadingPageHandler::InitPageLoading(window_);
        // Runs the loading page's own title bar writes first, so the pair checked at the end comes
        // from the dismissal.
        DrainUi();
        const auto host = std::make_shared<plat::ui::Page>();
        const auto dismiss = [&] { LoadingPageHandler::DismissLoadingPage(loading, host, c.success); };
        if (c.fromOtherThread) {
            // Joined at once, so the locals the lambda captured by reference outlive the call.
            std::thread(dismiss).join();
        } else {
            dismiss();
        }
        EXPECT_TRUE(Logged("DismissLoadingPage()"));
        EXPECT_TRUE(Logged(c.line));
        // Still the loading page, even after a call from the test's own thread: the switch is
        // posted, not made directly.
        EXPECT_EQ(window_->Content(), loading);
        DrainUi();
        EXPECT_EQ(window_->Content(), host);
        EXPECT_EQ(TitleBar(), c.pair);
    }
}

TEST_F(PagesTest, WithoutAMainDispatcherTheSwitchIsDroppedAfterThePageWasTold) {
    const auto loading = LoadingPageHandler::InitPageLoading(window_);
    // Removed only after the page is shown, so just the dismissal meets a missing dispatcher.
    Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(nullptr);
    LoadingPageHandler::DismissLoadingPage(loading, std::make_shared<plat::ui::Page>(), true);
    EXPECT_TRUE(Logged("OnDismissed() externalPageNavSuccess=True"));
    EXPECT_TRUE(LoggedEnding("Ignoring action, dispatcher is null"));
    // Shows that the switch was dropped rather than queued for later.
    DrainUi();
    EXPECT_EQ(window_->Content(), loading);
}

TEST_F(PagesTest, ANullArgumentOfADismissalChangesNothing) {
    const auto loading = LoadingPageHandler::InitPageLoading(window_);
    // Flushes what showing the page posted, so the count below changes only if a dismissal adds
    // something.
    DrainUi();
    const auto writes = view_->TitleBar().Writes().size();
    EXPECT_THROW(LoadingPageHandler::DismissLoadingPage(nullptr, std::make_shared<plat::ui::Page>(), true),
                 plat::ArgumentNullException);
    EXPECT_THROW(LoadingPageHandler::DismissLoadingPage(loading, nullptr, true), plat::ArgumentNullException);
    // Would run anything a call had posted before it threw.
    DrainUi();
    EXPECT_EQ(window_->Content(), loading);
    EXPECT_EQ(view_->TitleBar().Writes().size(), writes);
}

// Both colours are read while a page is being made, so one malformed string makes creation throw,
// whichever of the two it is.
TEST_F(PagesTest, ABadLoadingColourFailsEveryPageThatPaintsWithIt) {
    const std::function<void()> makers[] = {
        [&] { (void)LoadingPageHandler::InitPageLoading(window_); },
        [] { (void)std::make_shared<GenericLoadingPage>(); },
    };
    for (const char* key : {"LoadingBackgroundColor", "LoadingForegroundColor"}) {
        SCOPED_TRACE(key);
        // Five digits, one short of the six in the valid strings.
        SetFixed(key, "#12345");
        for (const auto& make : makers) {
            EXPECT_THROW(make(), plat::FormatException);
        }
        // A valid colour again, so the next round fails because of its own key.
        SetFixed(key, "#000000");
    }
    // The exception comes before the window gets its content and before any title bar work is
    // posted.
    EXPECT_EQ(window_->Content(), nullptr);
    DrainUi();
    EXPECT_TRUE(view_->TitleBar().Writes().empty());
}

TEST_F(PagesTest, TheGenericPagePaintsItsTextAndIgnoresItsDismissal) {
    const auto page = std::make_shared<GenericLoadingPage>();
    EXPECT_EQ(page->LayoutUri(), "ms-appx:///Resources/GenericLoadingPage.xaml");
    EXPECT_EQ(page->Root()->Background(), Solid(kLoadingBackground));
    EXPECT_EQ(page->Text()->Foreground(), Solid(kLoadingForeground));
    // Keeps the full list of writes, so a repaint with the same colour would show up as well.
    const auto rootWrites = page->Root()->Writes();
    const auto textWrites = page->Text()->Writes();
    page->OnDismissed(true);
    page->OnDismissed(false);
    DrainUi();
    EXPECT_EQ(page->Root()->Writes(), rootWrites);
    EXPECT_EQ(page->Text()->Writes(), textWrites);
    EXPECT_TRUE(view_->TitleBar().Writes().empty());
}

// Neither a plain element nor empty content counts as a shown page, so the first two calls paint
// nothing.
TEST_F(PagesTest, TheSharePagePaintsTheWholeTitleBarAndTheShownPageOnlyWhileAPageIsShown) {
    const auto share = std::make_shared<FileContextSharePage>();
    ASSERT_NE(share->Image(), nullptr);
    window_->SetContent(std::make_shared<plat::ui::Grid>());
    share->OnNavigatedTo();
    window_->SetContent(nullptr);
    share->OnNavigatedTo();
    EXPECT_TRUE(view_->TitleBar().Writes().empty());
    EXPECT_EQ(share->Background(), plat::ui::Brush{});

    // The share page itself becomes the content, which is the condition for painting.
    window_->SetContent(share);
    share->OnNavigatedTo();
    // Goes through every title bar colour by its index, so none may be left out.
    for (std::size_t which = 0; which < plat::ui::kTitleBarColorCount; ++which) {
        EXPECT_EQ(view_->TitleBar().Get(static_cast<plat::ui::TitleBarColor>(which)), kLoadingBackground) << which;
    }
    EXPECT_EQ(share->Background(), Solid(kLoadingBackground));
}

// Replaces the fixture's colour strings with those of the real package, so a packaged colour that
// cannot be parsed fails here.
TEST_F(PagesTest, ThePackagedColoursPaintEveryPage) {
    plat::appmodel::ScopedPackageRoot package(LINKDECK_SESSION_PACKAGE);
    plat::appmodel::ScopedStringResources packaged(std::make_shared<plat::appmodel::PackagedStringResources>());
    int failures = 0;
    // Counts what the dispatcher reports through its exception event, so that the end of the test
    // can require none from posted work.
    plat::EventRegistration<const plat::UnhandledExceptionEventArgs&> failed(
        Brindlewave::Threading::MainThreadDispatcher::ExceptionOccurredEvent(),
        [&](const plat::UnhandledExceptionEventArgs&) { ++failures; });
    const auto loading = LoadingPageHandler::InitPageLoading(window_);
    const auto share = std::make_shared<FileContextSharePage>();
    LoadingPageHandler::DismissLoadingPage(loading, share, false);
    LoadingPageHandler::DismissLoadingPage(loading, share, true);
    DrainUi();
    // The drained switch has made the share page the window's content, so this call paints.
    share->OnNavigatedTo();
    (void)std::make_shared<GenericLoadingPage>();
    EXPECT_EQ(failures, 0);
    // The loading page and its two dismissals make 3 * 7 = 21 writes, and the share page adds one
    // for each title bar colour. The generic page adds none.
    EXPECT_EQ(view_->TitleBar().Writes().size(), 3 * 7 + plat::ui::kTitleBarColorCount);
}

}  // namespace
