// The core log's set-up over the stand-in core: the six calls in their order, the settings
// the core then holds, and the first entry at the levels that show it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "CommonUniversal/AppModel/PackageVersionProvider.h"
#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "LinkdeckBtPwa/LoggerInitializer.h"
#include "Support/TempFolder.h"
#include "plat/appmodel/AppDataPaths.h"

namespace LinkdeckBtPwa::Testing {
namespace {

namespace core = plat::corepwa::testing;

class CoreLogSetUpTest : public Brindlewave::Swig::testing::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        core::ResetLog();
    }
    void TearDown() override {
        core::ResetLog();
        BridgeTest::TearDown();
    }

    [[nodiscard]] static bool Wrote(const std::string& line) {
        const auto lines = core::WrittenLogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    LinkdeckPwa::Testing::TempFolder root_;
    plat::appmodel::ScopedAppDataRoot scopedRoot_{root_.Path()};
};

TEST_F(CoreLogSetUpTest, SixCallsInOrderLeaveTheCoreWithTheSettings) {
    std::vector<std::string> calls;
    {
        core::ScopedCallLog log;
        LoggerInitializer::Init(3, true, "bt_", "first entry");
        calls = log.Take();
    }
    std::erase_if(calls, [](const std::string& call) { return call.rfind("BWV_ERROR_BASE", 0) == 0; });
    EXPECT_EQ(calls, (std::vector<std::string>{"set_log_enable_private", "set_log_level", "set_log_header",
                                               "set_log_folder", "set_log_name_prefix", "bwvremote_log"}));
    const auto settings = core::CurrentLogSettings();
    EXPECT_FALSE(settings.enablePrivate);
    EXPECT_EQ(settings.level, 3);
    EXPECT_EQ(settings.header, "Linkdeck " + Brindlewave::PackageVersionProvider::GetPackageVersion());
    EXPECT_EQ(settings.header, LoggerInitializer::Header());
    EXPECT_EQ(settings.folder, plat::appmodel::AppDataPaths::LocalCacheFolder().string());
    EXPECT_EQ(settings.folder.rfind(root_.Path().string(), 0), 0U);
    EXPECT_EQ(settings.prefix, "bt_");

    LoggerInitializer::Init(0, false, "", "again");
    EXPECT_TRUE(core::CurrentLogSettings().enablePrivate);
}

TEST_F(CoreLogSetUpTest, TheFirstEntryShowsAtEveryLevelBelowOff) {
    for (const std::int32_t level : {0, 5, 6}) {
        SCOPED_TRACE(level);
        core::ResetLog();
        const std::string entry = "start at " + std::to_string(level);
        LoggerInitializer::Init(level, false, "", entry);
        EXPECT_EQ(Wrote("[Logger] " + entry), level != 6);
    }
}

}  // namespace
}  // namespace LinkdeckBtPwa::Testing
