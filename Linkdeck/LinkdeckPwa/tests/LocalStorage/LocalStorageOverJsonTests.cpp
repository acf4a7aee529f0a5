#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "Common/Cipher/PassthroughCipher.h"
#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverJson.h"
#include "Support/ProtectingCipher.h"
#include "Support/TempFolder.h"
#include "plat/Exception.h"
#include "plat/security/InMemoryDataProtection.h"

namespace LinkdeckPwa::WebObjects::LocalStorage {
namespace {

using Brindlewave::Utils::Persistence::StoreFile;

enum class CipherKind { Passthrough, Protecting };

[[nodiscard]] std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class LocalStorageOverJsonTest : public ::testing::TestWithParam<CipherKind> {
protected:
    [[nodiscard]] std::shared_ptr<Brindlewave::Cipher::ICipher> Cipher() const {
        if (GetParam() == CipherKind::Passthrough) {
            return std::make_shared<Brindlewave::Cipher::PassthroughCipher>();
        }
        return std::make_shared<Testing::ProtectingCipher>(protection_);
    }

    [[nodiscard]] std::shared_ptr<LocalStorageOverJson> Open(StoreFile::ContentWriter writer = {}) {
        auto storage = std::make_shared<LocalStorageOverJson>(File(), std::move(writer));
        storage->SetCipher(Cipher());
        storage->Init().Get();
        return storage;
    }

    // The file's object, unsealed.
    [[nodiscard]] nlohmann::ordered_json FileObject() const {
        return nlohmann::ordered_json::parse(Cipher()->Decrypt(ReadFile(File())).Get());
    }

    [[nodiscard]] std::filesystem::path File() const {
        return folder_.Path() / LocalStorageOverJson::kFileName;
    }

    Testing::TempFolder folder_;
    std::shared_ptr<plat::security::InMemoryDataProtection> protection_ =
        std::make_shared<plat::security::InMemoryDataProtection>();
};

TEST_P(LocalStorageOverJsonTest, ItemsSurviveANewInstanceInSlotOrder) {
    auto storage = Open();
    storage->SetItem("a", "1");
    storage->SetItem("b", "2");
    storage->SetItem("c", std::nullopt);
    storage->SetItem("d", "4");
    storage->RemoveItem("b");
    storage->SetItem("e", "5");  // takes b's slot
    storage->Fini().Get();

    auto reopened = Open();
    EXPECT_EQ(reopened->GetLength(), 4);
    const std::vector<std::string> expected = {"a", "e", "c", "d"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reopened->KeyAt(static_cast<std::int32_t>(i)), expected[i]);
    }
    EXPECT_EQ(reopened->GetItem("e"), "5");
    EXPECT_EQ(reopened->GetItem("c"), NullRepresentation);
    EXPECT_FALSE(reopened->HasKey("c"));
    EXPECT_TRUE(FileObject()["c"].is_null());
    const auto raw = ReadFile(File());
    ASSERT_GE(raw.size(), 3u);
    EXPECT_NE(raw.substr(0, 3), "\xEF\xBB\xBF");
    if (GetParam() == CipherKind::Protecting) {
        EXPECT_EQ(raw.find("\"a\""), std::string::npos);
    }
    reopened->Fini().Get();
}

// Writes are held through the data protection's completions.
class LocalStorageWhileWritingTest : public LocalStorageOverJsonTest {};

TEST_P(LocalStorageWhileWritingTest, ChangesDuringOneWriteCauseExactlyOneMoreWrite) {
    auto storage = Open();
    protection_->HoldCompletions();
    storage->SetItem("first", "1");
    protection_->WhenHeld(1).Get();
    storage->SetItem("x", "1");
    storage->SetItem("y", "2");
    storage->SetItem("z", "3");
    // Fini waits for the pending write too; it must be running before the writes complete.
    auto fini = storage->Fini();
    protection_->ReleaseCompletions();
    fini.Get();
    EXPECT_EQ(protection_->ProtectCalls(), 2u);
    EXPECT_EQ(FileObject().size(), 4u);
}

TEST_P(LocalStorageOverJsonTest, ChangeJustBeforeFiniReachesTheFile) {
    auto storage = Open();
    storage->SetItem("early", "1");
    storage->SetItem("late", "2");
    storage->Fini().Get();
    EXPECT_EQ(FileObject().value("late", ""), "2");
}

TEST_P(LocalStorageOverJsonTest, FailingWriteLeavesTheOldFileWhole) {
    auto storage = Open();
    storage->SetItem("k", "old");
    storage->Fini().Get();
    const auto before = ReadFile(File());

    auto failing = Open([](int fd, std::string_view text) {
        StoreFile::WriteAll(fd, text.substr(0, text.size() / 2));
        throw plat::IOException("disk full");
    });
    const Brindlewave::Testing::ScopedRecordingLogger log;
    failing->SetItem("k", "new");
    failing->Fini().Get();
    bool reported = false;
    for (const auto& line : log->Lines()) {
        reported = reported || (line.level == Brindlewave::UiCommon::level_enum::critical &&
                                line.line.find("Unable to persist: disk full") != std::string::npos);
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_EQ(Open()->GetItem("k"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_P(LocalStorageOverJsonTest, CorruptFileGivesAnEmptyStoreAndAReport) {
    { std::ofstream(File()) << "not what the cipher wrote {"; }
    auto reporting = std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    const Brindlewave::Testing::ScopedErrorReporter scoped(reporting);
    auto storage = Open();
    EXPECT_EQ(storage->GetLength(), 0);
    const auto errors = reporting->Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].module, "LocalStorage");
    EXPECT_TRUE(errors[0].error.starts_with(
        "Unable to load from disk, localStorage will be empty: "));
    EXPECT_NE(errors[0].error.find(", HRESULT=-"), std::string::npos);
    storage->SetItem("k", "v");
    storage->Fini().Get();
    EXPECT_EQ(Open()->GetItem("k"), "v");
}

TEST_P(LocalStorageOverJsonTest, FirstMemoryOnlyItemStaysOutOfTheFile) {
    auto storage = Open();
    storage->SetItem("x.appPackagesNotificationslist.1", "first");
    storage->SetItem("plain", "p");
    storage->SetItem("y.appPackagesNotificationslist.2", "second");
    storage->Fini().Get();
    EXPECT_EQ(storage->GetItem("x.appPackagesNotificationslist.1"), "first");

    auto reopened = Open();
    EXPECT_FALSE(reopened->HasKey("x.appPackagesNotificationslist.1"));
    EXPECT_EQ(reopened->GetItem("y.appPackagesNotificationslist.2"), "second");
    EXPECT_EQ(reopened->GetItem("plain"), "p");
}

TEST_P(LocalStorageOverJsonTest, SetItemAfterFiniChangesMemoryOnly) {
    auto storage = Open();
    storage->SetItem("k", "before");
    storage->Fini().Get();
    storage->SetItem("k", "after");
    EXPECT_EQ(storage->GetItem("k"), "after");
    EXPECT_EQ(FileObject().value("k", ""), "before");
}

TEST_P(LocalStorageOverJsonTest, LogsKeysAndLengthsNeverValues) {
    const Brindlewave::Testing::ScopedRecordingLogger log;
    auto storage = Open();
    storage->SetItem("token", "secret-token-value");
    EXPECT_EQ(storage->GetItem("token"), "secret-token-value");
    storage->Fini().Get();
    (void)Open()->GetItem("token");
    bool keyLogged = false;
    for (const auto& line : log->Lines()) {
        EXPECT_EQ(line.line.find("secret-token"), std::string::npos) << line.line;
        EXPECT_EQ(line.pii.find("secret-token"), std::string::npos) << line.pii;
        keyLogged = keyLogged || line.pii.find("token (18 chars)") != std::string::npos;
    }
    EXPECT_TRUE(keyLogged);
}

INSTANTIATE_TEST_SUITE_P(Ciphers, LocalStorageOverJsonTest,
                         ::testing::Values(CipherKind::Passthrough, CipherKind::Protecting));
INSTANTIATE_TEST_SUITE_P(Protecting, LocalStorageWhileWritingTest,
                         ::testing::Values(CipherKind::Protecting));

// Operations on a fresh in-memory store, then the expected KeyAt for each index.
struct KeyAtCase {
    const char* name;
    std::vector<std::pair<char, std::string>> steps;  // '+' set, '-' remove, 'c' clear
    std::vector<std::string> keys;
};

TEST(LocalStorageOverJsonKeyAt, FollowsSlotOrder) {
    const std::vector<KeyAtCase> cases = {
        {"insertion order", {{'+', "a"}, {'+', "b"}, {'+', "c"}}, {"a", "b", "c"}},
        {"a freed slot goes to the next insertion",
         {{'+', "a"}, {'+', "b"}, {'+', "c"}, {'-', "a"}, {'+', "d"}},
         {"d", "b", "c"}},
        {"newest freed slot first",
         {{'+', "a"}, {'+', "b"}, {'+', "c"}, {'-', "a"}, {'-', "c"}, {'+', "d"}, {'+', "e"}},
         {"e", "b", "d"}},
        {"replacing keeps the slot", {{'+', "a"}, {'+', "b"}, {'+', "a"}}, {"a", "b"}},
        {"removing a missing key changes nothing", {{'+', "a"}, {'-', "z"}, {'+', "b"}}, {"a", "b"}},
        {"clear starts over", {{'+', "a"}, {'+', "b"}, {'-', "a"}, {'c', ""}, {'+', "c"}}, {"c"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Testing::TempFolder folder;
        auto storage = std::make_shared<LocalStorageOverJson>(folder.Path() / "ls.dat");
        storage->SetCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
        for (const auto& [op, key] : test.steps) {
            if (op == '+') {
                storage->SetItem(key, "v");
            } else if (op == '-') {
                storage->RemoveItem(key);
            } else {
                storage->Clear();
            }
        }
        for (std::size_t i = 0; i < test.keys.size(); ++i) {
            EXPECT_EQ(storage->KeyAt(static_cast<std::int32_t>(i)), test.keys[i]);
        }
        EXPECT_EQ(storage->KeyAt(static_cast<std::int32_t>(test.keys.size())), NullRepresentation);
        EXPECT_THROW((void)storage->KeyAt(-1), plat::ArgumentOutOfRangeException);
        storage->Fini().Get();
    }
}

TEST(LocalStorageOverJsonValues, AbsentNullAndTheMarkerAllReadAsAbsent) {
    Testing::TempFolder folder;
    auto storage = std::make_shared<LocalStorageOverJson>(folder.Path() / "ls.dat");
    storage->SetCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    storage->SetItem("null", std::nullopt);
    storage->SetItem("marker", NullRepresentation);
    storage->SetItem("empty", "");
    for (const auto* key : {"missing", "null", "marker"}) {
        EXPECT_EQ(storage->GetItem(key), NullRepresentation) << key;
        EXPECT_FALSE(storage->HasKey(key)) << key;
    }
    EXPECT_TRUE(storage->HasKey("empty"));
    EXPECT_EQ(storage->GetLength(), 3);
    storage->Fini().Get();
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::LocalStorage
