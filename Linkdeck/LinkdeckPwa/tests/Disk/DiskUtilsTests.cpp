// Thumbnails through the disk utilities, with their two-stage fallback, and media sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/DiskUtils.h"
#include "Support/Loops.h"
#include "plat/Exception.h"
#include "plat/appmodel/Launcher.h"
#include "plat/imaging/ImageCodec.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa {
namespace {

namespace fs = std::filesystem;
using plat::storage::ThumbnailMode;
using plat::storage::ThumbnailOutcome;
using WebObjects::Disk::StorageItemWrapper;

// Both texts are searched for as parts of log lines. They mark which stage of the thumbnail
// fallback gave no picture, so a change of wording in the code under test has to be repeated here.
constexpr const char* kPicturesViewWarning = "Failed to create thumb in PicturesView mode. Using fallback mode";
constexpr const char* kSingleItemWarning = "Failed to create thumb in SingleItem mode. Returning null";
// The same code surfaces as UnauthorizedAccessException from a thumbnail request and as
// PlatformException from a launch.
constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005);

// Places a real photo and a text file in the local folder and creates DiskUtils on an event loop.
// Thumbnails come either from the storage environment's own handling of these files or from
// outcomes scripted for each mode, and the recorded log shows which stages ran.
class DiskUtilsTest : public ::testing::Test {
protected:
    DiskUtilsTest() : scope_(temp_.Path() / "data") {
        (void)plat::storage::ApplicationDataFolders::LocalFolder();
        // Copying a file does not create its parent folder, so LocalState has to exist before this
        // point.
        fs::copy_file(fs::path(LINKDECKPWA_IMAGING_DATA) / "photo.jpg", Local() / "photo.jpg");
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before a test opens the file.
        std::ofstream(Local() / "note.txt") << "text";
        disk_ = Testing::RunOn(*ui_, [] { return std::make_shared<DiskUtils>(); });
    }

    [[nodiscard]] fs::path Local() const { return temp_.Path() / "data" / "LocalState"; }
    // Looks the file up and blocks until it is found, so it must run while the file still exists.
    // A test about a deleted file wraps it first and removes it afterwards.
    [[nodiscard]] static std::shared_ptr<StorageItemWrapper> Wrap(const std::string& name) {
        return StorageItemWrapper::CreateStorageItemWrapper(
            plat::storage::ApplicationDataFolders::LocalFolder()->GetFileAsync(name).Get());
    }
    // Searches everything logged since the fixture was built. A test that runs several cases needs
    // its own starting point, as the fallback table has.
    [[nodiscard]] bool Logged(const std::string& text) const {
        const auto texts = log_->Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    // Started on the UI thread, as the page calls it.
    plat::Task<DiskUtils::ReadResult> Thumbnail(const std::string& name, std::optional<std::uint32_t> edge) {
        // Done before the hop to the loop, so the blocking lookup does not hold up the UI thread.
        auto file = Wrap(name);
        return Testing::RunOn(*ui_, [&] {
            // Without an edge the call that takes no length is used, which lets one helper cover
            // the default size too.
            return edge ? disk_->GetStorageFileThumbnailWithLength(file, *edge)
                        : disk_->GetStorageFileThumbnailWrapper(file);
        });
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    // Declared before scope_ because the scope is built from its path, and destroyed after it.
    plat::appmodel::testing::TempFolder temp_;
    plat::storage::ScopedStorageEnvironment scope_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<DiskUtils> disk_;
};

TEST_F(DiskUtilsTest, LaunchesGiveTheLaunchersAnswer) {
    auto launcher = std::make_shared<plat::appmodel::InMemoryLauncher>();
    plat::appmodel::ScopedLauncher scoped(launcher);
    auto note = Wrap("note.txt");
    auto folder = std::make_shared<WebObjects::Disk::StorageFolderWrapper>(
        plat::storage::ApplicationDataFolders::LocalFolder());
    EXPECT_TRUE(Testing::RunOn(*ui_, [&] { return disk_->LaunchFile(note); }).Get());
    EXPECT_TRUE(Testing::RunOn(*ui_, [&] { return disk_->LaunchFileWithOptions(note); }).Get());
    // From here on the launcher refuses, and the next two calls must hand that false on unchanged.
    launcher->SetAnswer(false);
    EXPECT_FALSE(Testing::RunOn(*ui_, [&] { return disk_->OpenContainingFolder(note); }).Get());
    EXPECT_FALSE(Testing::RunOn(*ui_, [&] { return disk_->LaunchFolder(folder); }).Get());
    // Affects a single launch. It shows that a launcher error is thrown, while a refusal is just a
    // false result.
    launcher->FailNext(kAccessDenied);
    EXPECT_THROW((void)Testing::RunOn(*ui_, [&] { return disk_->LaunchFile(note); }).Get(), plat::PlatformException);

    const auto items = launcher->LaunchedItems();
    // The refused launches and the failed one are recorded too, so five calls give five items. It
    // is an assertion because the lines below index into the list.
    ASSERT_EQ(items.size(), 5U);
    EXPECT_EQ(fs::path(items[0].path), Local() / "note.txt");
    // The two ways to launch a file differ in this option: the plain one opens the file directly,
    // the other offers the choice of an application.
    EXPECT_FALSE(items[0].fileOptions.DisplayApplicationPicker);
    EXPECT_TRUE(items[1].fileOptions.DisplayApplicationPicker);
    // Opening the containing folder launches the parent folder with the file selected in it,
    // whereas launching a folder directly selects nothing.
    EXPECT_EQ(items[2].kind, plat::appmodel::LaunchRecord::Kind::Folder);
    EXPECT_EQ(fs::path(items[2].path), Local());
    EXPECT_EQ(items[2].folderOptions.ItemsToSelect, std::vector<std::string>{(Local() / "note.txt").string()});
    EXPECT_TRUE(items[3].folderOptions.ItemsToSelect.empty());
}

TEST_F(DiskUtilsTest, RefusesAThreadWithoutAContext) {
    // The test thread has no context, so construction throws here. For the same reason the fixture
    // creates its own object on the loop.
    EXPECT_THROW(DiskUtils(), plat::InvalidOperationException);
}

// Runs through the two stages of the fallback. PicturesView is asked first, and SingleItem is
// asked if that gives nothing or fails.
TEST_F(DiskUtilsTest, FallbackTableOnScriptedThumbnails) {
    const std::vector<std::uint8_t> picture{1, 2, 3, 4, 5};
    const std::vector<std::uint8_t> icon{9, 9};
    enum class Expect { Picture, Icon, Nothing, Failure };
    struct Case {
        const char* name;
        ThumbnailOutcome picturesView;
        ThumbnailOutcome singleItem;
        Expect expected;
        bool firstWarning;
        bool secondWarning;
    };
    // The last two rows differ in the second stage. Nothing twice logs both warnings and gives
    // null, while a failure there is thrown to the caller, so the second warning about returning
    // null is not logged. In the first row SingleItem is set to fail, which would show if it were
    // asked although a picture was already found.
    const std::vector<Case> cases{
        {"picture first", ThumbnailOutcome::Image(picture), ThumbnailOutcome::Failure(kAccessDenied), Expect::Picture,
         false, false},
        {"none, then an icon", ThumbnailOutcome::Nothing(), ThumbnailOutcome::Icon(icon), Expect::Icon, true, false},
        {"failure, then a picture", ThumbnailOutcome::Failure(kAccessDenied), ThumbnailOutcome::Image(picture),
         Expect::Picture, true, false},
        {"none twice", ThumbnailOutcome::Nothing(), ThumbnailOutcome::Nothing(), Expect::Nothing, true, true},
        {"failure twice", ThumbnailOutcome::Failure(kAccessDenied), ThumbnailOutcome::Failure(kAccessDenied),
         Expect::Failure, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both modes are scripted anew in each round, so the outcome of an earlier row does not
        // decide this one.
        plat::storage::StorageEnvironment::Current()->ScriptThumbnails(ThumbnailMode::PicturesView, c.picturesView);
        plat::storage::StorageEnvironment::Current()->ScriptThumbnails(ThumbnailMode::SingleItem, c.singleItem);
        // The log keeps growing over the rows, so its length now marks where this row's lines
        // begin.
        const auto before = log_->Texts().size();
        auto task = Thumbnail("photo.jpg", 64);
        // The wait has a limit, and the assertion ends the test before Get could block on a task
        // that never finishes.
        ASSERT_TRUE(task.WaitFor(std::chrono::seconds(20)));
        switch (c.expected) {
            case Expect::Picture:
            case Expect::Icon: {
                const auto result = task.Get();
                ASSERT_NE(result, nullptr);
                EXPECT_EQ(result->IsIcon(), c.expected == Expect::Icon);
                EXPECT_EQ(result->Buffer(), c.expected == Expect::Icon ? icon : picture);
                EXPECT_EQ(result->Size(), result->Buffer().size());
                break;
            }
            case Expect::Nothing:
                EXPECT_EQ(task.Get(), nullptr);
                break;
            case Expect::Failure:
                // The failure is carried by the task and appears at Get, with the type that
                // belongs to the access error.
                EXPECT_THROW((void)task.Get(), plat::UnauthorizedAccessException);
                break;
        }
        const auto texts = log_->Texts();
        // Looks only at lines added since the mark. Without it, the first warning from the second
        // row would also count for every row after it.
        const auto since = [&](const char* text) {
            return std::any_of(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end(),
                               [&](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        EXPECT_EQ(since(kPicturesViewWarning), c.firstWarning);
        EXPECT_EQ(since(kSingleItemWarning), c.secondWarning);
    }
}

TEST_F(DiskUtilsTest, APhotoGivesAScaledJpegAndATextFileAnIcon) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> edge;
        bool isIcon;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The edge limits the longer side and the photo keeps its proportions: 100 gives 100 by 75,
    // and no edge gives 256 by 192. The text file gets a square icon of the requested size.
    for (const auto& c : {Case{"photo.jpg", 100, false, 100, 75}, Case{"photo.jpg", std::nullopt, false, 256, 192},
                          Case{"note.txt", 48, true, 48, 48}}) {
        SCOPED_TRACE(c.name);
        const auto result = Thumbnail(c.name, c.edge).Get();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->IsIcon(), c.isIcon);
        // The caller provides the buffer, so it must be sized from Size before GetBuffer fills it.
        std::vector<std::uint8_t> page(result->Size());
        result->GetBuffer(page);
        // Decoding the copied bytes proves that they form a complete image of the expected size,
        // which a check of the length would not.
        const auto bitmap = plat::imaging::DecodeImage(page);
        EXPECT_EQ(bitmap.PixelWidth(), c.width);
        EXPECT_EQ(bitmap.PixelHeight(), c.height);
    }
    // The text file has no picture: PicturesView gave nothing, and the fallback was logged.
    EXPECT_TRUE(Logged(kPicturesViewWarning));
}

TEST_F(DiskUtilsTest, ADeletedFileFailsTheOperation) {
    auto file = Wrap("photo.jpg");
    // The wrapper was made while the file existed, so the loss is noticed inside the thumbnail
    // operation and not in the lookup.
    fs::remove(Local() / "photo.jpg");
    auto task = Testing::RunOn(*ui_, [&] { return disk_->GetStorageFileThumbnailWrapper(file); });
    ASSERT_TRUE(task.WaitFor(std::chrono::seconds(20)));
    // Both stages meet the missing file. The first failure is logged as a warning, and the second
    // reaches the caller instead of a null result.
    EXPECT_THROW((void)task.Get(), plat::FileNotFoundException);
    EXPECT_TRUE(Logged(kPicturesViewWarning));

    // A null file does not throw at the call itself. The exception is stored in the task and comes
    // out at Get, so a caller that ignores the task would miss it.
    auto none = Testing::RunOn(*ui_, [&] { return disk_->GetStorageFileThumbnailWrapper(nullptr); });
    ASSERT_TRUE(none.WaitFor(std::chrono::seconds(20)));
    EXPECT_THROW((void)none.Get(), plat::ArgumentNullException);
}

TEST_F(DiskUtilsTest, AMediaSourceIsAOneItemListOfTheFile) {
    const auto file = Wrap("photo.jpg");
    const auto stream = Testing::RunOn(*ui_, [&] { return disk_->FetchIMediaSource(file); });
    ASSERT_NE(stream, nullptr);
    const auto items = stream->GetPlaylist()->Items();
    ASSERT_EQ(items.size(), 1u);
    // The playlist item refers to the same storage file as the wrapper, not to a file found again
    // by its path.
    EXPECT_EQ(items[0]->Source()->StorageFile(), file->StorageFile());
    const auto lines = log_->Lines();
    const auto returning = std::find_if(lines.begin(), lines.end(), [](const auto& logged) {
        return logged.line.find("Returning MediaStreamSource") != std::string::npos;
    });
    // Stops the test here if the line is missing, because the iterator is dereferenced next.
    ASSERT_NE(returning, lines.end());
    EXPECT_EQ(returning->tag, "LinkdeckPwa.DiskUtils");
}

}  // namespace
}  // namespace LinkdeckPwa
