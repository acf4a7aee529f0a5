/*
 * Tests access tokens for items picked outside the app folders: adding them up to a limit, looking
 * them up again, sharing them and removing them. The fixture writes and grants a small "picked"
 * tree, and its helpers open items there by absolute path so that a test can turn them into
 * tokens. Two tests then open a second storage environment over the same "data" folder, so a token
 * is honoured there through what was stored on disk and not through objects still in memory.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include "StorageTestSupport.h"
#include "plat/Exception.h"
#include "plat/storage/AccessTokens.h"

namespace plat::storage::testing {
namespace {

template <typename T>
T Await(Task<T> task) {
    // A missed deadline is recorded without ending the test. Get() then returns the result or
    // throws the task's own failure, which is what lets callers wrap Await in EXPECT_THROW.
    EXPECT_TRUE(task.WaitFor(std::chrono::seconds(30)));
    return task.Get();
}

// Items the user picked outside the app folders, granted as a picker would.
class AccessTokenTest : public StorageTest {
protected:
    void SetUp() override {
        WriteText(Root() / "picked" / "a.txt", "a");
        WriteText(Root() / "picked" / "b.txt", "b");
        fs::create_directories(Root() / "picked" / "album");
        // The grant on the parent folder covers both files and "album"; opening them by absolute
        // path would otherwise be refused.
        Environment().Grant(Root() / "picked");
    }

    [[nodiscard]] std::shared_ptr<StorageFile> File(const std::string& name) const {
        return Await(StorageFile::GetFileFromPathAsync((Root() / "picked" / name).string()));
    }
    [[nodiscard]] std::shared_ptr<StorageFolder> Album() const {
        return Await(StorageFolder::GetFolderFromPathAsync((Root() / "picked" / "album").string()));
    }
    [[nodiscard]] fs::path Store() const { return Root() / "data" / "AccessCache" / "FutureAccessList.json"; }
};

TEST_F(AccessTokenTest, TheListKeepsItsCapacityAndHandsOutFreshTokens) {
    FutureAccessList list;
    list.SetMaximumItemsAllowed(3);
    const auto a = list.Add(*File("a.txt"), "first");
    const auto again = list.Add(*File("a.txt"), "again");
    const auto album = list.Add(*Album(), "album");
    // Adding the same file twice makes two entries with separate tokens, and both count towards
    // the limit of three.
    EXPECT_NE(a, again);
    try {
        (void)list.Add(*File("b.txt"), "fourth");
        ADD_FAILURE() << "a fourth add went through";
    } catch (const InvalidOperationException& e) {
        // The message has to state the limit, so the test looks for the digit 3 and not just for
        // the exception type.
        EXPECT_NE(std::string(e.what()).find('3'), std::string::npos) << e.what();
    }
    // Dropping one entry frees a slot, so the b.txt add that has just been refused now succeeds.
    list.Remove(again);
    EXPECT_FALSE(list.ContainsItem(again));
    const auto b = list.Add(*File("b.txt"), "fourth");

    const auto entries = list.Entries();
    ASSERT_EQ(entries.size(), 3U);
    // Entries keep the order in which they were added: with "again" gone, album moves up to index
    // 1 and b goes to the end.
    EXPECT_EQ(entries[0].Token, a);
    EXPECT_EQ(entries[1].Token, album);
    EXPECT_EQ(entries[2].Token, b);
    EXPECT_EQ(entries[2].Metadata, "fourth");
    EXPECT_EQ(std::set<std::string>({a, album, b}).size(), 3U);
    // The store lives beside the app folders, never inside one.
    EXPECT_TRUE(fs::exists(Store()));
}

TEST_F(AccessTokenTest, LookupsGrantTheItemInANewProcessAndReportGoneOrWrongKind) {
    std::string fileToken;
    std::string folderToken;
    {
        // The list is destroyed at the end of this block, before the environment is replaced; just
        // the token strings are carried over.
        FutureAccessList list;
        fileToken = list.Add(*File("a.txt"), "");
        folderToken = list.Add(*Album(), "");
    }
    // A restart: no grants survive but the list's own.
    ScopedStorageEnvironment restarted(Root() / "data");
    FutureAccessList list;
    // This environment was given no Grant() for "picked", so the access has to come from the
    // stored token.
    EXPECT_EQ(Await(list.GetFileAsync(fileToken))->Name(), "a.txt");
    EXPECT_EQ(Await(list.GetFolderAsync(folderToken))->Name(), "album");
    // A token of the wrong kind and an unknown token are both argument errors. A valid token whose
    // item has been deleted gives FileNotFoundException instead, so a caller can tell the two
    // apart.
    EXPECT_THROW((void)Await(list.GetFileAsync(folderToken)), ArgumentException);
    EXPECT_THROW((void)Await(list.GetFolderAsync(fileToken)), ArgumentException);
    EXPECT_THROW((void)Await(list.GetFileAsync("not-a-token")), ArgumentException);
    fs::remove(Root() / "picked" / "a.txt");
    EXPECT_THROW((void)Await(list.GetFileAsync(fileToken)), FileNotFoundException);
    // Lookups never drop entries; the caller decides.
    EXPECT_TRUE(list.ContainsItem(fileToken));
    EXPECT_TRUE(list.ContainsItem(folderToken));
}

TEST_F(AccessTokenTest, TwoListsOverOneFileSeeEachOthersChanges) {
    FutureAccessList first;
    FutureAccessList second;
    // Each instance is given the limit of two, so the test does not depend on the limit itself
    // being shared.
    first.SetMaximumItemsAllowed(2);
    second.SetMaximumItemsAllowed(2);
    const auto a = first.Add(*File("a.txt"), "");
    const auto b = second.Add(*File("b.txt"), "");
    EXPECT_TRUE(second.ContainsItem(a));
    EXPECT_EQ(first.Entries().size(), 2U);
    // The capacity check reads the shared file, not an instance's stale view.
    EXPECT_THROW((void)first.Add(*Album(), ""), InvalidOperationException);
    second.Remove(a);
    EXPECT_FALSE(first.ContainsItem(a));
    EXPECT_TRUE(first.ContainsItem(b));
}

TEST_F(AccessTokenTest, SharedTokensRedeemInAnotherInstanceUntilRemoved) {
    std::string token;
    {
        SharedStorageAccessManager sharer;
        // The sharer is gone before the token is redeemed, so the token cannot depend on the
        // object that issued it.
        token = sharer.AddFile(*File("b.txt"));
    }
    ScopedStorageEnvironment restarted(Root() / "data");
    SharedStorageAccessManager receiver;
    const auto redeemed = Await(receiver.RedeemTokenForFileAsync(token));
    EXPECT_EQ(Await(redeemed->ReadAllBytesAsync()), std::vector<std::uint8_t>{'b'});
    receiver.RemoveFile(token);
    EXPECT_THROW((void)Await(receiver.RedeemTokenForFileAsync(token)), ArgumentException);
    EXPECT_THROW((void)Await(receiver.RedeemTokenForFileAsync("")), ArgumentException);
}

}  // namespace
}  // namespace plat::storage::testing
