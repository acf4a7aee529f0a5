// The page's rooted disk handle over a fixture tree in the local cache folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/DiskIoOperations.h"
#include "Support/DiskFiles.h"
#include "Support/Loops.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/appmodel/Launcher.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa {
namespace {

namespace fs = std::filesystem;
using Testing::Await;
using Testing::ReadText;
using Testing::Snapshot;
using Testing::WriteText;

// Gives each test its own data folder holding a cache tree and one incoming file, with a disk
// handle rooted at the cache folder. The tests call the handle from the test thread through Await,
// then check the result directly on the file system with the path helpers, so a wrong answer from
// the handle can't hide a wrong change on disk.
class DiskIoOperationsTest : public ::testing::Test {
protected:
    // The sizes written here are the numbers the size test adds up: 5 and 5 bytes of text, 1000
    // and 24 bytes of photos. The handle is made on the event loop because the factory throws on a
    // thread without a context, as the last test shows.
    DiskIoOperationsTest() : scope_(temp_.Path() / "data") {
        WriteText(Cache() / "a.txt", "alpha");
        WriteText(Cache() / "photos" / "p1.jpg", std::string(1000, 'p'));
        WriteText(Cache() / "photos" / "deep" / "p2.jpg", std::string(24, 'q'));
        WriteText(Cache() / "docs" / "d.txt", "12345");
        WriteText(Local() / "incoming.txt", "new");
        disk_ = Testing::RunOn(*ui_, [] { return DiskIoOperationsFactory().CreateDiskOperations("LocalCacheFolder"); });
    }

    [[nodiscard]] fs::path Data() const { return temp_.Path() / "data"; }
    // This is the root of the handle, so a relative path such as "docs/d.txt" given to it means a
    // file below here.
    [[nodiscard]] fs::path Cache() const { return Data() / "LocalCache"; }
    // Lies beside the cache folder, outside the handle's root. Moves reach it by the folder name
    // "LocalFolder", not by a path.
    [[nodiscard]] fs::path Local() const { return Data() / "LocalState"; }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    // Must be declared before scope_, whose initialiser uses its path. Members are destroyed in
    // reverse order, so the handle and the loop go first, then the storage scope, and the folder
    // after them.
    plat::appmodel::testing::TempFolder temp_;
    plat::storage::ScopedStorageEnvironment scope_;
    // Started by its member initialiser, so the loop already runs when the constructor body uses
    // it to create the handle.
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<DiskIoOperations> disk_;
};

TEST_F(DiskIoOperationsTest, EdgeCases) {
    EXPECT_FALSE(Await(disk_->Exists("missing.txt")));
    // A missing parent folder counts as absence too and gives false instead of an exception.
    EXPECT_FALSE(Await(disk_->Exists("missing/deeper.txt")));
    EXPECT_TRUE(Await(disk_->Exists("a.txt")));
    EXPECT_TRUE(Await(disk_->Exists("photos")));
    EXPECT_TRUE(Await(disk_->Exists("photos/deep/p2.jpg")));

    // Making a folder that exists succeeds and leaves its content alone, which the unchanged 1000
    // bytes of p1.jpg prove.
    EXPECT_TRUE(Await(disk_->Mkdir("photos")));
    EXPECT_EQ(ReadText(Cache() / "photos" / "p1.jpg"), std::string(1000, 'p'));
    EXPECT_TRUE(Await(disk_->Mkdir("fresh")));
    EXPECT_TRUE(fs::is_directory(Cache() / "fresh"));

    // A name with a leading dot is listed like any other file, while the subfolder "deep" is left
    // out of the listing.
    WriteText(Cache() / "photos" / ".thumbs", "t");
    std::vector<std::string> listed;
    for (const auto& file : Await(disk_->ListStorageFiles("photos"))) listed.push_back(file->Name());
    EXPECT_EQ(listed, (std::vector<std::string>{".thumbs", "p1.jpg"}));

    // Opening an existing file empties it at once: the five bytes of "alpha" are gone before the
    // first write, so a caller that opens and then gives up has lost the old content.
    auto stream = Await(disk_->Open("a.txt"));
    EXPECT_EQ(fs::file_size(Cache() / "a.txt"), 0U);
    EXPECT_TRUE(Await(stream->Write({'x', 'y'})));
    EXPECT_TRUE(Await(stream->Close()));
    EXPECT_EQ(ReadText(Cache() / "a.txt"), "xy");

    EXPECT_EQ(Await(disk_->GetFile("docs/d.txt"))->Name(), "d.txt");
    EXPECT_EQ(Await(disk_->GetFolder("photos/deep"))->Name(), "deep");
    // Removes the folder with its files and subfolders and needs no emptying first. A second call
    // throws, unlike Exists, which answers false for a missing path.
    EXPECT_TRUE(Await(disk_->Rmdir("photos")));
    EXPECT_FALSE(fs::exists(Cache() / "photos"));
    EXPECT_THROW((void)Await(disk_->Rmdir("photos")), plat::FileNotFoundException);
}

TEST_F(DiskIoOperationsTest, PathsThatLeaveTheRootChangeNothing) {
    // Taken of the whole data folder, not just the cache root, so a change made in LocalState by
    // an escaping path would show up as well.
    const auto before = Snapshot(Data());
    // The paths cover a plain step up, an absolute path, a path to a file that really exists next
    // door, and one that goes down one level and up two. The existing file matters because its
    // refusal can't be put down to a missing target.
    for (const std::string path : {"../x", "/etc", "../LocalState/incoming.txt", "a/../../x"}) {
        EXPECT_THROW((void)Await(disk_->GetFolder(path)), plat::Exception) << path;
        EXPECT_THROW((void)Await(disk_->GetFile(path)), plat::Exception) << path;
        EXPECT_THROW((void)Await(disk_->LaunchFolder(path)), plat::Exception) << path;
        EXPECT_THROW((void)Await(disk_->GetFileThumbnailWrapper(path)), plat::Exception) << path;
        // Move takes the source path, the name of the source's root folder, the target folder and
        // the new name. The path is tried here as the target folder and further down as the new
        // name and as the source, since each of the three could leave its root.
        EXPECT_THROW((void)Await(disk_->Move("incoming.txt", "LocalFolder", path, "n.txt")), plat::Exception) << path;
        EXPECT_THROW((void)Await(disk_->Mkdir(path)), plat::Exception) << path;
        EXPECT_THROW((void)Await(disk_->Rmdir(path)), plat::Exception) << path;
        EXPECT_THROW((void)Await(disk_->Exists(path)), plat::Exception) << path;
        EXPECT_THROW((void)Await(disk_->ListStorageFiles(path)), plat::Exception) << path;
        EXPECT_THROW((void)Await(disk_->Open(path)), plat::Exception) << path;
        EXPECT_THROW((void)Await(disk_->Move("incoming.txt", "LocalFolder", "docs", path)), plat::Exception) << path;
        EXPECT_THROW((void)Await(disk_->Move(path, "LocalFolder", "docs", "n.txt")), plat::Exception) << path;
    }
    // The root folder is chosen by a known name and not by a path, so this fails as a bad
    // argument.
    EXPECT_THROW((void)Await(disk_->Move("incoming.txt", "../LocalState", "docs", "n.txt")), plat::ArgumentException);
    EXPECT_EQ(Snapshot(Data()), before);
}

TEST_F(DiskIoOperationsTest, AMoveNeverReplacesAndReportsTheFinalName) {
    // The name is taken, so the file arrives as "d (2).txt". The returned text is the caller's way
    // to learn the name really used.
    EXPECT_EQ(Await(disk_->Move("incoming.txt", "LocalFolder", "docs", "d.txt")), "d (2).txt");
    EXPECT_EQ(ReadText(Cache() / "docs" / "d.txt"), "12345");
    EXPECT_EQ(ReadText(Cache() / "docs" / "d (2).txt"), "new");
    EXPECT_FALSE(fs::exists(Local() / "incoming.txt"));

    WriteText(Local() / "second.txt", "2");
    auto target = Await(disk_->GetFolder("photos"));
    // This variant takes a folder object and returns the moved file, so the final name is read
    // from the result instead of being returned as text.
    const auto moved = Await(disk_->MoveToTargetFolder("second.txt", "LocalFolder", target, "p1.jpg"));
    EXPECT_EQ(moved->Name(), "p1 (2).jpg");
    EXPECT_EQ(fs::path(moved->Path()), Cache() / "photos" / "p1 (2).jpg");
    // A missing source and an unknown root name fail with different exceptions, and callers can
    // tell them apart.
    EXPECT_THROW((void)Await(disk_->Move("gone.txt", "LocalFolder", "docs", "x.txt")), plat::FileNotFoundException);
    EXPECT_THROW((void)Await(disk_->Move("a.txt", "NoSuchFolder", "docs", "x.txt")), plat::ArgumentException);
}

TEST_F(DiskIoOperationsTest, FolderSizesRecurseAndSkipMissingNamesAndFiles) {
    // An empty list means the whole root, here 1034 bytes including the nested p2.jpg.
    EXPECT_EQ(Await(disk_->GetFoldersSize({})), 5U + 1000U + 24U + 5U);
    // The missing name and the file a.txt each add nothing, so the sum is 1029 and not 1034.
    EXPECT_EQ(Await(disk_->GetFoldersSize({"photos", "missing", "a.txt", "docs"})), 1000U + 24U + 5U);

    // That is 3146728 bytes, or about 3.001 MB when divided by 1048576, which two decimals print
    // as 3.00.
    WriteText(Cache() / "big" / "blob.bin", std::string(3 * 1'048'576 + 1000, 'b'));
    (void)Await(disk_->GetFoldersSize({"big"}));
    const auto lines = log_->Lines();
    // The folder name is user data, so the line has to be marked private. The text is accepted in
    // either field of the record.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.is_private && (line.pii.find("Size of big=3.00 MB") != std::string::npos ||
                                   line.line.find("Size of big=3.00 MB") != std::string::npos);
    }));
}

TEST_F(DiskIoOperationsTest, DeleteAllFilesGoesOnPastAFailure) {
    // Arranges for one deletion to fail at the docs folder. The failure is used up by the first
    // run, which is why the same call succeeds later.
    scope_.Environment().FailNext(plat::storage::StorageOperation::Delete, static_cast<std::int32_t>(0x80070005),
                                  Cache() / "docs");
    // The false result tells of the failure, yet a.txt and photos are gone: one entry that can't
    // be deleted doesn't stop the others.
    EXPECT_FALSE(Await(disk_->DeleteAllFiles()));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Cache())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"docs"});
    EXPECT_TRUE(Await(disk_->DeleteAllFiles()));
    // Nothing is left to delete by now, and that counts as success.
    EXPECT_TRUE(Await(disk_->DeleteAllFiles()));
    EXPECT_TRUE(fs::is_empty(Cache()));
}

TEST_F(DiskIoOperationsTest, LaunchFolderGivesTheLaunchersAnswer) {
    auto launcher = std::make_shared<plat::appmodel::InMemoryLauncher>();
    plat::appmodel::ScopedLauncher scoped(launcher);
    EXPECT_TRUE(Await(disk_->LaunchFolder("photos")));
    // The result of a launch is the launcher's own answer, so a refusal comes back as false and
    // not as an exception. The refused launch is still recorded, hence two items below.
    launcher->SetAnswer(false);
    EXPECT_FALSE(Await(disk_->LaunchFolder("photos")));
    const auto items = launcher->LaunchedItems();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(fs::path(items[0].path), Cache() / "photos");
}

TEST_F(DiskIoOperationsTest, UserNamesReachTheLogOnlyPrivately) {
    const std::string secret = "Holiday-Jane";
    EXPECT_TRUE(Await(disk_->Mkdir(secret)));
    (void)Await(disk_->GetFoldersSize({secret}));
    // The second handle is rooted at the folder with the private name itself. Sizing its whole
    // root with an empty list then covers log lines that name the root rather than a listed child.
    auto named = Testing::RunOn(*ui_, [this] {
        return DiskIoOperations::CreateDiskIoOperations(Await(plat::storage::ApplicationDataFolders::LocalCacheFolder()
                                                                  ->GetFolderAsync("Holiday-Jane")));
    });
    (void)Await(named->GetFoldersSize({}));
    (void)Await(disk_->Exists(secret));
    // Private lines may carry the name. For the others the public text must not contain it.
    for (const auto& line : log_->Lines()) {
        if (!line.is_private) {
            EXPECT_EQ(line.line.find(secret), std::string::npos) << line.line;
        }
    }
}

TEST_F(DiskIoOperationsTest, ConstructionNeedsAContextAndARealFolder) {
    // Called straight from the test thread, which has no context, so a valid folder name doesn't
    // help.
    EXPECT_THROW((void)DiskIoOperationsFactory().CreateDiskOperations("LocalCacheFolder"),
                 plat::InvalidOperationException);
    // Throws just like an unknown name, although looking the name up through
    // GetStorageFolderFromString gives null without throwing.
    EXPECT_THROW(Testing::RunOn(*ui_, [] { return DiskIoOperationsFactory().CreateDiskOperations("SharedLocalFolder"); }),
                 plat::ArgumentException);
    EXPECT_THROW(Testing::RunOn(*ui_, [] { return DiskIoOperationsFactory().CreateDiskOperations("Nope"); }),
                 plat::ArgumentException);
}

}  // namespace
}  // namespace LinkdeckPwa
