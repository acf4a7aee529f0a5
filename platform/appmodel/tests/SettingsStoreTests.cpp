/*
 * Tests the settings store over its JSON file and over an in-memory document. Stores are opened
 * repeatedly on one folder, so what one writes has to be found by another, whether they take
 * turns, run at once or follow each other. Further tests feed in unreadable or deeply nested
 * files, make writes fail and check that the old state survives. The last one covers how the data
 * folder is derived from the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <latch>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "plat/DateTime.h"
#include "plat/Exception.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/appmodel/AtomicJsonFile.h"
#include "plat/appmodel/LocalSettings.h"

namespace plat::appmodel {
namespace {

using testing::TempFolder;

// A missing file gives empty text, not an error.
[[nodiscard]] std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SettingsFileTest, ValuesAndKindsSurviveReopening) {
    TempFolder folder;
    // The same 7 in several integer types shows that the kind is stored along with the number. The
    // largest uint64 fits neither int64 nor a double exactly, JSON has no number for NaN or
    // infinity, and the extra 7 nanoseconds would vanish in any coarser time format.
    const std::vector<std::pair<std::string, PropertyValue>> kinds = {
        {"text", "Zoë"},
        {"bool", false},
        {"int32", 7},
        {"int64", std::int64_t{7}},
        {"uint32", std::uint32_t{7}},
        {"uint64", std::numeric_limits<std::uint64_t>::max()},
        {"double", 0.1},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", -std::numeric_limits<double>::infinity()},
        {"date", DateTime::ParseIso8601Utc("2024-02-29T12:24:56Z") + std::chrono::nanoseconds(7)},
    };
    {
        // The first store goes out of scope before the file is opened again, so the values below
        // come from disk.
        auto root = ApplicationData::OpenLocalSettingsFile(folder.Path());
        for (const auto& [key, value] : kinds) {
            root->Values()->Insert(key, value);
        }
        root->CreateContainer("ReportingSettings")->Values()->Insert("ReportingEnabled", true);
    }
    const auto file = folder.Path() / "Settings" / "settings.json";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Exactly read and write for the owner: the mask keeps all nine permission bits, so any group
    // or other access fails the comparison.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    auto reopened = ApplicationData::OpenLocalSettingsFile(folder.Path());
    for (const auto& [key, value] : kinds) {
        SCOPED_TRACE(key);
        const auto read = reopened->Values()->Lookup(key);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->Kind(), value.Kind());
        // This also holds for NaN, so PropertyValue equality differs from that of plain doubles.
        EXPECT_EQ(*read, value);
    }
    // Counts the root's own values; the one in the nested container is not included.
    EXPECT_EQ(reopened->Values()->Size(), kinds.size());
    EXPECT_EQ(reopened->CreateContainer("ReportingSettings")->Values()->Lookup("ReportingEnabled"),
              PropertyValue(true));
}

TEST(SettingsFileTest, TwoStoresOnOneFileWritingInTurnLoseNothing) {
    TempFolder folder;
    auto window = ApplicationData::OpenLocalSettingsFile(folder.Path())->Values();
    auto background = ApplicationData::OpenLocalSettingsFile(folder.Path())->Values();

    window->Insert("a", 1);
    EXPECT_EQ(background->Lookup("a"), PropertyValue(1));  // reloaded: the file changed
    background->Insert("b", 2);
    window->Insert("c", 3);  // its cached copy lacks "b": the write must re-read first
    background->Insert("a", 10);
    EXPECT_TRUE(window->Remove("b"));
    // The other store has just removed "b", so this one must notice the change instead of trusting
    // its copy. In the end "a" holds 10 and "c" is left.
    EXPECT_FALSE(background->Remove("b"));

    auto third = ApplicationData::OpenLocalSettingsFile(folder.Path())->Values();
    EXPECT_EQ(third->Keys(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(third->Lookup("a"), PropertyValue(10));
}

// Each writer opens its own store, so a lock inside one store object would not be enough: reading,
// changing and rewriting the file has to be exclusive across stores. If two writers started from
// the same contents, the later write would drop the earlier key.
TEST(SettingsFileTest, ConcurrentStoresOnOneFileKeepEveryWrite) {
    TempFolder folder;
    constexpr int kStores = 4;
    constexpr int kWrites = 25;
    std::latch start(kStores);
    {
        // The vector's destructor joins the threads at the end of this block, so all writes are
        // done before the count. Keys such as "s2-14" are unique, which makes 4 * 25 = 100
        // entries.
        std::vector<std::jthread> writers;
        for (int s = 0; s < kStores; ++s) {
            writers.emplace_back([&, s] {
                auto values = ApplicationData::OpenLocalSettingsFile(folder.Path())->Values();
                start.arrive_and_wait();
                for (int i = 0; i < kWrites; ++i) {
                    values->Insert("s" + std::to_string(s) + "-" + std::to_string(i), i);
                    (void)values->Lookup("s0-0");
                }
            });
        }
    }
    EXPECT_EQ(ApplicationData::OpenLocalSettingsFile(folder.Path())->Values()->Size(),
              static_cast<std::size_t>(kStores * kWrites));
}

// A settings document with `values` whose root object also holds arrays nested to `levels`
// levels in all.
[[nodiscard]] std::string NestedTo(int levels, const std::string& values = "{}") {
    // The root object is itself one level, so NestedTo(3) gives "x": [[]]. levels must be at least
    // 1, since 0 would wrap to a huge count.
    const auto arrays = static_cast<std::size_t>(levels - 1);
    return "{\"values\": " + values + ", \"x\": " + std::string(arrays, '[') +
           std::string(arrays, ']') + "}";
}

TEST(SettingsFileTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not JSON", "{\"values\": {\"a\": "},
        {"one level too deep", NestedTo(AtomicJsonFile::kMaxDepth + 1)},
        // Found by fuzzing: copying the document overflowed the stack.
        {"far too deep", NestedTo(200000)},
    };
    for (const auto& unreadable : cases) {
        SCOPED_TRACE(unreadable.name);
        TempFolder folder;
        const auto settings_folder = folder.Path() / "Settings";
        std::filesystem::create_directories(settings_folder);
        { std::ofstream(settings_folder / "settings.json") << unreadable.text; }
        auto values = ApplicationData::OpenLocalSettingsFile(folder.Path())->Values();
        EXPECT_EQ(values->Size(), 0U);
        // The unreadable text is preserved in full under the new name, and the original name stays
        // free until the next write creates a fresh file.
        EXPECT_EQ(ReadText(settings_folder / "settings.json.corrupt"), unreadable.text);
        EXPECT_FALSE(std::filesystem::exists(settings_folder / "settings.json"));

        values->Insert("a", 1);
        EXPECT_EQ(ApplicationData::OpenLocalSettingsFile(folder.Path())->Values()->Lookup("a"),
                  PropertyValue(1));
    }
}

TEST(SettingsFileTest, FileAtTheDepthLimitIsRead) {
    TempFolder folder;
    const auto settings_folder = folder.Path() / "Settings";
    std::filesystem::create_directories(settings_folder);
    {
        std::ofstream(settings_folder / "settings.json")
            << NestedTo(AtomicJsonFile::kMaxDepth, R"({"a": {"type": "int32", "value": 5}})");
    }
    // Finding the value proves that the file was parsed; an empty store alone could also mean that
    // it had been set aside.
    EXPECT_EQ(ApplicationData::OpenLocalSettingsFile(folder.Path())->Values()->Lookup("a"),
              PropertyValue(5));
    EXPECT_FALSE(std::filesystem::exists(settings_folder / "settings.json.corrupt"));
}

// Goes one container deeper per round and writes a value there until a write is refused. Refusing
// at write time matters because a file nested past the limit would be set aside on the next open,
// taking every other setting with it.
TEST(SettingsFileTest, ContainersTooDeepToReadBackAreRefusedAndTheFileStaysReadable) {
    TempFolder folder;
    auto root = ApplicationData::OpenLocalSettingsFile(folder.Path());
    root->Values()->Insert("kept", 1);
    auto container = root;
    int stored = 0;
    bool refused = false;
    // Each container takes up at least one level, so the refusal must come before this bound; the
    // bound only keeps the loop finite if it never does.
    while (!refused && stored < AtomicJsonFile::kMaxDepth) {
        // Outside the try block, so creating the container that is too deep must succeed and the
        // refusal has to come from Insert.
        container = container->CreateContainer("c");
        try {
            container->Values()->Insert("v", stored);
            ++stored;
        } catch (const ArgumentException&) {
            refused = true;
        }
    }
    EXPECT_TRUE(refused) << "a document nesting past the limit was written";
    auto reopened = ApplicationData::OpenLocalSettingsFile(folder.Path());
    EXPECT_EQ(reopened->Values()->Lookup("kept"), PropertyValue(1));
    auto deepest = reopened;
    // stored counts the successful writes, and each value is the count before its own write. After
    // three successes the containers hold 0, 1 and 2, so the third one down holds stored - 1 = 2.
    for (int level = 0; level < stored; ++level) {
        deepest = deepest->CreateContainer("c");
    }
    EXPECT_EQ(deepest->Values()->Lookup("v"), PropertyValue(stored - 1));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Settings" / "settings.json.corrupt"));
}

// WriteCount tracks what reaches the document: the first insert makes 1, the one at the size
// limits 2 and the removal 3. Refused inserts, the failed write and removing an absent key do not
// count.
TEST(SettingsStoreTest, RefusedAndFailedWritesChangeNothing) {
    auto document = std::make_shared<InMemoryJsonDocument>();
    auto values = ApplicationDataContainer::CreateRoot(document)->Values();
    values->Insert("k", "old");
    EXPECT_EQ(document->WriteCount(), 1);

    // Key and value are both exactly at their limits and accepted; one more character or byte is
    // refused below.
    const std::string longest_key(IPropertySet::kMaxKeyLength, 'k');
    values->Insert(longest_key, std::string(IPropertySet::kMaxValueBytes, 'v'));
    EXPECT_THROW(values->Insert(longest_key + "k", 1), ArgumentException);
    EXPECT_THROW(values->Insert("k", std::string(IPropertySet::kMaxValueBytes + 1, 'v')),
                 ArgumentException);
    EXPECT_THROW(values->Insert("", 1), ArgumentException);
    // These bytes are not valid UTF-8, which JSON text requires.
    EXPECT_THROW(values->Insert("k", std::string("\xff\xfe")), ArgumentException);

    document->FailNextWrite(-2147024784);
    try {
        values->Insert("k", "new");
        FAIL() << "the failed write was reported as success";
    } catch (const PlatformException& failure) {
        EXPECT_EQ(failure.HResult(), -2147024784);
    }
    // The new value must not linger in memory after the failed write, or readers would see
    // something that was never stored.
    EXPECT_EQ(values->Lookup("k"), PropertyValue("old"));
    EXPECT_EQ(document->WriteCount(), 2);

    // Null removes; removing nothing writes nothing.
    values->Insert("k", std::nullopt);
    EXPECT_FALSE(values->Lookup("k").has_value());
    EXPECT_FALSE(values->Remove("k"));
    EXPECT_EQ(document->WriteCount(), 3);
}

// One key is used at three nesting levels, so a lookup falling through to a parent or child would
// return the wrong text. The fresh sibling finds nothing, and Keys does not list child containers.
TEST(SettingsStoreTest, NamedContainersAreIsolated) {
    auto root = ApplicationDataContainer::CreateInMemoryRoot();
    auto reporting = root->CreateContainer("ReportingSettings");
    auto nested = reporting->CreateContainer("Nested");
    root->Values()->Insert("k", "root");
    reporting->Values()->Insert("k", "reporting");
    nested->Values()->Insert("k", "nested");
    EXPECT_EQ(root->Values()->Lookup("k"), PropertyValue("root"));
    EXPECT_EQ(reporting->Values()->Lookup("k"), PropertyValue("reporting"));
    EXPECT_EQ(nested->Values()->Lookup("k"), PropertyValue("nested"));
    EXPECT_FALSE(root->CreateContainer("Other")->Values()->Lookup("k").has_value());
    EXPECT_EQ(root->Values()->Keys(), (std::vector<std::string>{"k"}));
    EXPECT_THROW((void)root->CreateContainer(std::string(256, 'c')), ArgumentException);
}

TEST(AppDataPathsTest, EnvironmentAndOverride) {
    const char* saved_xdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer returned by getenv. The optional keeps
    // unset apart from empty, so the end of the test can restore either state.
    const std::optional<std::string> restore_xdg =
        saved_xdg ? std::optional<std::string>(saved_xdg) : std::nullopt;
    const char* home = std::getenv("HOME");
    // Comes before the first setenv, so leaving the test here has changed nothing in the
    // environment.
    ASSERT_NE(home, nullptr);

    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(AppDataPaths::Root(), std::filesystem::path("/srv/data/linkdeck"));
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    // A relative XDG_DATA_HOME is ignored and the default below HOME is used instead.
    EXPECT_EQ(AppDataPaths::Root(), std::filesystem::path(home) / ".local/share/linkdeck");
    {
        ScopedAppDataRoot scoped("/tmp/elsewhere");
        // The override is taken as it stands, with no application folder appended, and wins over
        // the environment until the scope ends.
        EXPECT_EQ(AppDataPaths::Root(), std::filesystem::path("/tmp/elsewhere"));
        EXPECT_EQ(AppDataPaths::LocalCacheFolder(),
                  std::filesystem::path("/tmp/elsewhere/LocalCache"));
    }
    EXPECT_EQ(AppDataPaths::Root(), std::filesystem::path(home) / ".local/share/linkdeck");

    if (restore_xdg) {
        ::setenv("XDG_DATA_HOME", restore_xdg->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
}  // namespace plat::appmodel
