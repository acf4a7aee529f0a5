#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/algorithm/string/predicate.hpp>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckUniversalClient/Utils/CmdLineProtocol.h"
#include "LinkdeckUniversalClient/Utils/ConfigUrlLoader.h"
#include "LinkdeckUniversalClient/Utils/DomainRegionChangers.h"
#include "LinkdeckUniversalClient/Utils/UrlDomainRegionChanger.h"
#include "LinkdeckUniversalClient/Utils/UrlUtils.h"
#include "LinkdeckUniversalClient/Utils/WhitelistDomainsProvider.h"
#include "plat/appmodel/PackagedFiles.h"
#include "plat/appmodel/ResourceLoader.h"

namespace {

using Brindlewave::UiCommon::level_enum;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::Config::ExternalConfig;
using LinkdeckSession::Configuration::BuildConfig;
using namespace LinkdeckUniversalClient::Utils;

constexpr std::string_view kFixed = "LinkdeckSession/Resources_Fixed";
constexpr std::string_view kLocalized = "LinkdeckSession/Resources";

bool IsTrusted(std::string_view host) {
    const auto domains = WhitelistDomainsProvider::GetWhitelistDomains();
    return std::any_of(domains.begin(), domains.end(),
                       [host](const std::string& d) { return boost::algorithm::iends_with(host, d); });
}

// Resources, the signed configuration and the build configuration, each put back afterwards.
class UrlChoiceTest : public ::testing::Test {
protected:
    UrlChoiceTest() {
        config_->SetNavigationUrl(std::nullopt);
        ExternalConfig::SetInstance(config_);
        resources_->Set(kFixed, "NavigationUrl", "https://app.linkdeck.invalid");
        resources_->Set(kFixed, "UrlRegionRedirectSource", "nowhere.invalid;.linkdeck.invalid");
        resources_->Set(kFixed, "UrlRegionRedirectTarget", ".linkdeck-cn.invalid");
        resources_->Set(kLocalized, "LanguageCode", "en-US");
        savedFeatures_ = BuildConfig::Instance()->Features();
        savedFlavor_ = BuildConfig::Instance()->CurrentFlavor();
    }
    ~UrlChoiceTest() override {
        BuildConfig::Instance()->SetFeaturesForUnitTest(savedFeatures_);
        BuildConfig::Instance()->SetFlavorForUnitTest(savedFlavor_);
        ExternalConfig::ResetInstance();
    }

    void Build(BuildConfig::Flavor flavor, bool chineseRedirection) {
        BuildConfig::Instance()->SetFlavorForUnitTest(flavor);
        std::vector<Feature> features{Feature::Sms};
        if (chineseRedirection) {
            features.push_back(Feature::ChineseUrlRedirection);
        }
        BuildConfig::Instance()->SetFeaturesForUnitTest(features);
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<ExternalConfig> config_ = std::make_shared<ExternalConfig>();
    std::shared_ptr<plat::appmodel::InMemoryStringResources> resources_ =
        std::make_shared<plat::appmodel::InMemoryStringResources>();
    plat::appmodel::ScopedStringResources scopedResources_{resources_};
    std::vector<Feature> savedFeatures_;
    BuildConfig::Flavor savedFlavor_{};
};

TEST_F(UrlChoiceTest, NavigationUrlFromPackageOverrideAndRegion) {
    using Flavor = BuildConfig::Flavor;
    struct Case {
        const char* name;
        std::optional<std::string> override;
        std::string packaged;
        std::string language;
        bool chineseRedirection;
        Flavor flavor;
        std::string expected;
    };
    const std::string packaged = "https://app.linkdeck.invalid";
    const Case cases[] = {
        {"no override", std::nullopt, packaged, "en-US", false, Flavor::Zelvan, packaged},
        {"http on a trusted host", "http://web.linkdeck.invalid", packaged, "en-US", false,
         Flavor::Zelvan, packaged},
        {"capital scheme on a trusted host", "HTTPS://web.linkdeck.invalid/app", packaged, "en-US",
         false, Flavor::Zelvan, "HTTPS://web.linkdeck.invalid/app"},
        {"wss on a trusted host", "wss://web.linkdeck-staging.invalid", packaged, "en-US", false,
         Flavor::Zelvan, "wss://web.linkdeck-staging.invalid"},
        {"bare trusted domain", "https://linkdeck.invalid", packaged, "en-US", false,
         Flavor::Zelvan, packaged},
        {"trailing slashes go", "https://web.linkdeck.invalid/app///", packaged, "en-US", false,
         Flavor::Zelvan, "https://web.linkdeck.invalid/app"},
        {"userinfo naming a trusted host", "https://web.linkdeck.invalid@evil.example", packaged,
         "en-US", false, Flavor::Zelvan, packaged},
        {"backslash before a trusted suffix", "https://evil.example\\.linkdeck.invalid", packaged,
         "en-US", false, Flavor::Zelvan, packaged},
        {"tab inside the host", "https://evil.example\t.linkdeck.invalid", packaged, "en-US",
         false, Flavor::Zelvan, packaged},
        {"zh-CN without the feature", std::nullopt, packaged, "zh-CN", false, Flavor::Zelvan,
         packaged},
        {"zh-cn with the feature", std::nullopt, packaged, "zh-cn", true, Flavor::Zelvan, packaged},
        {"zh-CN with the feature, Zelvan", std::nullopt, "https://web.app.linkdeck.invalid/x",
         "zh-CN", true, Flavor::Zelvan, "https://web-app.linkdeck-cn.invalid"},
        {"zh-CN with the feature, other edition: every .com", std::nullopt,
         "https://app.linkdeck.com/a.com/b.comx", "zh-CN", true, Flavor::Torvane,
         "https://app.linkdeck.cn/a.cn/b.cnx"},
        {"accepted override then the region rule", "https://web.linkdeck.invalid", packaged,
         "zh-CN", true, Flavor::Zelvan, "https://web.linkdeck-cn.invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config_->SetNavigationUrl(c.override);
        resources_->Set(kFixed, "NavigationUrl", c.packaged);
        resources_->Set(kLocalized, "LanguageCode", c.language);
        Build(c.flavor, c.chineseRedirection);
        EXPECT_EQ(UrlUtils::GetNavigationUrl(), c.expected);
    }
}

// Each tricky text's host as a browser-rules parser (Node 20's WHATWG `URL`) reads it,
// recorded once: an accepted text must be one whose browser host is trusted too.
TEST_F(UrlChoiceTest, ValidateNewUrlAgreesWithBrowserHosts) {
    struct Case {
        const char* text;
        const char* browserHost;  // "" where the browser refuses the text
        bool valid;
        const char* failure;  // the rule's log line, for refused texts
    };
    const Case cases[] = {
        {"", "", false, "newUrl is null or empty"},
        {"https://app.linkdeck.invalid", "app.linkdeck.invalid", true, ""},
        {"HTTPS://APP.Linkdeck.INVALID/", "app.linkdeck.invalid", true, ""},
        {"wss://app.linkdeck.invalid/x", "app.linkdeck.invalid", true, ""},
        {"http://app.linkdeck.invalid", "app.linkdeck.invalid", false, "newUrl is not secure"},
        {"https:app.linkdeck.invalid", "app.linkdeck.invalid", false, "newUrl is not secure"},
        {"https://", "", false, "newUrl is not secure"},
        {"https://linkdeck.invalid", "linkdeck.invalid", false,
         "newUrl does not have a trusted domain"},
        {"https://app.linkdeck.invalid.", "app.linkdeck.invalid.", false,
         "newUrl does not have a trusted domain"},
        {"https://evil.example\\.linkdeck.invalid", "evil.example", false, "newUrl is not secure"},
        {"https://evil.example\\@app.linkdeck.invalid", "evil.example", false,
         "newUrl is not secure"},
        {"https://app.linkdeck.invalid@evil.example", "evil.example", false,
         "newUrl does not have a trusted domain"},
        {"https://app.linkdeck.invalid:443@evil.example/", "evil.example", false,
         "newUrl does not have a trusted domain"},
        {"https://evil.example#.linkdeck.invalid", "evil.example", false,
         "newUrl does not have a trusted domain"},
        {"https://evil.example?.linkdeck.invalid", "evil.example", false,
         "newUrl does not have a trusted domain"},
        {"https://evil.example/.linkdeck.invalid", "evil.example", false,
         "newUrl does not have a trusted domain"},
        {" https://evil.example/x.linkdeck.invalid", "evil.example", false,
         "newUrl is not secure"},
        {"https://evil.example .linkdeck.invalid", "", false, "newUrl is not secure"},
        {"https://evil.example\t.linkdeck.invalid", "evil.example.linkdeck.invalid", false,
         "newUrl is not secure"},
        {"https://evil.example\n.linkdeck.invalid", "evil.example.linkdeck.invalid", false,
         "newUrl is not secure"},
        {"https://evil.example\x7f.linkdeck.invalid", "", false, "newUrl is not secure"},
        // Percent-escapes and full-width letters decode before the trusted suffix, alike.
        {"https://evil%2eexample.linkdeck.invalid", "evil.example.linkdeck.invalid", true, ""},
        {"https://\xef\xbd\x81pp.linkdeck.invalid", "app.linkdeck.invalid", true, ""},
        {"https://evil.example%2f.linkdeck.invalid", "", false, "newUrl is not secure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const auto before = log_->Lines().size();
        const bool valid = ConfigUrlLoader::ValidateNewUrl(c.text);
        EXPECT_EQ(valid, c.valid);
        if (valid) {
            EXPECT_TRUE(IsTrusted(c.browserHost));
            continue;
        }
        const auto lines = log_->Lines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back().line, std::string("ValidateNewUrl() ") + c.failure);
        EXPECT_EQ(lines.back().level,
                  std::string_view(c.failure) == "newUrl is null or empty" ? level_enum::debug
                                                                           : level_enum::err);
    }
}

TEST_F(UrlChoiceTest, LogsTheChoiceAndKeepsTheAddressPrivate) {
    config_->SetNavigationUrl("http://web.linkdeck.invalid");
    EXPECT_EQ(UrlUtils::GetNavigationUrl(), "https://app.linkdeck.invalid");

    const auto lines = log_->Lines();
    const auto has = [&lines](std::string_view text, level_enum level) {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
            return boost::algorithm::ends_with(l.line, text) && l.level == level;
        });
    };
    EXPECT_TRUE(has("newUrl=http://web.linkdeck.invalid", level_enum::debug));
    EXPECT_TRUE(has("Error: newUrl is invalid, returning originalUrl", level_enum::err));
    EXPECT_TRUE(has("locale=en-US supported=False originalUrl=https://app.linkdeck.invalid "
                    "newUrl=https://app.linkdeck.invalid",
                    level_enum::debug));
    const auto url = std::find_if(lines.begin(), lines.end(),
                                  [](const auto& l) { return l.is_private; });
    ASSERT_NE(url, lines.end());
    EXPECT_EQ(url->pii, "url=https://app.linkdeck.invalid");
}

TEST_F(UrlChoiceTest, ZelvanChangerRules) {
    struct Case {
        const char* sources;
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        // The first listed source found wins, at its first occurrence.
        {".linkdeck.invalid;.app", "https://a.b.app.linkdeck.invalid/p.linkdeck.invalid",
         "https://a-b-app.linkdeck-cn.invalid"},
        {"missing.invalid", "https://app.linkdeck.invalid", "https://app.linkdeck.invalid"},
        // A trailing ";" leaves an empty source, found at once: the target alone.
        {"missing.invalid;", "https://app.linkdeck.invalid", ".linkdeck-cn.invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sources);
        resources_->Set(kFixed, "UrlRegionRedirectSource", c.sources);
        EXPECT_EQ(DomainRegionChangerZelvan().ChangeDomainRegion(c.url), c.expected);
    }
}

TEST_F(UrlChoiceTest, ChangerFollowsTheEdition) {
    Build(BuildConfig::Flavor::Zelvan, false);
    EXPECT_NE(dynamic_cast<DomainRegionChangerZelvan*>(
                  UrlDomainRegionChanger::CreateDomainRegionChanger().get()),
              nullptr);
    Build(BuildConfig::Flavor::Ombrith, false);
    EXPECT_NE(dynamic_cast<DomainRegionChangerDefault*>(
                  UrlDomainRegionChanger::CreateDomainRegionChanger().get()),
              nullptr);
}

TEST_F(UrlChoiceTest, PackagedResourcesStayUnderReservedTrustedDomains) {
    plat::appmodel::ScopedPackageRoot package(LINKDECK_SESSION_PACKAGE);
    plat::appmodel::ScopedStringResources packaged(
        std::make_shared<plat::appmodel::PackagedStringResources>());
    Build(BuildConfig::Flavor::Zelvan, true);

    const auto url = UrlUtils::GetNavigationUrl();
    EXPECT_TRUE(ConfigUrlLoader::ValidateNewUrl(url)) << url;
    for (const auto& domain : WhitelistDomainsProvider::GetWhitelistDomains()) {
        EXPECT_TRUE(domain.starts_with(".") && domain.ends_with(".invalid")) << domain;
    }
    // The region rule, were it to apply, also stays on a trusted host.
    const auto rewritten = DomainRegionChangerZelvan().ChangeDomainRegion(url);
    EXPECT_TRUE(ConfigUrlLoader::ValidateNewUrl(rewritten)) << rewritten;
}

TEST(CmdLineProtocolTest, InstallFolderRule) {
    struct Case {
        const char* location;
        const char* programFiles;
        bool expected;
    };
    const Case cases[] = {
        {"/opt/WindowsApps/Linkdeck_1.0", "/opt", true},
        {"\"/opt/WindowsApps/Linkdeck_1.0\"", "/opt/", true},
        {"/home/dev/linkdeck/build/package", "/opt", false},
        {"/opt/Linkdeck", "/opt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(CmdLineProtocol::IsInstallFolder(c.location, c.programFiles), c.expected);
    }
    // The tests run from the build tree, a development folder.
    EXPECT_FALSE(CmdLineProtocol::DeployedToWindowsApp());
    EXPECT_EQ(CmdLineProtocol::UWP_PROCESS_NAME(), "LinkdeckUniversalClient");
}

}  // namespace
