// The file and folder operations of the disk utilities over a fixture tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/DiskUtils.h"
#include "Support/DiskFiles.h"
#include "Support/Loops.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/appmodel/User.h"
#include "plat/datatransfer/Clipboard.h"
#include "plat/storage/KnownFolders.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa {
namespace {

namespace fs = std::filesystem;
using plat::storage::ApplicationDataFolders;
using Testing::Await;
using Testing::ReadText;
using Testing::Snapshot;
using Testing::WriteText;
using WebObjects::Disk::StorageFolderWrapper;
using WebObjects::Disk::StorageItemWrapper;

// Collision options travel as plain numbers, and each operation accepts its own range: 3 is valid
// for CreateFolder but refused by RenameStorageFile, and CreateFolder refuses 4.
constexpr std::int32_t kFailIfExists = 2;
constexpr std::int32_t kOpenIfExists = 3;

// Builds a small tree in the local folder and a DiskUtils created on an event loop. Operations are
// mostly started on that loop through OnUi, while the test thread waits for the result and then
// reads the disk itself.
class DiskUtilsFilesTest : public ::testing::Test {
protected:
    // The two files named a.txt hold different texts, so after a copy the content tells which
    // source it came from. The folder "out" starts empty and serves as the target.
    DiskUtilsFilesTest() : scope_(temp_.Path() / "data") {
        WriteText(Local() / "tree" / "top.txt", "top");
        WriteText(Local() / "tree" / "sub" / "deeper" / "leaf.txt", "leaf");
        fs::create_directories(Local() / "tree" / "empty");
        WriteText(Local() / "a.txt", "first");
        WriteText(Local() / "other" / "a.txt", "second");
        fs::create_directories(Local() / "out");
        disk_ = Testing::RunOn(*ui_, [] { return std::make_shared<DiskUtils>(); });
    }

    [[nodiscard]] fs::path Local() const { return temp_.Path() / "data" / "LocalState"; }
    [[nodiscard]] static std::shared_ptr<StorageItemWrapper> File(const fs::path& path) { return Testing::FileAt(path); }
    [[nodiscard]] static std::shared_ptr<StorageFolderWrapper> Folder(const fs::path& path) { return Testing::FolderAt(path); }
    // Starts the call on the event loop and waits for its task on the calling thread. The wait
    // stays off the loop, which remains free to run whatever the operation continues there.
    template <typename F>
    auto OnUi(F call) {
        return Await(Testing::RunOn(*ui_, call));
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    // Must come before scope_, which is built from its path, and is destroyed after it. The loop
    // and the disk object are declared last, so they are gone before the storage scope ends.
    plat::appmodel::testing::TempFolder temp_;
    plat::storage::ScopedStorageEnvironment scope_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<DiskUtils> disk_;
};

TEST_F(DiskUtilsFilesTest, FolderCopiesKeepTheTreeReplaceAnOldCopyAndRefuseThemselves) {
    // An older copy with an extra file is already in place. The snapshots below can be equal only
    // if that file is gone, so a copy that merged into the old folder would fail.
    WriteText(Local() / "out" / "tree" / "stale.txt", "stale");
    const auto copy = OnUi([&] { return disk_->CopyStorageFolder(Folder(Local() / "tree"), Folder(Local() / "out")); });
    EXPECT_EQ(fs::path(copy->Path()), Local() / "out" / "tree");
    EXPECT_EQ(Snapshot(Local() / "out" / "tree"), Snapshot(Local() / "tree"));

    const auto before = Snapshot(Local());
    // Copying into the parent would make the source its own target, which matters because a copy
    // replaces what it finds there. The other two targets are the source itself and a folder
    // inside it, where the copy would become part of what is being copied.
    for (const auto& parent : {Local(), Local() / "tree", Local() / "tree" / "sub"}) {
        EXPECT_THROW((void)OnUi([&] { return disk_->CopyStorageFolder(Folder(Local() / "tree"), Folder(parent)); }),
                     plat::ArgumentException)
            << parent;
    }
    // The refusals come before any change, so neither the source nor a partial copy is touched.
    EXPECT_EQ(Snapshot(Local()), before);
}

TEST_F(DiskUtilsFilesTest, CopiesTakeUniqueNamesAndStopAtAFailure) {
    // A single file copy keeps the existing file and takes the next free name, which the returned
    // wrapper reports.
    EXPECT_EQ(OnUi([&] { return disk_->CopyToFolder(File(Local() / "a.txt"), Folder(Local() / "other")); })->Name(),
              "a (2).txt");

    // The failure is set for the folder "tree", so it strikes the second of the three files below
    // and is then used up.
    scope_.Environment().FailNext(plat::storage::StorageOperation::Copy, static_cast<std::int32_t>(0x80070005),
                                  Local() / "tree");
    const std::vector files{File(Local() / "a.txt"), File(Local() / "tree" / "top.txt"), File(Local() / "other" / "a.txt")};
    EXPECT_THROW((void)OnUi([&] { return disk_->CopyFilesToFolder(files, Folder(Local() / "out")); }),
                 plat::UnauthorizedAccessException);
    // The first copy stays, the second failed and the third was not attempted. Copies made before
    // a failure are not rolled back.
    EXPECT_EQ(Snapshot(Local() / "out"), (std::map<std::string, std::string>{{"a.txt", "file:first"}}));

    // The a.txt left by the failed run still holds its name, so the two new files become "a
    // (2).txt" and "a (3).txt", in the order of the list.
    EXPECT_TRUE(OnUi([&] {
        return disk_->CopyFilesToFolder({File(Local() / "a.txt"), File(Local() / "other" / "a.txt")},
                                        Folder(Local() / "out"));
    }));
    EXPECT_EQ(ReadText(Local() / "out" / "a (2).txt"), "first");
    EXPECT_EQ(ReadText(Local() / "out" / "a (3).txt"), "second");
    // An empty list is a success with nothing to do, not an argument error.
    EXPECT_TRUE(OnUi([&] { return disk_->CopyFilesToFolder({}, Folder(Local() / "out")); }));
}

TEST_F(DiskUtilsFilesTest, ReplacingCopiesAndMoves) {
    // The source comes first and the file to be replaced second. Unlike the folder copies above,
    // the target keeps its name and takes the new content.
    EXPECT_TRUE(OnUi([&] { return disk_->CopyAndReplaceAsync(File(Local() / "a.txt"), File(Local() / "other" / "a.txt")); }));
    EXPECT_EQ(ReadText(Local() / "other" / "a.txt"), "first");
    WriteText(Local() / "b.txt", "bee");
    // The content "bee" ends up under the target's name and the source is gone, so a wrapper for
    // b.txt no longer has a file behind it.
    EXPECT_TRUE(OnUi([&] { return disk_->MoveAndReplaceAsync(File(Local() / "b.txt"), File(Local() / "a.txt")); }));
    EXPECT_EQ(ReadText(Local() / "a.txt"), "bee");
    EXPECT_FALSE(fs::exists(Local() / "b.txt"));
}

TEST_F(DiskUtilsFilesTest, RenamesCreatesDeletesAndExistence) {
    WriteText(Local() / "top.txt", "taken");
    // With this option a taken name makes the rename fail, and the content of top.txt is checked
    // afterwards to show that it was not overwritten.
    EXPECT_THROW((void)OnUi([&] { return disk_->RenameStorageFile(File(Local() / "a.txt"), "top.txt", kFailIfExists); }),
                 plat::Exception);
    // The name z.txt is free, so the exception comes from the option value alone.
    EXPECT_THROW((void)OnUi([&] { return disk_->RenameStorageFile(File(Local() / "a.txt"), "z.txt", 3); }),
                 plat::ArgumentException);
    EXPECT_EQ(ReadText(Local() / "top.txt"), "taken");
    const auto lines = log_->Lines();
    // A failed operation is logged as an error as well as thrown, so the log shows it even if the
    // caller swallows the exception.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.level == Brindlewave::UiCommon::level_enum::err && line.line.find("ex=") != std::string::npos;
    }));

    // Opens the folder that is already there and keeps its files, where a replacing option would
    // have lost top.txt.
    const auto tree = OnUi([&] { return disk_->CreateFolder(Folder(Local()), "tree", kOpenIfExists); });
    EXPECT_EQ(fs::path(tree->Path()), Local() / "tree");
    EXPECT_TRUE(fs::exists(Local() / "tree" / "top.txt"));
    // The option is checked before anything is created, so no folder "x" is left behind.
    EXPECT_THROW((void)OnUi([&] { return disk_->CreateFolder(Folder(Local()), "x", 4); }), plat::ArgumentException);
    EXPECT_FALSE(fs::exists(Local() / "x"));

    const auto file = File(Local() / "a.txt");
    EXPECT_TRUE(OnUi([&] { return disk_->StorageFileExists(file); }));
    // The second deletion of the same file gives false instead of throwing. The method is static,
    // so it is called here without the disk object or its loop.
    EXPECT_TRUE(Await(DiskUtils::SafeDeleteStorageItem(file->StorageFile())));
    EXPECT_FALSE(Await(DiskUtils::SafeDeleteStorageItem(file->StorageFile())));
    // The wrapper outlives its file, and existence is looked up at the time of the call rather
    // than remembered from its creation.
    EXPECT_FALSE(OnUi([&] { return disk_->StorageFileExists(file); }));
    EXPECT_TRUE(OnUi([&] { return disk_->DeleteStorageFile(File(Local() / "top.txt")); }));
    EXPECT_FALSE(fs::exists(Local() / "top.txt"));
    // The real figure depends on the machine running the test, so the check asks just for more
    // than zero.
    EXPECT_GT(OnUi([&] { return disk_->GetAvailableFreeSpace(); }), 0U);
}

TEST_F(DiskUtilsFilesTest, FileContentIsDecodedByItsMarkAndReadOnlyFromAppFolders) {
    // The expected text is UTF-8 for every input encoding, and a byte order mark is not part of
    // it. The UTF-16 and UTF-32 inputs give their length explicitly because they contain zero
    // bytes, at which a plain C string would end. The little-endian UTF-32 mark begins with the
    // same two bytes as the UTF-16 one, so a decoder must test the longer mark first. An invalid
    // byte is replaced and does not fail the read.
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain", "h\xC3\xA9", "h\xC3\xA9"},
        {"utf8-bom", "\xEF\xBB\xBFok", "ok"},
        {"invalid", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"utf16le", std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},
        {"utf16be", std::string("\xFE\xFF\0h\xD8\x3D\xDE\x00", 8), "h\xF0\x9F\x98\x80"},
        {"utf32le", std::string("\xFF\xFE\0\0h\0\0\0", 8), "h"},
        {"utf32be", std::string("\0\0\xFE\xFF\0\0\0h", 8), "h"},
    };
    for (const auto& c : cases) {
        WriteText(Local() / c.name, c.bytes);
        EXPECT_EQ(OnUi([&] { return disk_->GetFileContent((Local() / c.name).string()); }), c.text) << c.name;
    }
    WriteText(temp_.Path() / "outside.txt", "secret");
    // With access granted, the storage layer has no reason to refuse the file. The exception must
    // therefore come from the rule that content is read from app folders.
    scope_.Environment().Grant(temp_.Path() / "outside.txt");
    EXPECT_THROW((void)OnUi([&] { return disk_->GetFileContent((temp_.Path() / "outside.txt").string()); }),
                 plat::UnauthorizedAccessException);
    // This path starts with the local folder as text but climbs two levels, from LocalState to
    // data to the temporary folder. A check of the prefix without resolving the steps up would let
    // it through.
    EXPECT_THROW((void)OnUi([&] { return disk_->GetFileContent((Local() / ".." / ".." / "outside.txt").string()); }),
                 plat::UnauthorizedAccessException);
    EXPECT_EQ(OnUi([&] { return disk_->GetStorageFile((Local() / "a.txt").string()); })->Name(), "a.txt");
    // Awaited directly from the test thread, without going through the loop as the neighbouring
    // calls do.
    EXPECT_EQ(Await(disk_->GetStorageFolder(Local().string()))->Name(), "LocalState");
    EXPECT_THROW((void)OnUi([&] { return disk_->GetStorageFile("/etc/passwd"); }), plat::Exception);
}

TEST_F(DiskUtilsFilesTest, KnownFoldersComeFromTheUserDirsFileWithOrWithoutUsers) {
    const auto home = temp_.Path() / "home";
    // The entry refers to $HOME, which has to expand to the home folder given in the override and
    // not to that of the user running the test.
    WriteText(temp_.Path() / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    fs::create_directories(home / "Fetched");
    fs::create_directories(home / "Pictures" / "Camera Roll");
    // The override is shared by the whole process, so the former value is kept and put back at the
    // end for later tests.
    const auto previous = plat::storage::KnownFolders::SetLocationsOverride(
        plat::storage::KnownFolders::Locations{temp_.Path() / "user-dirs.dirs", home});
    // The folder is named Fetched, so this result can come only from the file's entry and not from
    // a default name.
    EXPECT_EQ(fs::path(OnUi([&] { return disk_->GetKnownFolder(16); })->Path()), home / "Fetched");
    // With an empty user list the lookup must still work. The file has no entry for pictures
    // either, so the path comes from the default below the home folder.
    const auto users = plat::appmodel::User::SetUsersOverride(std::vector<std::shared_ptr<plat::appmodel::User>>{});
    EXPECT_EQ(fs::path(OnUi([&] { return disk_->GetKnownFolder(1); })->Path()), home / "Pictures" / "Camera Roll");
    plat::appmodel::User::SetUsersOverride(users);
    // A known number without support and a number outside the range fail with different
    // exceptions.
    EXPECT_THROW((void)OnUi([&] { return disk_->GetKnownFolder(3); }), plat::NotSupportedException);
    EXPECT_THROW((void)OnUi([&] { return disk_->GetKnownFolder(17); }), plat::ArgumentException);
    plat::storage::KnownFolders::SetLocationsOverride(previous);
}

TEST_F(DiskUtilsFilesTest, ClipboardCopiesAskForACopyOfTheFiles) {
    plat::datatransfer::ScopedClipboard clipboard;
    // An image goes to the clipboard in two forms, as a bitmap and as a storage item, so targets
    // that take pictures and targets that take files can both paste it.
    EXPECT_TRUE(OnUi([&] { return disk_->CopyImageFile(File(Local() / "a.txt")); }));
    // An empty list still replaces the clipboard content, which gives the second recorded call
    // with an empty item list.
    EXPECT_TRUE(OnUi([&] { return disk_->CopyStorageFiles({}); }));
    const auto calls = plat::datatransfer::Clipboard::SetContentCalls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_TRUE(calls[0]->Contains(plat::datatransfer::StandardDataFormats::Bitmap));
    const auto items = Await(calls[0]->GetStorageItemsAsync());
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0]->Name(), "a.txt");
    EXPECT_TRUE(calls[0]->StorageItemsReadOnly());
    // Asking for a copy, together with the read-only items, tells the pasting side to leave the
    // source file in place.
    EXPECT_EQ(calls[0]->RequestedOperation(), plat::datatransfer::DataPackageOperation::Copy);
    EXPECT_TRUE(Await(calls[1]->GetStorageItemsAsync()).empty());
    EXPECT_EQ(calls[1]->RequestedOperation(), plat::datatransfer::DataPackageOperation::Copy);

    // Set after the recorded calls were read, so the two-call count above is unaffected. A
    // clipboard failure reaches the caller as an exception and is not turned into false.
    plat::datatransfer::Clipboard::FailNext(static_cast<std::int32_t>(0x800401D0));
    EXPECT_THROW((void)OnUi([&] { return disk_->CopyStorageFiles({}); }), plat::PlatformException);
}

}  // namespace
}  // namespace LinkdeckPwa
