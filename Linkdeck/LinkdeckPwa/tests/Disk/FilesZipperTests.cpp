// Archives of files and folders, checked with the system's unzip and zipinfo.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "LinkdeckPwa/WebObjects/Disk/FilesZipper.h"
#include "Support/DiskFiles.h"
#include "Support/Process.h"
#include "plat/Exception.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa::WebObjects::Disk {
namespace {

namespace fs = std::filesystem;
using Testing::Await;
using Testing::ReadText;
using Testing::WriteText;
using plat::storage::ApplicationDataFolders;

constexpr std::int32_t kReplaceExisting = 1;
constexpr std::int32_t kFailIfExists = 2;

// A final newline adds no empty element: "a.txt\nb.txt\n" gives two lines, and empty text gives an
// empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class FilesZipperTest : public ::testing::Test {
protected:
    // The three folders are requested for their side effect of existing on disk. Later checks list
    // LocalCache and call fs::is_empty on TempState, which would throw on a missing directory.
    FilesZipperTest() : scope_(temp_.Path() / "data") {
        (void)ApplicationDataFolders::LocalFolder();
        (void)ApplicationDataFolders::LocalCacheFolder();
        (void)ApplicationDataFolders::TemporaryFolder();
    }

    [[nodiscard]] fs::path Data() const { return temp_.Path() / "data"; }
    [[nodiscard]] fs::path Temp() const { return Data() / "TempState"; }
    [[nodiscard]] fs::path Cache() const { return Data() / "LocalCache"; }
    [[nodiscard]] fs::path Local() const { return Data() / "LocalState"; }

    [[nodiscard]] static std::shared_ptr<StorageItemWrapper> File(const fs::path& path) { return Testing::FileAt(path); }
    [[nodiscard]] static std::shared_ptr<StorageFolderWrapper> Folder(const fs::path& path) { return Testing::FolderAt(path); }
    // Tests the archive's integrity quietly and accepts only status 0. An archive without entries
    // yields a warning status instead, so this returns false for it and the empty case has to run
    // unzip itself.
    [[nodiscard]] static bool Valid(const fs::path& archive) {
        return Testing::RunProcess({LINKDECKPWA_UNZIP, "-tqq", archive.string()}).exitCode == 0;
    }
    // zipinfo prints one name per line in the archive's own order, so comparing against a vector
    // checks the order of entries as well as their names.
    [[nodiscard]] static std::vector<std::string> Entries(const fs::path& archive) {
        return Lines(Testing::RunProcess({LINKDECKPWA_ZIPINFO, "-1", archive.string()}).output);
    }
    [[nodiscard]] static std::string Verbose(const fs::path& archive) {
        return Testing::RunProcess({LINKDECKPWA_ZIPINFO, "-v", archive.string()}).output;
    }

    plat::appmodel::testing::TempFolder temp_;
    plat::storage::ScopedStorageEnvironment scope_;
    FilesZipper zipper_;
};

TEST_F(FilesZipperTest, FilesAreDeflatedOnceEachAndTheStagingFolderGoes) {
    // A long run of one character compresses well, so at least this entry should be stored as
    // deflated. The check below looks for that word anywhere in the listing and doesn't tie it to
    // one entry.
    WriteText(Local() / "a.txt", std::string(4096, 'a'));
    WriteText(Local() / "sub" / "b.txt", "bee");
    const auto archive = Await(zipper_.CreateTempZipFromFiles({File(Local() / "a.txt"), File(Local() / "sub" / "b.txt")},
                                                              "photos", kReplaceExisting));
    EXPECT_EQ(fs::path(archive->Path()), Temp() / "photos.zip");
    EXPECT_TRUE(Valid(Temp() / "photos.zip"));
    // Files are stored flat under their own names: sub/b.txt becomes b.txt, without its folder.
    EXPECT_EQ(Entries(Temp() / "photos.zip"), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_NE(Verbose(Temp() / "photos.zip").find("deflated"), std::string::npos);
    // Staging happens in a LocalCache folder named after the archive. It must be gone afterwards,
    // while the source file stays where it was.
    EXPECT_FALSE(fs::exists(Cache() / "photos"));
    EXPECT_TRUE(fs::exists(Local() / "a.txt"));

    // A second archive of the name replaces the first.
    const auto again = Await(zipper_.CreateTempZipFromFiles({File(Local() / "sub" / "b.txt")}, "photos", kFailIfExists));
    // The option passed was kFailIfExists, yet the existing photos.zip was replaced, so that
    // option doesn't protect the archive itself. a.txt is gone because the new archive isn't
    // merged with the old one.
    EXPECT_EQ(Entries(Temp() / "photos.zip"), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(fs::path(again->Path()), Temp() / "photos.zip");
}

TEST_F(FilesZipperTest, NoFilesGiveTheEmptyArchiveAndTwoOfOneNameFail) {
    (void)Await(zipper_.CreateTempZipFromFiles({}, "empty", kReplaceExisting));
    // unzip reports an empty archive with its warning status (1), not an error (2 and up).
    const auto tested = Testing::RunProcess({LINKDECKPWA_UNZIP, "-t", (Temp() / "empty.zip").string()});
    EXPECT_EQ(tested.exitCode, 1);
    EXPECT_NE(tested.output.find("zipfile is empty"), std::string::npos) << tested.output;
    // With no entries, a zip file is just its end of central directory record, which takes 22
    // bytes when it carries no comment.
    EXPECT_EQ(fs::file_size(Temp() / "empty.zip"), 22U);

    // Since entries are flat, these two files would both become a.txt. The call must throw even
    // with kReplaceExisting, rather than let one silently displace the other, and leave no partial
    // archive behind.
    WriteText(Local() / "a.txt", "1");
    WriteText(Local() / "sub" / "a.txt", "2");
    EXPECT_THROW(
        (void)Await(zipper_.CreateTempZipFromFiles({File(Local() / "a.txt"), File(Local() / "sub" / "a.txt")}, "twice",
                                                   kReplaceExisting)),
        plat::Exception);
    EXPECT_FALSE(fs::exists(Temp() / "twice.zip"));
}

TEST_F(FilesZipperTest, AScratchFolderKeepsItsTreeButNotItsLinksAndGoesAfterwards) {
    const auto folder = Cache() / "bundle";
    WriteText(folder / "top.txt", "top");
    WriteText(folder / "nested" / "deeper" / "leaf.txt", "leaf");
    fs::create_directories(folder / "nested" / "empty");
    // The target lies outside the folder being archived. Following link.txt would pull it into the
    // archive, and following linkdir would lead back to the root that holds this very folder.
    WriteText(temp_.Path() / "secret.txt", "secret");
    fs::create_symlink(temp_.Path() / "secret.txt", folder / "link.txt");
    fs::create_directory_symlink(temp_.Path(), folder / "linkdir");
    (void)Await(zipper_.CreateTempZipFromFolder(Folder(folder), "bundle"));
    EXPECT_TRUE(Valid(Temp() / "bundle.zip"));
    // Names are relative to the folder, with no "bundle/" in front. Only the empty directory gets
    // an entry of its own, marked by the trailing slash; nested and deeper are implied by the file
    // path.
    EXPECT_EQ(Entries(Temp() / "bundle.zip"),
              (std::vector<std::string>{"nested/deeper/leaf.txt", "top.txt", "nested/empty/"}));
    // A folder under LocalCache counts as scratch and is deleted once archived. Deletion must
    // remove the links themselves and not what they point to, hence the check on secret.txt.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(temp_.Path() / "secret.txt"));
}

TEST_F(FilesZipperTest, AUsersFolderIsArchivedAndLeftInPlace) {
    const auto user = temp_.Path() / "Documents" / "trip";
    WriteText(user / "day1.txt", "one");
    // Documents lies outside the app's data root, so access is granted before the folder is
    // opened.
    scope_.Environment().Grant(temp_.Path() / "Documents");
    (void)Await(zipper_.CreateTempZipFromFolder(Folder(user), "trip"));
    EXPECT_EQ(Entries(Temp() / "trip.zip"), std::vector<std::string>{"day1.txt"});
    EXPECT_TRUE(fs::exists(user / "day1.txt"));

    // The local folder is the app's, but not scratch: it stays too.
    WriteText(Local() / "kept" / "x.txt", "x");
    (void)Await(zipper_.CreateTempZipFromFolder(Folder(Local() / "kept"), "kept"));
    EXPECT_TRUE(fs::exists(Local() / "kept" / "x.txt"));
}

TEST_F(FilesZipperTest, BadNamesAndOptionsCreateNothing) {
    WriteText(Local() / "a.txt", "a");
    WriteText(Cache() / "folder" / "f.txt", "f");
    // Comparing with the end iterator is true for an empty directory. The folder was just written,
    // so this must be false; it confirms that the count taken at the end starts from a cache that
    // isn't empty.
    const auto before = fs::directory_iterator(Cache()) == fs::directory_iterator();
    // Covers empty and dot names, both kinds of separator, and length: 252 characters plus ".zip"
    // make 256, one more than the usual limit of 255 for a file name.
    for (const std::string& name : std::vector<std::string>{"", "..", ".", "a/b", "../x", "a\\b", std::string(252, 'n')}) {
        EXPECT_THROW((void)Await(zipper_.CreateTempZipFromFiles({File(Local() / "a.txt")}, name, kReplaceExisting)),
                     plat::ArgumentException)
            << name;
        EXPECT_THROW((void)Await(zipper_.CreateTempZipFromFolder(Folder(Cache() / "folder"), name)),
                     plat::ArgumentException)
            << name;
    }
    for (const std::int32_t option : {-1, 4}) {
        EXPECT_THROW((void)Await(zipper_.CreateTempZipFromFiles({File(Local() / "a.txt")}, "ok", option)),
                     plat::ArgumentException);
    }
    EXPECT_FALSE(before);
    // Only the prepared folder remains, so no refused call left a staging folder behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Cache()), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(Temp()));
    // This is where "../x" would have led from LocalCache had it been used as a staging folder
    // name.
    EXPECT_FALSE(fs::exists(Data() / "x"));
    // The folder sits in LocalCache, where a successful call would have deleted it. A refused name
    // must leave it untouched.
    EXPECT_TRUE(fs::exists(Cache() / "folder" / "f.txt"));
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Disk
