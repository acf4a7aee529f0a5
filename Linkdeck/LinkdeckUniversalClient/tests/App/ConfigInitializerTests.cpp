#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "LinkdeckUniversalClient/LifeCycle/ConfigInitializer.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/appmodel/ResourceLoader.h"

namespace {

using LinkdeckSession::Configuration::BuildConfig;

// A data root of the test's own, removed afterwards.
struct TempRoot {
    TempRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "config-init-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a mutable
        // string and is passed through data().
        path = mkdtemp(pattern.data());
    }
    ~TempRoot() {
        // With an error_code, a failed deletion is reported there instead of being thrown out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

class ConfigInitializerTest : public ::testing::Test {
protected:
    ConfigInitializerTest() {
        resources_->Set("LinkdeckSession/Resources_Fixed", "NavigationUrl", "https://app.linkdeck.invalid");
        resources_->Set("LinkdeckSession/Resources_Fixed", "AnalyticsEnvironment", "test-environment");
        resources_->Set("LinkdeckSession/Resources", "LanguageCode", "en-US");
        // Reset here and again in the destructor because the instance is shared by the whole
        // process: no state passes in from an earlier test or out to a later one.
        LinkdeckPwa::WebObjects::Config::ExternalConfig::ResetInstance();
    }
    ~ConfigInitializerTest() override {
        LinkdeckPwa::WebObjects::Config::ExternalConfig::ResetInstance();
        (void)Brindlewave::UiCommon::Logger::SetLoggerImpl(savedLogger_);
    }

    TempRoot root_;
    // Members are destroyed in reverse order of declaration, so this scope ends before root_
    // deletes the folder it points to.
    plat::appmodel::ScopedAppDataRoot scopedRoot_{root_.path};
    plat::appmodel::ScopedLocalSettings settings_;
    std::shared_ptr<plat::appmodel::InMemoryStringResources> resources_ =
        std::make_shared<plat::appmodel::InMemoryStringResources>();
    plat::appmodel::ScopedStringResources scopedResources_{resources_};
    std::shared_ptr<Brindlewave::UiCommon::ILogger> savedLogger_ = Brindlewave::UiCommon::Logger::LoggerImpl();
};

// The build configuration takes its first Init only, so the process's one Init runs here, past
// a signed configuration that fails to load.
TEST_F(ConfigInitializerTest, BuildsTheConfigurationAndStoresTheBuildSettingsPastABrokenSignedConfiguration) {
    // An ofstream does not create missing folders; without this step the broken file would
    // silently not be written.
    std::filesystem::create_directories(plat::appmodel::AppDataPaths::LocalFolder());
    // Neither ';' nor '!' belongs to the base64 alphabet, so the text as a whole cannot be
    // decoded.
    std::ofstream(plat::appmodel::AppDataPaths::LocalFolder() / "SignedConfig") << "not;base64!";
    LinkdeckUniversalClient::LifeCycle::ConfigInitializer::Init();

    const auto config = BuildConfig::Instance();
    EXPECT_EQ(config->CurrentFlavor(), BuildConfig::Flavor::Zelvan);
    EXPECT_FALSE(config->Features().empty());
    EXPECT_TRUE(config->BluetoothSupport());
    EXPECT_FALSE(config->RunningHeadless());
    EXPECT_EQ(config->AnalyticsEnvironment(), "test-environment");

    const auto stored = LinkdeckSession::LocalSettings::BuildConfigurationSettings::Instance();
    EXPECT_EQ(stored->Flavor(), BuildConfig::Flavor::Zelvan);
    EXPECT_TRUE(stored->BluetoothSupport());
    EXPECT_EQ(stored->Url(), "https://app.linkdeck.invalid");
}

}  // namespace
