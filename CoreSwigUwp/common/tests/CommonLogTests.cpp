// The module functions: the core log's set-up sequence and settings, and the module value
// read before everything else.

#include <filesystem>
#include <fstream>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/common/Common.h"

namespace Brindlewave::Swig::testing {
namespace {

using namespace common;
namespace fs = std::filesystem;

constexpr const char* kHeader = "Linkdeck 2.2.0.2132";

class CoreLogSettings : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        core::ResetLog();
        char pattern[] = "/tmp/corelog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // A folder name outside Latin: the folder crosses as wide text.
        folder_ = fs::path(pattern) / "\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB";
        fs::create_directories(folder_);
    }
    void TearDown() override {
        core::ResetLog();
        fs::remove_all(folder_.parent_path());
        BridgeTest::TearDown();
    }

    // What the log initializer of the Bluetooth web objects calls, in its order.
    void RunInitializerSequence(level_enum_spdlog level, bool disablePrivateLogs,
                                const std::string& prefix, const std::string& firstEntry) {
        Common::set_log_enable_private(!disablePrivateLogs);
        Common::set_log_level(level);
        Common::set_log_header(kHeader);
        Common::set_log_folder(folder_.string());
        Common::set_log_name_prefix(prefix);
        Common::bwvremote_log(level_enum_spdlog::critical, "Logger", firstEntry);
    }

    static std::vector<std::string> ReadLines(const fs::path& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    fs::path folder_;
};

TEST_F(CoreLogSettings, TheInitializerSequenceWritesOneFileHeaderFirstThenTheLoggerLine) {
    RunInitializerSequence(level_enum_spdlog::info, true, "bt_", "first entry {0} %s");
    EXPECT_FALSE(core::CurrentLogSettings().enablePrivate);
    EXPECT_FALSE(Common::get_log_enable_private());
    EXPECT_EQ(Common::get_log_level(), level_enum_spdlog::info);

    std::vector<fs::path> files{fs::directory_iterator(folder_), fs::directory_iterator()};
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), "bt_core_pwa.log");
    EXPECT_EQ(Common::get_log_name(), "bt_core_pwa.log");
    EXPECT_EQ(Common::get_log_directory(), folder_.string());
    const auto lines = ReadLines(files[0]);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_NE(lines[1].find("[critical] [Logger] first entry {0} %s"), std::string::npos)
        << lines[1];
}

TEST_F(CoreLogSettings, LevelFilterRedactionAndLiteralFormatTexts) {
    RunInitializerSequence(level_enum_spdlog::warn, true, "", "start");
    Common::bwvremote_log(level_enum_spdlog::info, "T", "dropped by the level");
    Common::bwvremote_log_private(level_enum_spdlog::err, "T", "secret");
    Common::bwvremote_log_fmt(level_enum_spdlog::warn, "T", "%s %d {}");
    Common::set_log_enable_private(true);
    Common::bwvremote_log_private_fmt(level_enum_spdlog::err, "T", "shown %n");
    EXPECT_EQ(core::WrittenLogLines(),
              (std::vector<std::string>{kHeader, "[Logger] start", "[T] [redacted]", "[T] %s %d {}",
                                        "[T] shown %n"}));
}

TEST_F(CoreLogSettings, PrivateLoggingIsToldTrueWhenPrivateLogsAreEnabled) {
    RunInitializerSequence(level_enum_spdlog::trace, false, "p", "x");
    EXPECT_TRUE(core::CurrentLogSettings().enablePrivate);
    EXPECT_EQ(core::CurrentLogSettings().prefix, "p");
    EXPECT_EQ(Common::get_log_max_index(), 2u);
}

TEST(CommonModuleValue, BwvErrorBaseIsReadOnceBeforeAnyOtherCommonEntry) {
    (void)Common::get_log_level();
    EXPECT_EQ(Common::BWV_ERROR_BASE(), 20001);
    EXPECT_EQ(core::CallCount("BWV_ERROR_BASE_get"), 1u);
    const auto base = core::FirstCallSequence("BWV_ERROR_BASE_get");
    for (auto name : {"set_log_level", "get_log_level", "set_log_enable_private",
                      "get_log_enable_private", "set_log_folder", "set_log_header",
                      "set_log_name_prefix", "bwvremote_log", "GlobalCategory_get"}) {
        const auto first = core::FirstCallSequence(name);
        if (first != 0) {
            EXPECT_LT(base, first) << name;
        }
    }
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
