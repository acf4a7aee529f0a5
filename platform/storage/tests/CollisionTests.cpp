// What each collision option does when the name is taken, and how unique names are formed.

#include "StorageTestSupport.h"
#include <stdexcept>

#include "plat/Exception.h"

namespace plat::storage::testing {
namespace {

constexpr std::int32_t kAlreadyExists = static_cast<std::int32_t>(0x800700B7);

// The task is held while the failure is read: the thread that completed it may drop the last
// reference only after this one.
template <typename T>
void ExpectAlreadyExists(const Task<T>& task) {
    // ADD_FAILURE() does not throw, so the handler below cannot swallow it. An exception of an
    // unrelated type leaves the function and fails the test.
    try {
        (void)task.Get();
        ADD_FAILURE() << "expected an already-exists failure";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.HResult(), kAlreadyExists);
    }
}

// The source holds "new" and the taken name holds "old", so a file's text shows which of the two
// survived an operation.
class CollisionTest : public StorageTest {
protected:
    void SetUp() override {
        folder_ = LocalFolder();
        WriteText(Local() / "src.txt", "new");
        WriteText(Local() / "dst.txt", "old");
    }
    std::shared_ptr<StorageFolder> folder_;
};

enum class Verb { Copy, Move, Rename };

// Drops the copied file so that a copy has the same Task<void> type as a move or a rename. A
// failure of the inner task still comes out of the co_await.
Task<void> Discard(Task<std::shared_ptr<StorageFile>> task) { (void)co_await task; }

TEST_F(CollisionTest, CopyMoveAndRenameOntoATakenName) {
    // Runs all nine pairs of verb and option, each on a freshly built folder.
    for (const auto verb : {Verb::Copy, Verb::Move, Verb::Rename}) {
        for (const auto option : {NameCollisionOption::FailIfExists, NameCollisionOption::GenerateUniqueName,
                                  NameCollisionOption::ReplaceExisting}) {
            SCOPED_TRACE(::testing::Message() << "verb " << static_cast<int>(verb) << " option "
                                              << static_cast<int>(option));
            // Earlier rounds moved or replaced these files. The folder object is also fetched
            // again, as folder_ was obtained before this removal.
            fs::remove_all(Local());
            WriteText(Local() / "src.txt", "new");
            WriteText(Local() / "dst.txt", "old");
            const auto folder = LocalFolder();
            const auto before = Snapshot(Local());
            const auto file = folder->GetFileAsync("src.txt").Get();
            // Gives the three verbs one shape, so the failing and the succeeding branch below can
            // start them in the same way. The captures are references to locals of this round, and
            // each branch finishes the task within the round.
            auto act = [&]() -> Task<void> {
                switch (verb) {
                    case Verb::Copy: return Discard(file->CopyAsync(folder, "dst.txt", option));
                    case Verb::Move: return file->MoveAsync(folder, "dst.txt", option);
                    case Verb::Rename: return file->RenameAsync("dst.txt", option);
                }
                // Reached just for a value outside the enum; it keeps the lambda from running off
                // its end without a result.
                throw std::logic_error("unknown verb");
            };
            if (option == NameCollisionOption::FailIfExists) {
                ExpectAlreadyExists(act());
                // A refused operation must leave both files as they were, including the source of
                // a move.
                EXPECT_EQ(Snapshot(Local()), before);
                continue;
            }
            act().Get();
            std::map<std::string, std::string> expected;
            // Copying keeps the source, while moving and renaming take it away. Copy with
            // GenerateUniqueName thus expects three files, and Move with ReplaceExisting expects
            // just "dst.txt" holding "new".
            if (verb == Verb::Copy) expected["src.txt"] = "file:new";
            if (option == NameCollisionOption::GenerateUniqueName) {
                expected["dst.txt"] = "file:old";
                expected["dst (2).txt"] = "file:new";
            } else {
                expected["dst.txt"] = "file:new";
            }
            // The whole map is compared, so a leftover temporary file would fail the test as
            // surely as a missing one.
            EXPECT_EQ(Snapshot(Local()), expected);
            if (verb != Verb::Copy) {
                // After a move or rename the same object must stand for the file at its new place,
                // under the name really used, and still be readable.
                EXPECT_EQ(file->Name(), option == NameCollisionOption::ReplaceExisting ? "dst.txt" : "dst (2).txt");
                const auto bytes = file->ReadAllBytesAsync().Get();
                EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
            }
        }
    }
}

TEST_F(CollisionTest, CreateFileOnATakenName) {
    // With no option given, a taken name is a failure and the old contents stay.
    ExpectAlreadyExists(folder_->CreateFileAsync("dst.txt"));
    EXPECT_EQ(ReadText(Local() / "dst.txt"), "old");

    EXPECT_EQ(folder_->CreateFileAsync("dst.txt", CreationCollisionOption::OpenIfExists).Get()->Name(), "dst.txt");
    EXPECT_EQ(ReadText(Local() / "dst.txt"), "old");

    EXPECT_EQ(folder_->CreateFileAsync("dst.txt", CreationCollisionOption::GenerateUniqueName).Get()->Name(),
              "dst (2).txt");
    EXPECT_EQ(folder_->CreateFileAsync("dst.txt", CreationCollisionOption::ReplaceExisting).Get()->Name(), "dst.txt");
    // Replacing yields a new empty file and does not reopen the old one.
    EXPECT_EQ(ReadText(Local() / "dst.txt"), "");

    fs::create_directories(Local() / "box" / "inner");
    const auto before = Snapshot(Local());
    // A folder holding the name is a mismatch of kind, reported as an argument error and not as
    // already-exists. Even ReplaceExisting must not remove "box" and what is inside it.
    EXPECT_THROW(folder_->CreateFileAsync("box", CreationCollisionOption::ReplaceExisting).Get(), ArgumentException);
    EXPECT_THROW(folder_->CreateFileAsync("box", CreationCollisionOption::OpenIfExists).Get(), ArgumentException);
    EXPECT_EQ(Snapshot(Local()), before);
}

TEST_F(CollisionTest, CreateFolderOnATakenName) {
    WriteText(Local() / "Photos" / "old.jpg", "jpg");
    ExpectAlreadyExists(folder_->CreateFolderAsync("Photos"));

    const auto opened = folder_->CreateFolderAsync("Photos", CreationCollisionOption::OpenIfExists).Get();
    // The old photo is still listed, so OpenIfExists returned the existing folder and not a new
    // one.
    EXPECT_EQ(opened->GetFilesAsync().Get().size(), 1u);

    EXPECT_EQ(folder_->CreateFolderAsync("Photos", CreationCollisionOption::GenerateUniqueName).Get()->Name(),
              "Photos (2)");

    const auto replaced = folder_->CreateFolderAsync("Photos", CreationCollisionOption::ReplaceExisting).Get();
    EXPECT_TRUE(replaced->GetItemsAsync().Get().empty());
    EXPECT_FALSE(fs::exists(Local() / "Photos" / "old.jpg"));
    for (const auto& item : folder_->GetItemsAsync().Get()) EXPECT_EQ(item->Name().find(".partial"), std::string::npos);

    // The same rule the other way round: a folder does not replace a file.
    EXPECT_THROW(folder_->CreateFolderAsync("dst.txt", CreationCollisionOption::ReplaceExisting).Get(),
                 ArgumentException);
    EXPECT_EQ(ReadText(Local() / "dst.txt"), "old");
}

// The number goes before the last extension and counts up from 2 to the first free name. With
// "a.txt" and "a (2).txt" taken, the result is "a (3).txt". A leading dot does not start an
// extension, so ".profile" becomes ".profile (2)", and in "a.tar.gz" just ".gz" counts as one.
TEST_F(CollisionTest, UniqueNames) {
    struct Case {
        std::vector<std::string> taken;
        std::string desired;
        std::string expected;
        bool folder;
    };
    const std::vector<Case> cases = {
        {{"a.txt", "a (2).txt"}, "a.txt", "a (3).txt", false},
        {{"notes"}, "notes", "notes (2)", false},
        {{".profile"}, ".profile", ".profile (2)", false},
        {{"a.tar.gz"}, "a.tar.gz", "a.tar (2).gz", false},
        {{"Photos"}, "Photos", "Photos (2)", true},
        {{}, "free.txt", "free.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desired);
        fs::remove_all(Local());
        const auto folder = LocalFolder();
        for (const auto& name : c.taken) {
            if (c.folder) {
                fs::create_directories(Local() / name);
            } else {
                WriteText(Local() / name, "taken");
            }
        }
        const auto name = c.folder
                              ? folder->CreateFolderAsync(c.desired, CreationCollisionOption::GenerateUniqueName).Get()->Name()
                              : folder->CreateFileAsync(c.desired, CreationCollisionOption::GenerateUniqueName).Get()->Name();
        EXPECT_EQ(name, c.expected);
        EXPECT_TRUE(fs::exists(Local() / c.expected));
        for (const auto& taken : c.taken) {
            if (!c.folder) {
                // The files already there must keep their text, which shows that the search for a
                // free name did not open and truncate them.
                EXPECT_EQ(ReadText(Local() / taken), "taken");
            }
        }
    }
}

TEST_F(CollisionTest, ListingsAreOrderedByNameBytesAndSkipPartials) {
    fs::remove_all(Local());
    for (const auto* name : {"b", "B", "a", "ä", ".0123456789abcdef.partial"}) WriteText(Local() / name, "x");
    fs::create_directories(Local() / "c");
    std::vector<std::string> names;
    for (const auto& item : LocalFolder()->GetItemsAsync().Get()) names.push_back(item->Name());
    // Files and folders are sorted together by byte value: "B" (0x42) comes before "a" (0x61), and
    // "ä" comes last because its UTF-8 form starts with 0xC3. Six entries were written, and the
    // ".partial" one is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b", "c", "ä"}));
    EXPECT_EQ(LocalFolder()->GetFilesAsync().Get().size(), 4u);
    EXPECT_EQ(LocalFolder()->GetFoldersAsync().Get().size(), 1u);
}

}  // namespace
}  // namespace plat::storage::testing
