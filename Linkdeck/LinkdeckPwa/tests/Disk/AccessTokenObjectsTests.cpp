// The page's future-access tokens, shared-storage tokens and the cache listing.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "LinkdeckPwa/WebObjects/Disk/FilesFutureAccessListManager.h"
#include "LinkdeckPwa/WebObjects/Disk/LocalCacheFilesProvider.h"
#include "LinkdeckPwa/WebObjects/Disk/ShareStorageAccessWrapper.h"
#include "Support/DiskFiles.h"
#include "Support/Loops.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa::WebObjects::Disk {
namespace {

namespace fs = std::filesystem;
using Testing::Await;
using Testing::ReadText;
using Testing::WriteText;
using plat::storage::ApplicationDataFolders;

class AccessTokenObjectsTest : public ::testing::Test {
protected:
    // The picked folder lies outside the app's data folder, so it needs an explicit grant before
    // files in it can be opened by path. The list is cut to three entries so that a test can fill
    // it, and the manager is built on the UI loop, as the page's objects would be.
    AccessTokenObjectsTest() : scope_(temp_.Path() / "data") {
        fs::create_directories(Picked() / "album");
        std::ofstream(Picked() / "a.txt") << "a";
        std::ofstream(Picked() / "b.txt") << "b";
        scope_.Environment().Grant(Picked());
        list_->SetMaximumItemsAllowed(3);
        manager_ = Testing::RunOn(*ui_, [this] { return std::make_shared<FilesFutureAccessListManager>(list_); });
    }

    [[nodiscard]] fs::path Picked() const { return temp_.Path() / "picked"; }
    [[nodiscard]] std::shared_ptr<StorageItemWrapper> File(const std::string& name) const {
        // Waits for the lookup, so the file must exist when this is called. Every call returns a
        // new wrapper, even for the same name.
        return std::make_shared<StorageItemWrapper>(
            Await(plat::storage::StorageFile::GetFileFromPathAsync((Picked() / name).string())));
    }
    [[nodiscard]] std::shared_ptr<StorageFolderWrapper> Album() const {
        return std::make_shared<StorageFolderWrapper>(
            Await(plat::storage::StorageFolder::GetFolderFromPathAsync((Picked() / "album").string())));
    }

    plat::appmodel::testing::TempFolder temp_;
    plat::storage::ScopedStorageEnvironment scope_;
    // Declared ahead of manager_ because the constructor body creates the manager on this loop.
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<plat::storage::FutureAccessList> list_ = std::make_shared<plat::storage::FutureAccessList>();
    std::shared_ptr<FilesFutureAccessListManager> manager_;
};

TEST_F(AccessTokenObjectsTest, CapacityIsReportedAndFreedByARemove) {
    const auto a = Await(manager_->AddFile(File("a.txt")));
    // Adding the same file again gives a second token and takes up a second place. With the album
    // the list is full at three, so b.txt is refused.
    const auto again = Await(manager_->AddFile(File("a.txt")));
    (void)Await(manager_->AddFolder(Album()));
    EXPECT_NE(a, again);
    try {
        (void)Await(manager_->AddFile(File("b.txt")));
        ADD_FAILURE() << "the fourth add went through";
    } catch (const plat::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "AddOrReplaceItem failed. MaximumItemsAllowed (3) is reached");
    }
    EXPECT_EQ(manager_->GetListSize(), 3);
    EXPECT_EQ(manager_->GetMaxItemsAllowed(), 3U);
    // An unknown token is answered with false, not with an exception.
    EXPECT_FALSE(manager_->RemoveItem("unknown"));
    EXPECT_TRUE(manager_->RemoveItem(again));
    const auto b = Await(manager_->AddFile(File("b.txt")));
    // Tokens are listed in the order they were added: after the removal they are a, the album and
    // b.
    EXPECT_EQ(manager_->GetTokens().back(), b);
    EXPECT_EQ(manager_->GetTokens().front(), a);
}

TEST_F(AccessTokenObjectsTest, OnlyAGoneItemLosesItsToken) {
    const auto file = Await(manager_->AddFile(File("a.txt")));
    const auto folder = Await(manager_->AddFolder(Album()));
    EXPECT_EQ(Await(manager_->GetStorageFile(file))->Name(), "a.txt");
    EXPECT_EQ(Await(manager_->GetStorageFolder(folder))->Name(), "album");
    EXPECT_EQ(Await(manager_->GetStorageFile("unknown")), nullptr);

    // Asked as the wrong kind: nothing, and the user's grant stays.
    EXPECT_EQ(Await(manager_->GetStorageFile(folder)), nullptr);
    EXPECT_TRUE(manager_->ContainsItem(folder));
    // A failure that may pass: nothing, and the token stays.
    scope_.Environment().FailNext(plat::storage::StorageOperation::GetItem, static_cast<std::int32_t>(0x80070015));
    // The injected failure hits just this one lookup. The caller gets null, as for a missing file,
    // but the token must survive so that a later attempt can succeed.
    EXPECT_EQ(Await(manager_->GetStorageFile(file)), nullptr);
    EXPECT_TRUE(manager_->ContainsItem(file));

    // Now the file is really gone. This lookup also returns null, but it drops the token as well,
    // so looking up a file can change the list.
    fs::remove(Picked() / "a.txt");
    EXPECT_EQ(Await(manager_->GetStorageFile(file)), nullptr);
    EXPECT_FALSE(manager_->ContainsItem(file));
}

TEST_F(AccessTokenObjectsTest, SharedTokensRedeemUntilRemoved) {
    auto share = Testing::RunOn(*ui_, [] { return std::make_shared<ShareStorageAccessWrapper>(); });
    const auto token = share->GetFileTokenForExternalShare(File("b.txt"));
    // A second wrapper redeems what the first one issued, so tokens are not tied to the object
    // that made them.
    auto other = Testing::RunOn(*ui_, [] { return std::make_shared<ShareStorageAccessWrapper>(); });
    EXPECT_EQ(Await(other->RedeemTokenForStorageFile(token))->Name(), "b.txt");
    share->RemoveFileToken(token);
    // After removal, redeeming throws, unlike the future-access manager, which returns null for a
    // token it does not know.
    EXPECT_THROW((void)Await(other->RedeemTokenForStorageFile(token)), plat::ArgumentException);
    // Built on the test's own thread instead of the UI loop, which the constructor refuses.
    EXPECT_THROW(ShareStorageAccessWrapper(), plat::InvalidOperationException);
}

TEST_F(AccessTokenObjectsTest, TheCacheListingHoldsOnlyItsOwnFiles) {
    LocalCacheFilesProvider provider;
    EXPECT_TRUE(Await(provider.GetLocalCacheFiles()).empty());
    const auto cache = temp_.Path() / "data" / "LocalCache";
    // An output stream creates no folders, so the cache folder must already exist by now.
    std::ofstream(cache / "b.bin") << "b";
    std::ofstream(cache / "a.bin") << "a";
    fs::create_directories(cache / "sub");
    // A file in a subfolder must not be listed; the listing covers the top level only, which gives
    // two files and not three.
    std::ofstream(cache / "sub" / "c.bin") << "c";
    const auto files = Await(provider.GetLocalCacheFiles());
    ASSERT_EQ(files.size(), 2U);
    // b.bin was written first, yet a.bin is expected first, so the result goes by name and not by
    // creation.
    EXPECT_EQ(files[0]->Name(), "a.bin");
    EXPECT_EQ(files[1]->Name(), "b.bin");
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Disk
