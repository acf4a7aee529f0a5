/*
 * Checks how the drag-out handler turns input on an overlay element into events for the page's
 * script and into file drags. Each test raises pointer, drag or drop events on the overlay and
 * looks at the events reported, the overlay's state, the cursor and the focus calls of the
 * in-memory web view. A drag follows a fixed path: a candidate is set with UpdateDraggableElement,
 * DragStarting offers its file, and DropCompleted reports the outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerDragOutHandler.h"
#include "Support/DiskFiles.h"
#include "Support/TempFolder.h"
#include "plat/ManualLoop.h"
#include "plat/storage/StorageEnvironment.h"
#include "plat/webview/InMemoryWebView.h"

namespace LinkdeckPwa::WebObjects::Container {
namespace {

using plat::datatransfer::DataPackageOperation;
using plat::ui::CoreCursorType;
using plat::ui::CoreWindow;

// The page's tree: root > page (at 100, 40) > overlay (at 7.5, 3.9). The handler reports
// points in the page's root coordinates, i.e. relative to the overlay's grandparent.
class DragOutTest : public ::testing::Test {
protected:
    // The window object belongs to the thread and outlives a single test, so its cursor is reset
    // here and again in the destructor.
    DragOutTest() {
        CoreWindow::GetForCurrentThread().Reset();
        page_->SetParent(root_, {100, 40});
        overlay_->SetParent(page_, {7.5, 3.9});
        root_->SetParent(window_, {1000, 1000});  // the root's own place must not count
        handler_->SetDragOutElement(overlay_, webView_);
        Testing::WriteText(dataRoot_.Path() / "LocalState" / "a.jpg", "a");
    }
    ~DragOutTest() override { CoreWindow::GetForCurrentThread().Reset(); }

    // Reads both coordinates as 32-bit integers, the form in which the handler must deliver them,
    // and joins them as "x,y" for short comparisons.
    static std::string Text(const plat::ValueSet& cor) {
        return std::to_string(cor.At("x").AsInt32()) + "," + std::to_string(cor.At("y").AsInt32());
    }

    // The order of these members matters: the storage environment takes its path from the folder,
    // and the context scope takes its loop from loop_. Destruction runs the other way round, so
    // the folder goes last.
    Testing::TempFolder dataRoot_;
    plat::storage::ScopedStorageEnvironment storage_{dataRoot_.Path()};
    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<plat::ManualLoop> loop_ = plat::ManualLoop::Create();
    plat::SyncContextScope onUi_{loop_};
    std::shared_ptr<plat::webview::InMemoryWebView> webView_ =
        plat::webview::InMemoryWebView::Create();
    std::shared_ptr<plat::ui::StackPanel> window_ = std::make_shared<plat::ui::StackPanel>();
    std::shared_ptr<plat::ui::StackPanel> root_ = std::make_shared<plat::ui::StackPanel>();
    std::shared_ptr<plat::ui::StackPanel> page_ = std::make_shared<plat::ui::StackPanel>();
    std::shared_ptr<plat::ui::StackPanel> overlay_ = std::make_shared<plat::ui::StackPanel>();
    std::shared_ptr<ContainerDragOutHandler> handler_ = std::make_shared<ContainerDragOutHandler>();
};

// The page's script holds the handler: a strong hold on the page's web view would be a cycle
// that keeps the view, its script engine and every web object alive after the page.
TEST_F(DragOutTest, DoesNotKeepThePagesWebViewAlive) {
    // The constructor has already given the view to the handler. Once the test drops its own
    // pointer, a strong hold in the handler would keep the view from expiring.
    const std::weak_ptr<plat::webview::InMemoryWebView> watched = webView_;
    webView_.reset();
    EXPECT_TRUE(watched.expired());
}

TEST_F(DragOutTest, PointerInputReachesScriptInPageCoordinates) {
    EXPECT_TRUE(overlay_->CanDrag());
    std::vector<std::string> events;
    overlay_->RaisePointerMoved({1, 1});  // nobody listens: nothing computed, nothing raised
    (void)handler_->PointerMoved.Add(
        [&](const plat::ValueSet& cor) { events.push_back("move " + Text(cor)); });
    (void)handler_->ItemTapped.Add(
        [&](const plat::ValueSet& cor) { events.push_back("tap " + Text(cor)); });
    (void)handler_->ScrollChanged.Add(
        [&](std::int32_t delta) { events.push_back("wheel " + std::to_string(delta)); });
    (void)handler_->PointerExited.Add([&] { events.push_back("exit"); });

    handler_->ActivateDragOutElement(10, 20, 30, 40);
    EXPECT_EQ(CoreWindow::GetForCurrentThread().PointerCursor().Type, CoreCursorType::Hand);
    // The offsets are added first and the sum is cut to an integer: 0.9 + 7.5 + 100 = 108.4 gives
    // 108, and 0.2 + 3.9 + 40 = 44.1 gives 44. Cutting each part first would give 107 and 43.
    overlay_->RaisePointerMoved({0.9, 0.2});
    // 2.6 + 107.5 = 110.1 gives 110, and 2.0 + 43.9 = 45.9 gives 45, which shows that fractions
    // are cut off and not rounded.
    const auto tap = overlay_->RaiseTapped({2.6, 2.0});
    overlay_->RaisePointerWheelChanged({1, 1}, -120);
    EXPECT_TRUE(overlay_->IsHitTestVisible());  // a wheel turn keeps the overlay
    overlay_->RaisePointerExited({0, 0});
    // Four events in the order of the input. The move raised before the listeners were added is
    // not delivered late.
    EXPECT_EQ(events,
              (std::vector<std::string>{"move 108,44", "tap 110,45", "wheel -120", "exit"}));
    // The tap is reported to script but stays unhandled, so it can still travel on to other
    // elements.
    EXPECT_FALSE(tap->Handled());
    // Leaving the overlay takes it out of the way: it is hidden, no longer takes hits, and the
    // cursor returns to the arrow.
    EXPECT_FALSE(overlay_->IsHitTestVisible());
    EXPECT_EQ(overlay_->GetVisibility(), plat::ui::Visibility::Collapsed);
    EXPECT_EQ(CoreWindow::GetForCurrentThread().PointerCursor().Type, CoreCursorType::Arrow);
    EXPECT_EQ(webView_->FocusCalls(),
              (std::vector<plat::webview::FocusState>{plat::webview::FocusState::Pointer,
                                                      plat::webview::FocusState::Pointer}));
}

TEST_F(DragOutTest, ActivationPlacesTheOverlayAndNeedsOne) {
    // The right and bottom margins get values of their own to show that placing the overlay sets
    // left and top, here 10 and 20, and keeps 5 and 6.
    overlay_->SetMargin({0, 0, 5, 6});
    handler_->UpdateDraggableElement(10, 20, 30, 40, nullptr);
    EXPECT_EQ(overlay_->Margin(), (plat::ui::Thickness{10, 20, 5, 6}));
    EXPECT_EQ(overlay_->Width(), 30);
    EXPECT_EQ(overlay_->Height(), 40);
    // A negative width is refused while the overlay is still set, so this error is distinct from
    // the one for a cleared overlay below.
    EXPECT_THROW(handler_->ActivateDragOutElement(0, 0, -1, 5), plat::ArgumentException);
    // Clearing also takes back the overlay's ability to be dragged, which setting it had switched
    // on.
    handler_->ClearDragOutElement();
    EXPECT_FALSE(overlay_->CanDrag());
    // Caught by hand because the message text is compared too.
    try {
        handler_->ActivateDragOutElement(0, 0, 1, 1);
        ADD_FAILURE() << "activated without an overlay";
    } catch (const plat::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "_dragOutElement was not set");
    }
}

TEST_F(DragOutTest, ADragOffersTheCandidatesFileOnlyWhenValid) {
    const auto file = Testing::FileAt(dataRoot_.Path() / "LocalState" / "a.jpg");
    // The columns say whether there is a candidate, whether it is marked valid, and whether the
    // drag should carry its file. In the first row the valid flag has no effect, as there is no
    // candidate to mark.
    const struct {
        const char* name;
        bool candidate;
        bool valid;
        bool offered;
    } cases[] = {{"no candidate", false, true, false},
                 {"invalid", true, false, false},
                 {"valid", true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto candidate =
            c.candidate ? handler_->CreateStreamedStorageItemWrapper(file) : nullptr;
        int requested = 0;
        if (candidate) {
            candidate->SetIsValid(c.valid);
            (void)candidate->FileRequested.Add([&] { ++requested; });
        }
        int started = 0;
        const auto startedToken = handler_->DragStarting.Add([&] { ++started; });
        handler_->UpdateDraggableElement(0, 0, 10, 10, candidate);
        auto args = std::make_shared<plat::datatransfer::DragStartingEventArgs>();
        overlay_->RaiseDragStarting(args);
        // Script hears of the drag in all three cases, even when there is nothing to offer.
        EXPECT_EQ(started, 1);
        // An invalid candidate is still asked for its file once; being invalid keeps the file out
        // of the package but does not suppress the request.
        EXPECT_EQ(requested, c.candidate ? 1 : 0);
        // Stops the test unless there is exactly one deferral, because the next line indexes it.
        // The deferral must be completed in the cases without a file as well, since the drag waits
        // for it.
        ASSERT_EQ(args->Deferrals().size(), 1U);
        EXPECT_TRUE(args->Deferrals()[0]->IsCompleted());
        EXPECT_EQ(args->Data().RequestedOperation(), DataPackageOperation::Copy);
        EXPECT_EQ(args->Data().StorageItems().has_value(), c.offered);
        if (c.offered) {
            // The package carries the very file behind the candidate, and it is not marked
            // read-only.
            EXPECT_EQ(args->Data().StorageItems()->front(), file->StorageFile());
            EXPECT_FALSE(args->Data().StorageItemsReadOnly());
        }
        // The handler is shared by the three cases, while the listener refers to a counter local
        // to this pass. Left in place, it would be called in the next pass with that counter gone.
        handler_->DragStarting.Remove(startedToken);
    }
}

// The reported success depends on both the drop operation and the candidate: a None drop succeeds
// without a file and fails with one.
TEST_F(DragOutTest, TheDropReportsSuccessByWhatWasAtStake) {
    std::vector<std::optional<bool>> completed;
    (void)handler_->DropCompleted.Add(
        [&](std::optional<bool> success) { completed.push_back(success); });

    handler_->UpdateDraggableElement(0, 0, 10, 10, nullptr);
    overlay_->RaiseDragStarting(std::make_shared<plat::datatransfer::DragStartingEventArgs>());
    overlay_->RaiseDropCompleted(DataPackageOperation::None);  // no file was dragged

    const auto file = Testing::FileAt(dataRoot_.Path() / "LocalState" / "a.jpg");
    handler_->UpdateDraggableElement(0, 0, 10, 10,
                                     handler_->CreateStreamedStorageItemWrapper(file));
    overlay_->RaiseDragStarting(std::make_shared<plat::datatransfer::DragStartingEventArgs>());
    overlay_->RaiseDropCompleted(DataPackageOperation::None);  // the target refused it
    // A second drop report for the same candidate, now with Copy, counts as success without a new
    // drag start.
    overlay_->RaiseDropCompleted(DataPackageOperation::Copy);

    // This wrapper has no file behind it, so its data would have to be requested during the drop.
    // As that does not happen, even a Copy is reported as a failure.
    const auto streamed = handler_->CreateStreamedStorageItemWrapper(nullptr);
    handler_->UpdateDraggableElement(0, 0, 10, 10, streamed);
    overlay_->RaiseDragStarting(std::make_shared<plat::datatransfer::DragStartingEventArgs>());
    overlay_->RaiseDropCompleted(
        DataPackageOperation::Copy);  // copied, but nobody asked for the data

    // In order: None without a file is true, None with a file is false, Copy with a file is true,
    // and Copy of data nobody asked for is false.
    EXPECT_EQ(completed, (std::vector<std::optional<bool>>{true, false, true, false}));
    EXPECT_FALSE(overlay_->IsHitTestVisible());
    // Four drops were reported and the web view was given focus four times, whatever their
    // outcome.
    EXPECT_EQ(webView_->FocusCalls().size(), 4U);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Container
