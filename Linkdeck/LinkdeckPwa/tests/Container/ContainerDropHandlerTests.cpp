/*
 * Plays drags against a ContainerDropHandler by raising drag-over, drop and drag-leave on a stack
 * panel, then compares the handler's callbacks, logged as strings, with the expected sequence.
 * Validation and timer work is posted to a loop that a test drains with Run, so a test can act
 * between the moment something is queued and the moment it takes effect. A drag starts with
 * ActivateDragDropElement followed by a drain, and ends in a list of files or in an empty list,
 * which stands for a cancelled or refused drag.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerDropHandler.h"
#include "Support/DiskFiles.h"
#include "Support/TempFolder.h"
#include "plat/Clock.h"
#include "plat/ManualLoop.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa::WebObjects::Container {
namespace {

using namespace std::chrono_literals;
using plat::datatransfer::DataPackage;
using plat::datatransfer::DataPackageOperation;
using plat::datatransfer::DragEventArgs;
using plat::datatransfer::StorageItemList;

constexpr std::int32_t kOtherFailure = static_cast<std::int32_t>(0x80004005);

// The UI thread is the test's own, drained by hand; time moves only when the test says.
class DropHandlerTest : public ::testing::Test {
protected:
    // The panel is hidden and closed to hit testing before the handler gets it, so a test that
    // later finds it visible knows the handler did that. The callbacks are attached before any
    // drag begins, and the handler is created while onUi_ already has the manual loop installed as
    // this thread's context.
    DropHandlerTest() {
        Testing::WriteText(desktop_.Path() / "a.txt", "alpha");
        Testing::WriteText(desktop_.Path() / "b.txt", "bravo");
        std::filesystem::create_directories(desktop_.Path() / "photos");
        handler_ = ContainerDropHandler::Create(clock_);
        panel_->SetIsHitTestVisible(false);
        panel_->SetVisibility(plat::ui::Visibility::Collapsed);
        handler_->SetDropElement(panel_);
        (void)handler_->DragOver.Add([this] { events_.push_back("DragOver"); });
        (void)handler_->DragLeave.Add([this] { events_.push_back("DragLeave"); });
        (void)handler_->FilesDropped.Add([this] { events_.push_back("FilesDropped"); });
        (void)handler_->ItemsValidated.Add(
            [this](bool valid) { events_.push_back(std::string("ItemsValidated(") + (valid ? "true)" : "false)")); });
        (void)handler_->DragHandlded.Add([this](const StorageItemWrapperList& files) {
            // The names are joined with commas, so two files read DragHandlded[a.txt,b.txt] and an
            // empty list reads DragHandlded[]. Cancellations can thus be counted by plain string
            // comparison.
            std::string names;
            for (const auto& file : files) names += (names.empty() ? "" : ",") + file->Name();
            events_.push_back("DragHandlded[" + names + "]");
            // Only the latest list is kept, so an empty list sent by the timer replaces the files
            // of an earlier drop.
            dropped_ = files;
        });
    }

    // Items as another app offers them: reached without any grant to this app.
    std::shared_ptr<plat::storage::IStorageItem> Item(const std::string& name) {
        // Opened on the test's behalf, not through the path lookup that the app itself would use.
        // The name is printed if the item cannot be found.
        const auto desktop = plat::storage::StorageFolder::OpenTrusted(desktop_.Path());
        const auto item = Testing::Await(desktop->TryGetItemAsync(name));
        EXPECT_TRUE(item) << name;
        return item;
    }

    // Each call makes fresh event arguments over the same package. A test that checks the accepted
    // operation must therefore hold on to the very object it raised, as the answer is written
    // there.
    std::shared_ptr<DragEventArgs> Drag(const std::shared_ptr<DataPackage>& package) {
        return std::make_shared<DragEventArgs>(package->GetView(),
                                               std::make_shared<plat::datatransfer::DragUIOverride>());
    }

    void Run() { (void)loop_->RunUntilIdle(); }
    // Moves the clock first and drains second, so a timer that falls due in this step has also run
    // its handler on return. Call clock_->Advance directly to leave the elapse waiting in the
    // queue.
    void Advance(plat::Duration step) {
        clock_->Advance(step);
        Run();
    }

    // Order matters from here on: storage_ is built from dataRoot_'s path and onUi_ from loop_,
    // and members are initialised in the order they are declared.
    Testing::TempFolder dataRoot_;
    Testing::TempFolder desktop_;
    plat::storage::ScopedStorageEnvironment storage_{dataRoot_.Path()};
    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<plat::ManualLoop> loop_ = plat::ManualLoop::Create();
    plat::SyncContextScope onUi_{loop_};
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    std::shared_ptr<plat::ui::StackPanel> panel_ = std::make_shared<plat::ui::StackPanel>();
    std::shared_ptr<ContainerDropHandler> handler_;
    std::vector<std::string> events_;
    StorageItemWrapperList dropped_;
};

TEST_F(DropHandlerTest, TwoFilesAreDroppedInOrderAndTheTimerEndsTheDragASecondLater) {
    auto package = std::make_shared<DataPackage>();
    package->SetStorageItems({Item("a.txt"), Item("b.txt")});
    package->SetRequestedOperation(DataPackageOperation::Copy);
    const auto over = Drag(package);

    handler_->ActivateDragDropElement();
    Run();
    // Activation shows the overlay but counts as no validation yet; the flag turns true only with
    // the first drag-over.
    EXPECT_TRUE(panel_->IsHitTestVisible());
    EXPECT_EQ(panel_->GetVisibility(), plat::ui::Visibility::Visible);
    EXPECT_FALSE(handler_->ValidationHandled());
    panel_->RaiseDragOver(over);
    EXPECT_TRUE(handler_->ValidationHandled());  // at once, before the validation ran
    EXPECT_EQ(over->AcceptedOperation(), DataPackageOperation::Copy);
    EXPECT_FALSE(over->DragUIOverride()->IsCaptionVisible);
    EXPECT_FALSE(over->DragUIOverride()->IsGlyphVisible);
    Run();
    Advance(600ms);
    panel_->RaiseDragOver(Drag(package));  // restarts the timer, no second validation
    Run();
    Advance(600ms);  // 1.2 s after the first drag-over, 0.6 s after the last
    panel_->RaiseDrop(Drag(package));
    Run();
    EXPECT_FALSE(panel_->IsHitTestVisible());
    EXPECT_EQ(panel_->GetVisibility(), plat::ui::Visibility::Collapsed);
    // Two drag-overs but a single ItemsValidated: the second one finds this drag's validation
    // already handled.
    const std::vector<std::string> beforeTimer{"DragOver", "ItemsValidated(true)", "DragOver", "FilesDropped",
                                               "DragHandlded[a.txt,b.txt]"};
    EXPECT_EQ(events_, beforeTimer);
    // The last drag-over came at 0.6 s, so the timer is due at 1.6 s. The clock stands at 1.2 s
    // after the drop; 399 ms more gives 1.599 s and nothing happens, and the final millisecond
    // fires it. The drop does not stop the timer, hence the extra empty list.
    Advance(399ms);
    EXPECT_EQ(events_.size(), beforeTimer.size());
    Advance(1ms);
    EXPECT_EQ(events_.back(), "DragHandlded[]");
    EXPECT_EQ(events_.size(), beforeTimer.size() + 1);

    // What was dropped is now the app's to open by path.
    ASSERT_EQ(dropped_.size(), 0U);  // the timer's empty list came last
    // This lookup goes by path, which needs access to the desktop folder that the test never
    // granted itself. It works because the drop did so; the 5 bytes are "bravo".
    const auto reopened =
        Testing::Await(plat::storage::StorageFile::GetFileFromPathAsync((desktop_.Path() / "b.txt").string()));
    EXPECT_EQ(Testing::Await(reopened->ReadAllBytesAsync()).size(), 5U);
}

class DropHandlerRefusalTest : public DropHandlerTest {
protected:
    // Runs one whole drag that must be refused: activate, drag over, validate, drop. The fill
    // callback runs after the requested operation is set and decides what the package offers or
    // how reading it fails. Refusal always shows as ItemsValidated(false) and one empty list, with
    // no FilesDropped, while the accepted operation differs by case and is passed in.
    void Check(const char* name, const std::function<void(DataPackage&)>& fill, DataPackageOperation requested,
               DataPackageOperation expectedAccepted) {
        SCOPED_TRACE(name);
        // One test calls this several times on the same handler, so the events of the round before
        // must go first.
        events_.clear();
        auto package = std::make_shared<DataPackage>();
        package->SetRequestedOperation(requested);
        fill(*package);
        const auto over = Drag(package);
        handler_->ActivateDragDropElement();
        Run();
        panel_->RaiseDragOver(over);
        Run();
        // Read after the drain, because validation can still turn the operation back to None once
        // the drag-over itself has returned. A package with text alone ends with Link here
        // although it requested None.
        EXPECT_EQ(over->AcceptedOperation(), expectedAccepted);
        panel_->RaiseDrop(Drag(package));
        Run();
        const std::vector<std::string> expected{"DragOver", "ItemsValidated(false)", "DragHandlded[]"};
        EXPECT_EQ(events_, expected);
        EXPECT_FALSE(panel_->IsHitTestVisible());
        // Letting the timer run out here keeps it from firing inside the next round. Its event
        // comes after the comparison above and is cleared when that round starts.
        Advance(1s);  // the timer's own cancellation
    }
};

TEST_F(DropHandlerRefusalTest, WhatIsNotAPlainFileIsRefused) {
    auto pathless = std::make_shared<plat::storage::StorageFile>(nullptr, "virtual.txt", "");
    Check("a folder", [&](DataPackage& p) { p.SetStorageItems({Item("a.txt"), Item("photos")}); },
          DataPackageOperation::Copy, DataPackageOperation::None);
    Check("a file without a path", [&](DataPackage& p) { p.SetStorageItems({pathless}); },
          DataPackageOperation::Copy, DataPackageOperation::None);
    Check("text only keeps the operation", [](DataPackage& p) { p.SetText("hello"); }, DataPackageOperation::None,
          DataPackageOperation::Link);
    Check("the invalid-format failure", [](DataPackage& p) {
        p.FailStorageItemsWith(ContainerDropHandler::INVALID_FORMATETC_STRUCTURE);
    }, DataPackageOperation::Move, DataPackageOperation::None);
    Check("another read failure", [](DataPackage& p) { p.FailStorageItemsWith(kOtherFailure); },
          DataPackageOperation::Move, DataPackageOperation::None);
    // Five rounds were refused, yet the log holds exactly two of these lines, so a refusal alone
    // does not write one.
    const auto texts = log_->Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("Failed to validate items: ") != std::string::npos; }),
              2);
}

TEST_F(DropHandlerTest, ItemsChangedBeforeTheDropLoseTheirFolders) {
    // The package that is validated and the one that is dropped differ on purpose. The drop must
    // read its own items again and filter them: a.txt from the validated package does not appear,
    // the folder is left out, and b.txt remains.
    auto validated = std::make_shared<DataPackage>();
    validated->SetStorageItems({Item("a.txt")});
    auto dropped = std::make_shared<DataPackage>();
    dropped->SetStorageItems({Item("photos"), Item("b.txt")});
    handler_->ActivateDragDropElement();
    Run();
    panel_->RaiseDragOver(Drag(validated));
    Run();
    panel_->RaiseDrop(Drag(dropped));
    Run();
    EXPECT_EQ(events_.back(), "DragHandlded[b.txt]");
}

TEST_F(DropHandlerTest, ADropBeforeThisDragsValidationIsRefusedEvenAfterAValidDrag) {
    auto good = std::make_shared<DataPackage>();
    good->SetStorageItems({Item("a.txt")});
    handler_->ActivateDragDropElement();
    Run();
    panel_->RaiseDragOver(Drag(good));
    Run();  // validated: this drag could drop
    // Deactivating and activating again begins a new drag, and the positive result of the first
    // must not carry over into it.
    handler_->DeactivateDragDropElement();
    handler_->ActivateDragDropElement();
    Run();
    events_.clear();
    panel_->RaiseDragOver(Drag(good));  // validation posted, not yet run
    // There is no drain between drag-over and drop, so the drop arrives while the validation is
    // still queued. The handler has to answer with what it knows at that moment, which is that
    // nothing has been validated.
    panel_->RaiseDrop(Drag(good));
    Run();
    EXPECT_EQ(events_.front(), "DragOver");
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "FilesDropped"), 0);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "DragHandlded[]"), 1);
    EXPECT_FALSE(panel_->IsHitTestVisible());
    const auto texts = log_->Texts();
    // The complete log text is compared here, so rewording that message in the handler breaks this
    // test.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "HandleDroppedFiles() _canDrop=false. Cancelling drag"),
              texts.end());
}

TEST_F(DropHandlerTest, NoResultReachesScriptOnceTheOverlayWasDeactivated) {
    auto good = std::make_shared<DataPackage>();
    good->SetStorageItems({Item("a.txt")});
    handler_->ActivateDragDropElement();
    Run();
    panel_->RaiseDragOver(Drag(good));
    handler_->DeactivateDragDropElement();  // runs before the posted validation
    Run();
    // The drag-over was reported before the deactivation. The queued validation does run
    // afterwards, but its result must not be raised.
    EXPECT_EQ(events_, std::vector<std::string>{"DragOver"});
    // Deactivation holds back the validation result only; a drag-leave from the panel is still
    // passed on.
    panel_->RaiseDragLeave(Drag(good));
    Run();
    EXPECT_EQ(events_.back(), "DragLeave");
}

TEST_F(DropHandlerTest, WithEventsOffTheOverlayAndValidationStillRun) {
    handler_->SetIsInvocable(false);
    auto folder = std::make_shared<DataPackage>();
    // With events off no callback can tell that validation ran. A folder makes it visible, since
    // the requested Copy has to come back as None.
    folder->SetStorageItems({Item("photos")});
    folder->SetRequestedOperation(DataPackageOperation::Copy);
    const auto over = Drag(folder);
    handler_->ActivateDragDropElement();
    Run();
    EXPECT_TRUE(panel_->IsHitTestVisible());
    panel_->RaiseDragOver(over);
    Run();
    EXPECT_EQ(over->AcceptedOperation(), DataPackageOperation::None);
    // The timer still hides the overlay by itself, without a drop and without raising anything.
    Advance(1s);
    EXPECT_FALSE(panel_->IsHitTestVisible());
    EXPECT_TRUE(events_.empty());
}

TEST_F(DropHandlerTest, AReplacedTimerWhoseElapseWasAlreadyQueuedDoesNothing) {
    auto good = std::make_shared<DataPackage>();
    good->SetStorageItems({Item("a.txt")});
    handler_->ActivateDragDropElement();
    Run();
    panel_->RaiseDragOver(Drag(good));
    Run();
    clock_->Advance(1s);  // the elapse is posted, not yet run
    // The old elapse is already in the queue and can no longer be stopped by cancelling its timer.
    // It must notice that it was replaced, or the drag would end while the pointer is still
    // moving. The new timer starts at 1 s and ends the drag once, at 2 s.
    panel_->RaiseDragOver(Drag(good));  // a new timer replaces the one that fired
    Run();
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "DragHandlded[]"), 0);
    Advance(1s);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "DragHandlded[]"), 1);
}

TEST_F(DropHandlerTest, PlacesTheOverlayAndShowsItsBorder) {
    // Placing the overlay overwrites only the first two margin values: {1, 2, 30, 40} becomes {10,
    // 20, 30, 40}. The other two arguments become width and height.
    panel_->SetMargin({1, 2, 30, 40});
    handler_->ActivateDropElementWithProps(10, 20, 300, 200);
    handler_->DebugShowDroppingPanelBorder(true);
    Run();
    EXPECT_EQ(panel_->Margin(), (plat::ui::Thickness{10, 20, 30, 40}));
    EXPECT_EQ(panel_->Width(), 300);
    EXPECT_EQ(panel_->Height(), 200);
    EXPECT_TRUE(panel_->IsHitTestVisible());
    EXPECT_EQ(panel_->BorderBrush(), (plat::ui::Color{255, 255, 0, 0}));
    EXPECT_EQ(panel_->BorderThickness(), (plat::ui::Thickness{5, 5, 5, 5}));
    handler_->DebugShowDroppingPanelBorder(false);
    // Drained before the panel is detached, so that work posted by the border call runs while the
    // handler still has its panel.
    Run();
    handler_->ClearDropElement();
    EXPECT_FALSE(panel_->BorderBrush().has_value());
    EXPECT_FALSE(panel_->DragOver.HasHandlers());
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Container
