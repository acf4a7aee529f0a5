// Names and paths a caller hands in: what is refused, that a refusal changes nothing on disk,
// and how links and absolute paths are confined.

#include <unistd.h>

#include "StorageTestSupport.h"
#include "plat/Exception.h"

namespace plat::storage::testing {
namespace {

using namespace std::string_literals;

class PathRulesTest : public StorageTest {
protected:
    void SetUp() override {
        folder_ = LocalFolder();
        WriteText(Local() / "a" / "x", "inner");
        WriteText(Local() / "top.txt", "top");
        WriteText(Root() / "outside" / "secret.txt", "secret");
    }
    std::shared_ptr<StorageFolder> folder_;
};

// The "s" suffix on the entry with the zero byte matters: a plain literal would be cut at that
// byte and become "a", which is a valid path. The long entry is one byte over the longest accepted
// name, and "a//b" has an empty segment.
const std::vector<std::string> kBadRelativePaths = {
    "", "..", "a/../../x", "a\\..\\x", "/etc/passwd", "C:\\x", "a\0b"s, std::string(256, 'n'), "a//b",
};

TEST_F(PathRulesTest, BadRelativePathsAreRefusedBeforeTheDisk) {
    // The snapshot covers the whole test root and not just the local folder, so a path that got
    // out and changed something beside it would show up as well.
    const auto before = Snapshot(Root());
    for (const auto& path : kBadRelativePaths) {
        SCOPED_TRACE(::testing::PrintToString(path));
        EXPECT_THROW(folder_->GetFileAsync(path).Get(), ArgumentException);
        EXPECT_THROW(folder_->GetFolderAsync(path).Get(), ArgumentException);
        EXPECT_THROW(folder_->TryGetItemAsync(path).Get(), ArgumentException);
        // ReplaceExisting is the option that could destroy something, so it is the one to try with
        // a bad path.
        EXPECT_THROW(folder_->CreateFileAsync(path, CreationCollisionOption::ReplaceExisting).Get(),
                     ArgumentException);
        EXPECT_THROW(folder_->CreateFolderAsync(path, CreationCollisionOption::ReplaceExisting).Get(),
                     ArgumentException);
    }
    EXPECT_EQ(Snapshot(Root()), before);
}

TEST_F(PathRulesTest, BadDesiredNamesAreRefusedBeforeTheDisk) {
    const auto file = folder_->GetFileAsync("top.txt").Get();
    const auto before = Snapshot(Root());
    // A desired name is a single segment, so "a/b" is refused here although it would be a valid
    // relative path.
    for (const auto& name : {""s, "."s, ".."s, "a/b"s, "a\\b"s, "a\0b"s, std::string(256, 'n')}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        EXPECT_THROW(file->CopyAsync(folder_, name).Get(), ArgumentException);
        EXPECT_THROW(file->MoveAsync(folder_, name).Get(), ArgumentException);
        EXPECT_THROW(file->RenameAsync(name).Get(), ArgumentException);
    }
    EXPECT_EQ(Snapshot(Root()), before);
    // The longest name that is accepted, one byte shorter than the one refused above.
    EXPECT_NO_THROW(file->CopyAsync(folder_, std::string(255, 'n')).Get());
}

TEST_F(PathRulesTest, AMissingMiddleFolderIsNotFoundAndCreatesNothing) {
    const auto before = Snapshot(Root());
    // Just the last segment is created; folders on the way to it must already exist.
    EXPECT_THROW(folder_->CreateFileAsync("missing/x.txt").Get(), FileNotFoundException);
    EXPECT_THROW(folder_->CreateFolderAsync("missing/sub").Get(), FileNotFoundException);
    EXPECT_THROW(folder_->GetFileAsync("missing/x.txt").Get(), FileNotFoundException);
    // A missing item gives null from TryGetItemAsync(), whereas a malformed path makes it throw.
    EXPECT_EQ(folder_->TryGetItemAsync("missing/x.txt").Get(), nullptr);
    EXPECT_EQ(Snapshot(Root()), before);
}

TEST_F(PathRulesTest, BothSeparatorsReachNestedItems) {
    // A backslash works as a separator too, so this reaches the same file "x", whose text "inner"
    // is 5 bytes long.
    EXPECT_EQ(folder_->GetFileAsync("a\\x").Get()->ReadAllBytesAsync().Get().size(), 5u);
    const auto file = folder_->GetFileAsync("a/x").Get();
    EXPECT_EQ(file->Name(), "x");
    EXPECT_EQ(file->Path(), (Local() / "a" / "x").string());
}

TEST_F(PathRulesTest, LinksAreFollowedOnlyWhileTheyStayBeneath) {
    // Seen from "a", this target is Local()/top.txt, which is still beneath the folder the lookup
    // starts from.
    ASSERT_EQ(::symlink("../top.txt", (Local() / "a" / "inside").c_str()), 0);
    ASSERT_EQ(::symlink((Root() / "outside" / "secret.txt").c_str(), (Local() / "a" / "out").c_str()), 0);
    // Three steps up from "a" lead through the local folder and "data" to the test root, so this
    // relative link ends in the same outside folder as an absolute one would.
    ASSERT_EQ(::symlink("../../../outside", (Local() / "a" / "climb").c_str()), 0);

    const auto inside = folder_->GetFileAsync("a/inside").Get();
    const auto bytes = inside->ReadAllBytesAsync().Get();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "top");

    for (const auto* path : {"a/out", "a/climb", "a/climb/secret.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(folder_->GetFileAsync(path).Get(), UnauthorizedAccessException);
        // TryGetItemAsync() answers null for a link that leads out, so it cannot be told apart
        // from a missing item.
        EXPECT_EQ(folder_->TryGetItemAsync(path).Get(), nullptr);
    }
    EXPECT_THROW(folder_->GetFolderAsync("a/climb").Get(), UnauthorizedAccessException);

    const auto sub = folder_->GetFolderAsync("a").Get();
    std::vector<std::string> listed;
    for (const auto& item : sub->GetItemsAsync().Get()) listed.push_back(item->Name());
    EXPECT_EQ(listed, (std::vector<std::string>{"x"}));  // "inside" leaves the folder the listing began at

    // Deleting the folder must remove the links themselves and not follow them: the targets of
    // "inside" and "out" are both checked afterwards.
    sub->DeleteAsync(StorageDeleteOption::PermanentDelete).Get();
    EXPECT_FALSE(fs::exists(Local() / "a"));
    EXPECT_EQ(ReadText(Root() / "outside" / "secret.txt"), "secret");
    EXPECT_EQ(ReadText(Local() / "top.txt"), "top");
}

TEST_F(PathRulesTest, AbsolutePathsReachOnlyAppFoldersAndGrants) {
    WriteText(Root() / "granted" / "g.txt", "granted");
    Environment().Grant(Root() / "granted");
    ASSERT_EQ(::symlink((Root() / "outside" / "secret.txt").c_str(), (Local() / "escape").c_str()), 0);

    EXPECT_EQ(StorageFile::GetFileFromPathAsync((Local() / "top.txt").string()).Get()->Name(), "top.txt");
    EXPECT_EQ(StorageFile::GetFileFromPathAsync((Root() / "granted" / "g.txt").string()).Get()->Name(), "g.txt");
    EXPECT_EQ(StorageFolder::GetFolderFromPathAsync((Root() / "granted").string()).Get()->Name(), "granted");

    struct Case {
        std::string path;
        bool argument;
    };
    // The third path climbs from "a" to the test root and down into "outside". In an absolute path
    // such ".." segments are not a format error; the place they lead to is what gets refused. The
    // last two are not absolute paths on this platform, so they fail as arguments.
    const std::vector<Case> refused = {
        {(Root() / "outside" / "secret.txt").string(), false},
        {(Local() / "escape").string(), false},
        {(Local() / "a" / ".." / ".." / ".." / "outside" / "secret.txt").string(), false},
        {"top.txt", true},
        {"C:\\x", true},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        if (c.argument) {
            EXPECT_THROW(StorageFile::GetFileFromPathAsync(c.path).Get(), ArgumentException);
        } else {
            EXPECT_THROW(StorageFile::GetFileFromPathAsync(c.path).Get(), UnauthorizedAccessException);
        }
    }
    // The folder lookup is held to the same limits as the file lookup.
    EXPECT_THROW(StorageFolder::GetFolderFromPathAsync((Root() / "outside").string()).Get(),
                 UnauthorizedAccessException);
}

TEST_F(PathRulesTest, FailureMessagesNameNoPath) {
    const auto task = folder_->GetFileAsync("a/missing-name");  // held while the failure is read
    try {
        (void)task.Get();
        FAIL() << "expected a failure";
    } catch (const FileNotFoundException& error) {
        // The error text must not repeat the name the caller asked for, which could otherwise end
        // up wherever messages are written.
        EXPECT_EQ(std::string(error.what()).find("missing-name"), std::string::npos);
    }
}

}  // namespace
}  // namespace plat::storage::testing
