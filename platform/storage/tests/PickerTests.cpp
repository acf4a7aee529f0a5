/*
 * Drives the open, folder and save pickers against an in-memory host whose answers the test sets
 * before each pick. A pick has to start on the UI thread, so the helper posts it to an event loop,
 * carries its task back to the test thread and waits there. The host also records the requests it
 * receives, and the tests read that list to see what reached it, or that nothing did.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "StorageTestSupport.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/storage/Pickers.h"

namespace plat::storage::testing {
namespace {

class PickerTest : public StorageTest {
protected:
    void SetUp() override {
        WriteText(Root() / "picked" / "a.txt", "a");
        WriteText(Root() / "picked" / "b.txt", "b");
        WriteText(Root() / "picked" / "album" / "c.txt", "c");
        Environment().SetPickerHost(host_);
    }

    // Starts `pick` on the UI thread and waits for what it gives.
    template <typename F>
    auto OnUi(F pick) {
        using PickTask = decltype(pick());
        // Carries a task as its result: the outer one completes when the pick has been started,
        // the inner one when it is answered.
        TaskCompletionSource<PickTask> started;
        ui_->Post([&] {
            try {
                started.SetResult(pick());
            } catch (...) {
                // Hands an exception thrown while starting the pick to the outer task, so it
                // surfaces from Get on the test thread, where EXPECT_THROW can see it.
                started.SetException(std::current_exception());
            }
        });
        // The posted lambda refers to locals of this call, so this wait must finish before the
        // function returns.
        auto task = started.GetTask().Get();
        EXPECT_TRUE(task.WaitFor(std::chrono::seconds(30)));
        return task.Get();
    }

    std::shared_ptr<InMemoryPickerHost> host_ = std::make_shared<InMemoryPickerHost>();
    // Declared after the host, so the loop is destroyed first.
    std::unique_ptr<EventLoop> ui_ = EventLoop::Start("ui");
};

TEST_F(PickerTest, AnswersAreGrantedAndCancelGivesNothing) {
    FileOpenPicker open;
    open.ViewMode = PickerViewMode::Thumbnail;
    open.FileTypeFilter = {".txt", "*"};
    open.SuggestedStartLocation = PickerLocationId::PicturesLibrary;
    host_->AnswerCancelled();
    EXPECT_EQ(OnUi([&] { return open.PickSingleFileAsync(); }), nullptr);
    host_->Answer({(Root() / "picked" / "a.txt").string()});
    const auto single = OnUi([&] { return open.PickSingleFileAsync(); });
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->Name(), "a.txt");
    host_->Answer({(Root() / "picked" / "a.txt").string(), (Root() / "picked" / "b.txt").string()});
    EXPECT_EQ(OnUi([&] { return open.PickMultipleFilesAsync(); }).size(), 2U);

    FolderPicker folder;
    folder.FileTypeFilter = {"*"};
    host_->Answer({(Root() / "picked" / "album").string()});
    EXPECT_EQ(OnUi([&] { return folder.PickSingleFolderAsync(); })->Name(), "album");
    // A folder's grant covers what lies below it.
    EXPECT_EQ(StorageFile::GetFileFromPathAsync((Root() / "picked" / "album" / "c.txt").string()).Get()->Name(),
              "c.txt");

    FileSavePicker save;
    save.FileTypeChoices = {{"Text", {".txt"}}};
    save.SuggestedFileName = "new";
    host_->Answer({(Root() / "picked" / "new.txt").string()});
    EXPECT_EQ(OnUi([&] { return save.PickSaveFileAsync(); })->Name(), "new.txt");
    EXPECT_EQ(ReadText(Root() / "picked" / "new.txt"), "");

    const auto requests = host_->Requests();
    // The cancelled pick counts as a request too: index 0 is that one, 1 the single file, 2 the
    // two files, 3 the folder and 4 the save.
    ASSERT_EQ(requests.size(), 5U);
    EXPECT_EQ(requests[0].viewMode, PickerViewMode::Thumbnail);
    EXPECT_EQ(requests[0].fileTypeFilter, (std::vector<std::string>{".txt", "*"}));
    EXPECT_EQ(requests[0].suggestedStartLocation, PickerLocationId::PicturesLibrary);
    EXPECT_EQ(requests[2].kind, PickerRequest::Kind::MultipleFiles);
    EXPECT_EQ(requests[4].suggestedFileName, "new");
    EXPECT_EQ(requests[4].fileTypeChoices.front().second, std::vector<std::string>{".txt"});
}

TEST_F(PickerTest, BadFiltersAndWorkerThreadsShowNothing) {
    // An entry must be a dot and a plain extension, or "*" alone; "*.txt" mixes the two and is
    // refused.
    for (const char* entry : {"txt", ".", ".t/x", "*.txt", ".a b", ""}) {
        FileOpenPicker open;
        open.FileTypeFilter = {entry};
        EXPECT_THROW((void)OnUi([&] { return open.PickSingleFileAsync(); }), ArgumentException) << entry;
    }
    FileSavePicker save;
    // "*" is accepted in the open and folder filters above but refused as a save choice.
    save.FileTypeChoices = {{"All", {"*"}}};
    EXPECT_THROW((void)OnUi([&] { return save.PickSaveFileAsync(); }), ArgumentException);
    try {
        (void)FolderPicker().PickSingleFolderAsync().Get();
        ADD_FAILURE() << "a worker thread showed a picker";
    } catch (const PlatformException& e) {
        // Compared unsigned because the constant does not fit a signed 32-bit value.
        EXPECT_EQ(static_cast<std::uint32_t>(e.HResult()), 0x8001010EU);
    }
    // The filter and thread checks run before the host is asked, so none of the refused picks left
    // a request.
    EXPECT_TRUE(host_->Requests().empty());
    // Without a host of the test's, every pick is cancelled.
    Environment().SetPickerHost(nullptr);
    EXPECT_EQ(OnUi([] { return FolderPicker().PickSingleFolderAsync(); }), nullptr);
}

}  // namespace
}  // namespace plat::storage::testing
