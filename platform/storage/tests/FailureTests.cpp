// What an injected failure leaves on disk, and where deletes go.

#include <cstdlib>

#include "StorageTestSupport.h"
#include "plat/Exception.h"

namespace plat::storage::testing {
namespace {

// The tests read the disk-full code back through HResult(), while an injected access-denied code
// is expected to surface as UnauthorizedAccessException.
constexpr std::int32_t kDiskFull = static_cast<std::int32_t>(0x80070070);
constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005);

// The task is held while the failure is read: the thread that completed it may drop the last
// reference only after this one.
template <typename T>
std::int32_t FailureCode(const Task<T>& task) {
    // Returns the code so that the caller can compare it. If nothing is thrown, the failure is
    // recorded here and 0 is returned, which matches neither constant above.
    try {
        (void)task.Get();
    } catch (const Exception& error) {
        return error.HResult();
    }
    ADD_FAILURE() << "expected a failure";
    return 0;
}

class FailureTest : public StorageTest {
protected:
    void SetUp() override {
        // At 300 KiB the source is larger than the 100 KiB write limit used below, so the injected
        // failure comes in the middle of the copy.
        WriteText(Local() / "src.bin", std::string(300 * 1024, 's'));
        WriteText(Local() / "dst.bin", "old destination");
        WriteText(Local() / "out" / "keep.txt", "keep");
        folder_ = LocalFolder();
    }
    std::shared_ptr<StorageFolder> folder_;
};

TEST_F(FailureTest, DiskFullDuringAReplacingCopyLeavesTheOldDestination) {
    const auto before = Snapshot(Local());
    // Armed after the fixture files are written and the snapshot is taken. The copy then gets
    // through 102400 of its 307200 bytes before it fails.
    Environment().FailWriteAfter(100 * 1024);
    const auto file = folder_->GetFileAsync("src.bin").Get();
    EXPECT_EQ(FailureCode(file->CopyAsync(folder_, "dst.bin", NameCollisionOption::ReplaceExisting)),
              kDiskFull);
    EXPECT_EQ(Snapshot(Local()), before);  // no hidden sibling either
}

TEST_F(FailureTest, CrossFileSystemMoves) {
    // Makes the move take the route for different file systems, where the data is copied and the
    // source then deleted, though both folders are on one disk here.
    Environment().ForceCrossFileSystemMove(true);
    const auto out = folder_->GetFolderAsync("out").Get();
    const auto file = folder_->GetFileAsync("src.bin").Get();

    // Fails the second half of the move: the copy is already complete when deleting the source is
    // refused, so the move has to take the copy away again.
    Environment().FailNext(StorageOperation::Delete, kAccessDenied, Local() / "src.bin");
    const auto before = Snapshot(Local());
    EXPECT_THROW(file->MoveAsync(out, "moved.bin").Get(), UnauthorizedAccessException);
    EXPECT_EQ(Snapshot(Local()), before);  // the copy went again: one file

    // The fault was used up by the first attempt, so the same call now succeeds and the object
    // follows the file to its new path.
    file->MoveAsync(out, "moved.bin").Get();
    EXPECT_FALSE(fs::exists(Local() / "src.bin"));
    EXPECT_EQ(ReadText(Local() / "out" / "moved.bin").size(), 300u * 1024);
    EXPECT_EQ(file->Path(), (Local() / "out" / "moved.bin").string());
}

TEST_F(FailureTest, AFailedReplacingCreateFolderKeepsTheOldFolder) {
    // The failure strikes while the replacement folder is being made. "out" holds keep.txt, so the
    // snapshot would show it if the old folder were removed before the new one was ready.
    Environment().FailNext(StorageOperation::CreateFolder, kDiskFull);
    const auto before = Snapshot(Local());
    EXPECT_EQ(FailureCode(folder_->CreateFolderAsync("out", CreationCollisionOption::ReplaceExisting)),
              kDiskFull);
    EXPECT_EQ(Snapshot(Local()), before);
}

TEST_F(FailureTest, AFaultArmedBelowAFolderHitsOnlyItsItems) {
    // The path limits the fault to "out" and what lies below it. Looking up src.bin does not match
    // and leaves the fault armed for the next lookup, which does.
    Environment().FailNext(StorageOperation::GetItem, kAccessDenied, Local() / "out");
    EXPECT_NO_THROW((void)folder_->GetFileAsync("src.bin").Get());
    EXPECT_THROW((void)folder_->GetFileAsync("out/keep.txt").Get(), UnauthorizedAccessException);
    EXPECT_NO_THROW((void)folder_->GetFileAsync("out/keep.txt").Get());  // used once
}

TEST_F(FailureTest, APermanentDeleteFailingMidwayLeavesTheRestAndFails) {
    WriteText(Local() / "tree" / "a.txt", "a");
    WriteText(Local() / "tree" / "b" / "c.txt", "c");
    WriteText(Local() / "tree" / "d.txt", "d");
    // Entries are removed in name order, so a.txt is already gone when the fault below "b" stops
    // the work, and d.txt is not reached. What was deleted before the failure is not brought back.
    Environment().FailNext(StorageOperation::Delete, kAccessDenied, Local() / "tree" / "b");
    const auto tree = folder_->GetFolderAsync("tree").Get();
    EXPECT_THROW(tree->DeleteAsync(StorageDeleteOption::PermanentDelete).Get(), UnauthorizedAccessException);
    EXPECT_FALSE(fs::exists(Local() / "tree" / "a.txt"));
    EXPECT_TRUE(fs::exists(Local() / "tree" / "b" / "c.txt"));
    EXPECT_TRUE(fs::exists(Local() / "tree" / "d.txt"));
}

// Points the trash at the test folder through XDG_DATA_HOME, so that a default delete does not
// touch the real trash of the user running the tests.
class TrashTest : public StorageTest {
protected:
    void SetUp() override {
        const char* previous = std::getenv("XDG_DATA_HOME");
        // The value is copied before setenv(), which may invalidate the pointer from getenv(). An
        // empty optional records that the variable was not set, so TearDown() unsets it and does
        // not leave it empty.
        previous_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (Root() / "xdg").c_str(), 1);
        WriteText(Root() / "docs" / "a b%.txt", "first");
        Environment().Grant(Root() / "docs");
    }
    void TearDown() override {
        if (previous_) {
            ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    [[nodiscard]] fs::path Trash() const { return Root() / "xdg" / "Trash"; }

private:
    std::optional<std::string> previous_;
};

TEST_F(TrashTest, ADefaultDeleteOutsideTheAppFoldersGoesToTheTrash) {
    const auto path = Root() / "docs" / "a b%.txt";
    StorageFile::GetFileFromPathAsync(path.string()).Get()->DeleteAsync().Get();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ReadText(Trash() / "files" / "a b%.txt"), "first");
    const auto info = ReadText(Trash() / "info" / "a b%.txt.trashinfo");
    // rfind() with position 0 tests for a prefix: the header and the "Path=" line must open the
    // file.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u);
    // The entry in "files" keeps its plain name, while the recorded path is escaped: the space
    // becomes %20 and the percent sign %25. The expected path is built from the canonical root,
    // because links in the way to the temporary folder are resolved in the record.
    EXPECT_NE(info.find("Path=" + fs::canonical(Root()).string() + "/docs/a%20b%25.txt\n"), std::string::npos) << info;
    // Checks just the start of the year, so the test does not depend on the day it is run.
    EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;

    WriteText(path, "second");
    StorageFile::GetFileFromPathAsync(path.string()).Get()->DeleteAsync().Get();
    // A second item of the same name gets a numbered one, and its ".trashinfo" file must carry the
    // same number for the two to belong together.
    EXPECT_EQ(ReadText(Trash() / "files" / "a b% (2).txt"), "second");
    EXPECT_TRUE(fs::exists(Trash() / "info" / "a b% (2).txt.trashinfo"));
}

TEST_F(TrashTest, AppFolderItemsAreDeletedForGoodAndAppFoldersNotAtAll) {
    WriteText(Local() / "gone.txt", "x");
    const auto local = LocalFolder();
    // The same default delete as in the test above, but inside an app folder it bypasses the
    // trash.
    local->GetFileAsync("gone.txt").Get()->DeleteAsync().Get();
    EXPECT_FALSE(fs::exists(Local() / "gone.txt"));
    EXPECT_FALSE(fs::exists(Trash() / "files" / "gone.txt"));

    for (const auto& folder : {local, ApplicationDataFolders::TemporaryFolder(), ApplicationDataFolders::ByName("LocalCacheFolder")}) {
        SCOPED_TRACE(folder->Path());
        // The app folders themselves refuse both kinds of delete and a rename; their contents,
        // such as gone.txt, may be removed.
        EXPECT_THROW(folder->DeleteAsync().Get(), UnauthorizedAccessException);
        EXPECT_THROW(folder->DeleteAsync(StorageDeleteOption::PermanentDelete).Get(), UnauthorizedAccessException);
        EXPECT_THROW(folder->RenameAsync("elsewhere").Get(), UnauthorizedAccessException);
        EXPECT_TRUE(fs::is_directory(folder->Path()));
    }
    // Marks "docs" as a known folder, which protects the folder itself from deletion although it
    // lies outside the app folders.
    Environment().GrantKnownFolder(Root() / "docs");
    const auto known = StorageFolder::GetFolderFromPathAsync((Root() / "docs").string()).Get();
    EXPECT_THROW(known->DeleteAsync().Get(), UnauthorizedAccessException);
    EXPECT_TRUE(fs::exists(Root() / "docs" / "a b%.txt"));
}

TEST(ApplicationDataFoldersTest, FoldersByName) {
    appmodel::testing::TempFolder temp;
    // Declared after the temporary folder, so the environment is torn down before the folder it
    // uses.
    ScopedStorageEnvironment scope(temp.Path() / "data");
    EXPECT_EQ(ApplicationDataFolders::ByName("RoamingFolder")->Path(), (temp.Path() / "data" / "RoamingState").string());
    // Looking the folder up is enough to create it, with access for its owner and nobody else.
    EXPECT_EQ(fs::status(temp.Path() / "data" / "RoamingState").permissions(), fs::perms::owner_all);
    // A known name with no folder behind it gives null, while an unknown name throws. Case
    // matters, so "localFolder" counts as unknown.
    EXPECT_EQ(ApplicationDataFolders::ByName("SharedLocalFolder"), nullptr);
    for (const auto* name : {"localFolder", "Nothing", ""}) {
        EXPECT_THROW((void)ApplicationDataFolders::ByName(name), ArgumentException) << name;
    }
}

}  // namespace
}  // namespace plat::storage::testing
