// The save pickers of the disk utilities and the page's file and folder picker.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/DiskUtils.h"
#include "LinkdeckPwa/WebObjects/Disk/ContainerFilePicker.h"
#include "Support/DiskFiles.h"
#include "Support/Loops.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/storage/Pickers.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa {
namespace {

namespace fs = std::filesystem;
using plat::storage::InMemoryPickerHost;
using Testing::Await;
using Testing::ReadText;
using Testing::WriteText;

class PickerObjectsTest : public ::testing::Test {
protected:
    // The two sources share the name a.txt but differ in content, which is what forces a rename
    // when both go to one folder. The host is installed before the objects are made, and both
    // objects are made on the loop's thread.
    PickerObjectsTest() : scope_(temp_.Path() / "data") {
        WriteText(Local() / "a.txt", "first");
        WriteText(Local() / "sub" / "a.txt", "second");
        WriteText(Chosen() / "old.txt", "old content");
        scope_.Environment().SetPickerHost(host_);
        disk_ = Testing::RunOn(*ui_, [] { return std::make_shared<DiskUtils>(); });
        picker_ = Testing::RunOn(*ui_, [] { return std::make_shared<WebObjects::Disk::ContainerFilePicker>(); });
    }

    [[nodiscard]] fs::path Local() const { return temp_.Path() / "data" / "LocalState"; }
    [[nodiscard]] fs::path Chosen() const { return temp_.Path() / "chosen"; }
    template <typename F>
    auto OnUi(F call) {
        return Await(Testing::RunOn(*ui_, call));
    }
    // Matches a part of a line, so "picked=1" would also be found in "picked=10".
    [[nodiscard]] bool Logged(const std::string& text) const {
        const auto texts = log_->Texts();
        return std::any_of(texts.begin(), texts.end(), [&](const auto& line) { return line.find(text) != std::string::npos; });
    }

    // Declared first and so destroyed last, the recorder is in place for as long as the objects
    // under test exist.
    Brindlewave::Testing::ScopedRecordingLogger log_;
    plat::appmodel::testing::TempFolder temp_;
    plat::storage::ScopedStorageEnvironment scope_;
    std::shared_ptr<InMemoryPickerHost> host_ = std::make_shared<InMemoryPickerHost>();
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<DiskUtils> disk_;
    std::shared_ptr<WebObjects::Disk::ContainerFilePicker> picker_;
};

TEST_F(PickerObjectsTest, SavePickers) {
    const auto source = (Local() / "a.txt").string();
    // The test queues the host's answer before each call that needs one. A cancelled picker gives
    // false, not an exception, and leaves the existing file as it was.
    host_->AnswerCancelled();
    EXPECT_FALSE(OnUi([&] { return disk_->SaveToUserSelectedFolder(source, "a", "Text", {".txt"}); }));
    EXPECT_EQ(ReadText(Chosen() / "old.txt"), "old content");

    // Choosing a file that already exists replaces its whole content: "old content" becomes
    // "first".
    host_->Answer({(Chosen() / "old.txt").string()});
    EXPECT_TRUE(OnUi([&] { return disk_->SaveToUserSelectedFolder(source, "a", "Text", {".txt"}); }));
    EXPECT_EQ(ReadText(Chosen() / "old.txt"), "first");
    const auto request = host_->Requests().back();
    EXPECT_EQ(request.suggestedFileName, "a");
    EXPECT_EQ(request.fileTypeChoices.front().first, "Text");

    // Both files are called a.txt. The second is saved as "a (2).txt" instead of overwriting the
    // first.
    const std::vector files{Testing::FileAt(Local() / "a.txt"), Testing::FileAt(Local() / "sub" / "a.txt")};
    host_->Answer({Chosen().string()});
    EXPECT_TRUE(OnUi([&] { return disk_->SaveMultipleFilesToUserSelectedFolder(files); }));
    EXPECT_EQ(ReadText(Chosen() / "a.txt"), "first");
    EXPECT_EQ(ReadText(Chosen() / "a (2).txt"), "second");
    host_->Answer({Chosen().string()});
    // An empty list with a chosen folder counts as success; false is what a cancelled picker
    // gives.
    EXPECT_TRUE(OnUi([&] { return disk_->SaveMultipleFilesToUserSelectedFolder({}); }));
    host_->AnswerCancelled();
    EXPECT_FALSE(OnUi([&] { return disk_->SaveMultipleFilesToUserSelectedFolder(files); }));

    fs::create_directories(Chosen() / "second");
    // The failure is tied to the sub folder, so the copy of the first a.txt succeeds and only the
    // second one fails.
    scope_.Environment().FailNext(plat::storage::StorageOperation::Copy, static_cast<std::int32_t>(0x80070005),
                                  Local() / "sub");
    host_->Answer({(Chosen() / "second").string()});
    EXPECT_THROW((void)OnUi([&] { return disk_->SaveMultipleFilesToUserSelectedFolder(files); }), plat::Exception);
    // Nothing is rolled back: the file copied before the error stays in the chosen folder.
    EXPECT_EQ(ReadText(Chosen() / "second" / "a.txt"), "first");
    EXPECT_FALSE(fs::exists(Chosen() / "second" / "a (2).txt"));

    host_->AnswerCancelled();
    // A cancelled picker gives null here. Otherwise the file already exists, empty, when the call
    // returns, ready to be filled later.
    EXPECT_EQ(OnUi([&] { return disk_->SaveUnreadyFileToUserSelectedFolder("n", "Text", {".txt"}); }), nullptr);
    host_->Answer({(Chosen() / "later.txt").string()});
    const auto later = OnUi([&] { return disk_->SaveUnreadyFileToUserSelectedFolder("n", "Text", {".txt"}); });
    EXPECT_EQ(later->Name(), "later.txt");
    EXPECT_EQ(ReadText(Chosen() / "later.txt"), "");
}

TEST_F(PickerObjectsTest, ThePagesPickerKeepsItsSettingsAndItsEmptyResults) {
    host_->AnswerCancelled();
    // Cancelling has two shapes. With multiple selection the result is empty, while with single
    // selection below it is one wrapper around a null file. The logged count follows the list, so
    // the second cancel is logged as 1.
    EXPECT_TRUE(OnUi([&] { return picker_->PickFiles(6, true, {".jpg", ".png"}); }).empty());
    EXPECT_TRUE(Logged("Number of files picked=0"));
    host_->AnswerCancelled();
    const auto none = OnUi([&] { return picker_->PickFiles(0, false, {"*"}); });
    ASSERT_EQ(none.size(), 1U);
    EXPECT_EQ(none[0]->StorageFile(), nullptr);
    EXPECT_TRUE(Logged("Number of files picked=1"));
    host_->Answer({(Local() / "a.txt").string()});
    const auto picked = OnUi([&] { return picker_->PickFiles(3, false, {".txt"}); });
    ASSERT_EQ(picked.size(), 1U);
    // The picked path opens again by path.
    EXPECT_EQ(OnUi([&] { return disk_->GetStorageFile(picked[0]->Path()); })->Name(), "a.txt");

    host_->AnswerCancelled();
    EXPECT_EQ(OnUi([&] { return picker_->PickFolder(); }), nullptr);
    host_->Answer({Chosen().string()});
    EXPECT_EQ(OnUi([&] { return picker_->PickFolder(); })->Name(), "chosen");

    // Both calls are refused before the picker is shown: 10 as a start location, and "jpg" for
    // lacking its dot. No answer is queued for them, and neither adds a request to the list
    // checked below.
    EXPECT_THROW((void)OnUi([&] { return picker_->PickFiles(10, true, {"*"}); }), plat::ArgumentException);
    EXPECT_THROW((void)OnUi([&] { return picker_->PickFiles(0, true, {"jpg"}); }), plat::ArgumentException);

    const auto requests = host_->Requests();
    // Three PickFiles calls and two PickFolder calls reached the host, in that order, so
    // requests[3] is the first folder request.
    ASSERT_EQ(requests.size(), 5U);
    EXPECT_EQ(requests[0].viewMode, plat::storage::PickerViewMode::Thumbnail);
    // The 6 passed to the first PickFiles call arrives as this location.
    EXPECT_EQ(requests[0].suggestedStartLocation, plat::storage::PickerLocationId::PicturesLibrary);
    EXPECT_EQ(requests[0].fileTypeFilter, (std::vector<std::string>{".jpg", ".png"}));
    EXPECT_EQ(requests[3].fileTypeFilter, std::vector<std::string>{"*"});
}

}  // namespace
}  // namespace LinkdeckPwa
