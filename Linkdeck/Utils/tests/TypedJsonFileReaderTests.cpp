/*
 * Checks loading a JSON file into a user type, and which failures are logged: a missing file gives
 * an empty result silently, while an unreadable one also logs an error with its path. Each test
 * writes the file through the fixture, loads it and then examines the recorded log.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Common/Testing/RecordingLogger.h"
#include "Utils/Persistence/TypedJsonFileReader.h"

namespace Brindlewave::Utils::Persistence {
namespace {

struct Settings {
    int level = 0;
    std::string name;
};
// Found by the JSON library through the namespace of Settings, so it must stay beside the type.
// at() throws when "level" is absent, whereas "name" falls back to an empty string.
void from_json(const nlohmann::json& json, Settings& settings) {
    json.at("level").get_to(settings.level);
    settings.name = json.value("name", "");
}

class TypedJsonFileReaderTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path_); }

    // The temporary stream closes at the end of the statement, so the text is on disk before
    // Load() runs.
    void Write(const std::string& text) { std::ofstream(path_, std::ios::trunc) << text; }

    // Process id and test name keep parallel runs from sharing a file.
    const std::filesystem::path path_ =
        std::filesystem::temp_directory_path() /
        ("typed-json-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    Testing::ScopedRecordingLogger log_;
};

TEST_F(TypedJsonFileReaderTest, ReadsTheFileIntoTheType) {
    Write(R"({"level": 3, "name": "x", "extra": true})");
    const auto loaded = TypedJsonFileReader(path_).Load<Settings>();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->level, 3);
    EXPECT_EQ(loaded->name, "x");
    EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(TypedJsonFileReaderTest, AMissingFileGivesNothingWithoutALog) {
    EXPECT_FALSE(TypedJsonFileReader(path_).Load<Settings>().has_value());
    EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(TypedJsonFileReaderTest, MalformedOrMismatchedFilesLogTheirPath) {
    // One input per failure: broken syntax, a missing required key, and an array where an object
    // is needed.
    for (const char* text : {"{\"level\": ", "{\"name\": \"no level\"}", "[1]"}) {
        Write(text);
        EXPECT_FALSE(TypedJsonFileReader(path_).Load<Settings>().has_value()) << text;
    }
    const auto lines = log_->Lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, UiCommon::level_enum::err);
        EXPECT_EQ(line.line, "Load() Unable to read file: " + path_.string());
    }
}

}  // namespace
}  // namespace Brindlewave::Utils::Persistence
