/*
 * Checks how library folders are found from a user-dirs file or the home folder, and how the list
 * of users can be replaced. The fixture writes its own user-dirs file and home tree below the test
 * root and installs them as an override, so lookups do not depend on the machine's real settings.
 * TearDown() puts the earlier locations back, because the override outlives a single test object.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "StorageTestSupport.h"
#include "plat/Exception.h"
#include "plat/storage/KnownFolders.h"

namespace plat::storage::testing {
namespace {

class KnownFolderTest : public StorageTest {
protected:
    void SetUp() override {
        // The three entries cover a path based on $HOME, an absolute path and a relative one. The
        // relative one is not accepted, so Videos falls back to "home/Videos".
        WriteText(Root() / "config" / "user-dirs.dirs",
                  "# written by xdg-user-dirs-update\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                  "XDG_MUSIC_DIR=\"" + (Root() / "media" / "music").string() + "\"\n"
                  "XDG_VIDEOS_DIR=relative/ignored\n");
        // "Saved Pictures" is deliberately absent here: the test below expects its path to be
        // named but opening it to fail.
        for (const auto* folder : {"home/Dokumente", "media/music", "home/Pictures/Camera Roll", "home/Videos",
                                   "home/Downloads", "home/Pictures/Screenshots"}) {
            fs::create_directories(Root() / folder);
        }
        previous_ = KnownFolders::SetLocationsOverride(
            KnownFolders::Locations{Root() / "config" / "user-dirs.dirs", Root() / "home"});
    }
    void TearDown() override { KnownFolders::SetLocationsOverride(previous_); }

    std::optional<KnownFolders::Locations> previous_;
};

TEST_F(KnownFolderTest, LibrariesComeFromTheUserDirsFileOrTheHomeFolder) {
    const struct {
        KnownFolderId id;
        const char* expected;
    } cases[] = {
        {KnownFolderId::DocumentsLibrary, "home/Dokumente"},
        {KnownFolderId::MusicLibrary, "media/music"},
        {KnownFolderId::PicturesLibrary, "home/Pictures"},
        {KnownFolderId::VideosLibrary, "home/Videos"},
        {KnownFolderId::DownloadsFolder, "home/Downloads"},
        {KnownFolderId::CameraRoll, "home/Pictures/Camera Roll"},
        {KnownFolderId::SavedPictures, "home/Pictures/Saved Pictures"},
        {KnownFolderId::Screenshots, "home/Pictures/Screenshots"},
    };
    for (const auto& c : cases) {
        // PathOf() works out a location without needing it to exist. Pictures and Downloads have
        // no entry in the file and so come from the home folder.
        EXPECT_EQ(KnownFolders::PathOf(c.id), Root() / c.expected) << static_cast<int>(c.id);
    }
    // A resolved library is reachable and protected.
    auto documents = KnownFolders::GetFolderForUserAsync(nullptr, KnownFolderId::DocumentsLibrary);
    ASSERT_TRUE(documents.WaitFor(std::chrono::seconds(30)));
    EXPECT_EQ(documents.Get()->Name(), "Dokumente");
    // Protection is looked up by the resolved path, hence the canonical form of the expected
    // folder.
    EXPECT_TRUE(Environment().IsProtectedRoot(fs::canonical(Root() / "home" / "Dokumente")));
    auto saved = KnownFolders::GetFolderForUserAsync(nullptr, KnownFolderId::SavedPictures);
    ASSERT_TRUE(saved.WaitFor(std::chrono::seconds(30)));
    EXPECT_THROW((void)saved.Get(), FileNotFoundException);
    // Numbers with no supported library behind them must be refused and not mapped to some default
    // folder.
    for (const auto id : {0, 3, 4, 17}) {
        EXPECT_THROW((void)KnownFolders::PathOf(static_cast<KnownFolderId>(id)), NotSupportedException) << id;
    }
}

TEST_F(KnownFolderTest, TheUserListIsTheProcesssUserUnlessSet) {
    const auto users = appmodel::User::FindAllAsync().Get();
    ASSERT_EQ(users.size(), 1U);
    EXPECT_EQ(users[0]->AuthenticationStatus(), appmodel::UserAuthenticationStatus::LocallyAuthenticated);
    EXPECT_EQ(users[0]->Type(), appmodel::UserType::LocalUser);
    // An empty list is an override in its own right, meaning no users at all. The earlier value is
    // kept and put back below so that later tests see the usual user again.
    const auto previous = appmodel::User::SetUsersOverride(std::vector<std::shared_ptr<appmodel::User>>{});
    EXPECT_TRUE(appmodel::User::FindAllAsync().Get().empty());
    appmodel::User::SetUsersOverride(previous);
}

}  // namespace
}  // namespace plat::storage::testing
