/*
 * Tests the hive-file parser and the registry that serves a folder of such files. The parser tests
 * work on text alone, while the fixture gives each test its own folder, writes hive files into it
 * and starts the registry over them. Later writes are picked up in the background, so the tests
 * wait on a change signal or on the next log line, with a deadline. Files that must be there at
 * the start have to be written before Start().
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "plat/registry/FileRegistry.h"

namespace plat::registry {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// An upper bound for a failing run only; each wait returns as soon as its event comes.
constexpr auto kDeadline = 10s;
constexpr std::uint32_t kReadAndNotify = Access::QueryValue | Access::Notify;

TEST(HiveFile, ParsesEveryValueKindAndImplicitKeys) {
    // The empty path names the root. The second policies entry must merge into the key that the
    // longer path created implicitly, although the case differs. For a dword, -1 and 4294967295
    // both end as 0xFFFFFFFF.
    const KeyData root = ParseHiveFile(R"({
        "": { "RootValue": { "dword": -1 } },
        "SOFTWARE\\Policies\\Marlo": {
            "Name": { "sz": "Phone" },
            "Path": { "expand_sz": "%TEMP%" },
            "Big": { "qword": 18446744073709551615 },
            "Blob": { "binary": "00fF10" }
        },
        "software\\policies": { "Other": { "dword": 4294967295 } }
    })");
    EXPECT_EQ(root.values.at("rootvalue"), RegistryValue::Dword(0xFFFFFFFF));
    const KeyData& policies = root.subkeys.at("Software").subkeys.at("Policies");
    EXPECT_EQ(policies.values.at("Other"), RegistryValue::Dword(0xFFFFFFFF));
    const KeyData& marlo = policies.subkeys.at("MARLO");
    EXPECT_EQ(marlo.values.at("Name"), RegistryValue::String("Phone"));
    EXPECT_EQ(marlo.values.at("Path"), RegistryValue::ExpandString("%TEMP%"));
    EXPECT_EQ(marlo.values.at("Big"), RegistryValue::Qword(~std::uint64_t{0}));
    EXPECT_EQ(marlo.values.at("Blob"), RegistryValue::Binary({0x00, 0xFF, 0x10}));
}

TEST(HiveFile, RefusesMalformedText) {
    // Among the cases: a doubled separator that leaves an empty key name, a dword one above the
    // 32-bit maximum, an odd count of hex digits, and a value that gives two kinds at once.
    for (const char* text :
         {"", "[]", "{\"K\": 1}", "{\"A\\\\\\\\B\": {}}", "{\"K\": {\"v\": 1}}",
          "{\"K\": {\"v\": {\"dword\": 4294967296}}}", "{\"K\": {\"v\": {\"dword\": \"1\"}}}",
          "{\"K\": {\"v\": {\"sz\": 1}}}", "{\"K\": {\"v\": {\"binary\": \"abc\"}}}",
          "{\"K\": {\"v\": {\"binary\": \"zz\"}}}", "{\"K\": {\"v\": {\"float\": 1.5}}}",
          "{\"K\": {\"v\": {\"sz\": \"a\", \"dword\": 1}}}"}) {
        EXPECT_THROW((void)ParseHiveFile(text), FormatException) << text;
    }
}

// A hive file naming one key `levels` deep, holding one value.
[[nodiscard]] std::string KeyOfDepth(std::size_t levels) {
    std::string path = "k";
    for (std::size_t level = 1; level < levels; ++level) {
        // Four backslashes here are two in the JSON text and one separator once parsed, so three
        // levels give k\k\k.
        path += "\\\\k";
    }
    return "{\"" + path + "\": {\"v\": {\"dword\": 1}}}";
}

TEST(HiveFile, KeysNestAtMostToThePlatformsDepth) {
    const KeyData root = ParseHiveFile(KeyOfDepth(kMaxKeyDepth));
    const KeyData* key = &root;
    for (std::size_t level = 0; level < kMaxKeyDepth; ++level) {
        // Unlike operator[], at() throws when a level is missing instead of quietly creating it.
        key = &key->subkeys.at("k");
    }
    EXPECT_EQ(key->values.at("v"), RegistryValue::Dword(1));

    EXPECT_THROW((void)ParseHiveFile(KeyOfDepth(kMaxKeyDepth + 1)), FormatException);
    // Found by fuzzing: destroying a million-level tree overflowed the stack.
    EXPECT_THROW((void)ParseHiveFile(KeyOfDepth(1'000'000)), FormatException);
}

// A fresh folder per test, the registry over it, and the log lines it reported.
class FileRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests apart when they run in parallel processes.
        folder_ = fs::temp_directory_path() /
                  ("registry-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // Must happen here: mutex_ and lines_ are declared after registry_, so they would be
        // destroyed before it while its log callback still uses them. It also ends the registry
        // before its folder disappears.
        registry_.reset();
        fs::remove_all(folder_);
    }

    void Start() {
        registry_ = std::make_unique<FileRegistry>(
            FileRegistry::Options{folder_, [this](std::string_view line) {
                                      // Log lines may arrive on another thread than the test's, so
                                      // Lines() and NextLogLine() take the same lock.
                                      std::lock_guard lock(mutex_);
                                      lines_.emplace_back(line);
                                      if (lineArrived_) {
                                          lineArrived_->set_value();
                                          // A promise can be fulfilled only once; without the
                                          // reset, a second log line would make set_value throw.
                                          lineArrived_.reset();
                                      }
                                  }});
    }

    // Writes in place (the watch sees IN_CLOSE_WRITE) or beside and renames (IN_MOVED_TO).
    void WriteHive(Hive hive, const std::string& text, bool byRename = false) {
        const fs::path target = folder_ / HiveFileName(hive);
        // The temporary file sits in the same folder, so the rename stays within one file system
        // and shows the new content in one step.
        const fs::path written = byRename ? folder_ / "pending.tmp" : target;
        // The unnamed stream closes at the end of this statement, so the text is complete before
        // any rename.
        std::ofstream(written, std::ios::trunc) << text;
        if (byRename) {
            fs::rename(written, target);
        }
    }

    // Call it before the action that should log, since lines already logged do not count. A second
    // call replaces the promise, so an earlier future still waiting would end with a broken
    // promise.
    std::future<void> NextLogLine() {
        std::lock_guard lock(mutex_);
        lineArrived_.emplace();
        return lineArrived_->get_future();
    }

    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    KeyHandle Open(std::string_view path) {
        KeyHandle key = 0;
        EXPECT_EQ(registry_->OpenKey(Hive::LocalMachine, path, kReadAndNotify, key), 0) << path;
        return key;
    }

    // Gives nullopt both when the key cannot be opened and when the value cannot be read; the
    // handle is closed in either case once opened.
    std::optional<std::uint32_t> ReadDword(std::string_view path, std::string_view name) {
        KeyHandle key = 0;
        if (registry_->OpenKey(Hive::LocalMachine, path, Access::QueryValue, key) != 0) {
            return std::nullopt;
        }
        std::uint8_t bytes[4] = {};
        std::uint32_t size = sizeof bytes;
        const auto code = registry_->QueryValue(key, name, nullptr, bytes, &size);
        (void)registry_->CloseKey(key);
        if (code != 0) {
            return std::nullopt;
        }
        // Lowest byte first, as Dword() stores it. The top byte is made unsigned before the shift,
        // because 0x80 or more shifted by 24 does not fit an int.
        return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    }

    fs::path folder_;
    std::unique_ptr<FileRegistry> registry_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
    // Holds a promise only while a future from NextLogLine() awaits its line.
    std::optional<std::promise<void>> lineArrived_;
};

TEST_F(FileRegistryTest, ReadsHiveFilesPresentAtStartAndTreatsMissingOnesAsEmpty) {
    WriteHive(Hive::LocalMachine, R"({"A\\B": {"v": {"dword": 7}}})");
    Start();
    EXPECT_EQ(ReadDword("a\\b", "V"), 7u);
    KeyHandle key = 0;
    EXPECT_EQ(registry_->OpenKey(Hive::Users, "A", Access::QueryValue, key),
              ErrorCodes::FileNotFound);
    // A hive without a file is a normal state and must not be logged.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FileRegistryTest, AReloadSignalsOnlyTheWatchesWhoseSubtreeDiffers) {
    WriteHive(Hive::LocalMachine, R"({"A": {"v": {"dword": 1}}, "B": {"v": {"dword": 1}}})");
    Start();
    const KeyHandle a = Open("A");
    const KeyHandle b = Open("B");
    ChangeSignal aChanged;
    ChangeSignal bChanged;
    ASSERT_EQ(registry_->NotifyChangeKeyValue(a, true, NotifyFilter::All, aChanged), 0);
    ASSERT_EQ(registry_->NotifyChangeKeyValue(b, true, NotifyFilter::All, bChanged), 0);

    WriteHive(Hive::LocalMachine, R"({"A": {"v": {"dword": 1}}, "B": {"v": {"dword": 2}}})");
    auto changed = bChanged.Changed();
    ASSERT_TRUE(changed.WaitFor(kDeadline));
    EXPECT_TRUE(changed.Get());
    // A was rewritten with equal content, so its watch must still be armed; the next step depends
    // on that.
    EXPECT_FALSE(aChanged.IsSet());
    EXPECT_EQ(ReadDword("B", "v"), 2u);

    // Removes A and leaves B as it was, so the watch armed on A at the start now fires for the
    // deletion.
    WriteHive(Hive::LocalMachine, R"({"B": {"v": {"dword": 2}}})", /*byRename=*/true);
    changed = aChanged.Changed();
    ASSERT_TRUE(changed.WaitFor(kDeadline));
    EXPECT_TRUE(changed.Get());
    (void)registry_->CloseKey(a);
    (void)registry_->CloseKey(b);
    EXPECT_EQ(registry_->OpenHandleCount(), 0u);
}

TEST_F(FileRegistryTest, AFileThatDoesNotParseKeepsTheLastGoodTree) {
    WriteHive(Hive::LocalMachine, R"({"A": {"v": {"dword": 1}}})");
    Start();
    const KeyHandle a = Open("A");
    ChangeSignal signal;
    ASSERT_EQ(registry_->NotifyChangeKeyValue(a, true, NotifyFilter::All, signal), 0);

    // Taken before the write; otherwise the line could be logged first and the wait would run out.
    auto logged = NextLogLine();
    WriteHive(Hive::LocalMachine, R"({"A": {"v": {"dword": )");
    ASSERT_EQ(logged.wait_for(kDeadline), std::future_status::ready);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("LocalMachine.json"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("keeping the last good one"), std::string::npos) << lines[0];
    EXPECT_EQ(ReadDword("A", "v"), 1u);
    // The failed load must not use up the watch, as the same signal is awaited again after the
    // next good write.
    EXPECT_FALSE(signal.IsSet());

    // Files of other names in the folder are not read.
    std::ofstream(folder_ / "notes.json") << "not json";
    WriteHive(Hive::LocalMachine, R"({"A": {"v": {"dword": 3}}})");
    auto changed = signal.Changed();
    ASSERT_TRUE(changed.WaitFor(kDeadline));
    EXPECT_TRUE(changed.Get());
    EXPECT_EQ(ReadDword("A", "v"), 3u);
    // Still one line after a later reload, which shows that notes.json was not parsed.
    EXPECT_EQ(Lines().size(), 1u);
    (void)registry_->CloseKey(a);
}

TEST_F(FileRegistryTest, DestroyingTheRegistryAbandonsArmedSignals) {
    WriteHive(Hive::LocalMachine, R"({"A": {}})");
    Start();
    const KeyHandle a = Open("A");
    ChangeSignal signal;
    ASSERT_EQ(registry_->NotifyChangeKeyValue(a, true, NotifyFilter::All, signal), 0);
    registry_.reset();
    auto changed = signal.Changed();
    ASSERT_TRUE(changed.WaitFor(kDeadline));
    // False tells a waiter that the watch was abandoned, as opposed to true for a change.
    EXPECT_FALSE(changed.Get());
}

TEST(FileRegistryFolder, DefaultsUnderTheUsersConfigFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv. The pointer itself is later
    // only compared with null, to tell an unset variable from an empty one.
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(FileRegistry::DefaultFolder(), fs::path("/tmp/cfg/linkdeck/registry"));
    if (saved != nullptr) {
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace plat::registry
