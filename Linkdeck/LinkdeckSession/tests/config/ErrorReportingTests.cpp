/*
 * Checks the environment tags on error reports and how ErrorReporting::Init connects a report
 * client with the sources of unhandled failures. The fixture puts known values in place of what is
 * read about the machine and installs a BuildConfig as the shared instance. The tags are first
 * read straight from the provider, then looked up in an event that went through ErrorReporter to
 * an in-memory client. Handlers, reporter and build instance are global, so whatever a test
 * installs is taken down again at its end.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/UnhandledExceptionsHandler.h"
#include "Common/Os/WindowsVersion.h"
#include "Common/Patterns/Singleton.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/ErrorReporting.h"
#include "LinkdeckSession/Utils/EnvironmentPropertiesProvider.h"
#include "plat/Exception.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/appmodel/OsInfo.h"
#include "plat/appmodel/ResourceLoader.h"
#include "plat/appmodel/SystemInformation.h"
#include "plat/errorreport/InMemoryErrorReportClient.h"
#include "plat/net/NetworkInformation.h"

namespace {

using LinkdeckSession::Configuration::BuildConfig;
using LinkdeckSession::Utils::EnvironmentPropertiesProvider;
using plat::net::HostName;
using plat::net::HostNameType;

// One packed number feeds three expected tags: the full version "10.0.22631.4037", the build
// "22631" and the revision "4037".
constexpr std::uint64_t kVersion = plat::appmodel::PackVersion(10, 0, 22631, 4037);
constexpr const char* kClientKey = "https://public-key@reports.example.invalid/7";

// A machine of known facts, a Zelvan build and the client key in the fixed resources.
class EnvironmentTest : public ::testing::Test {
protected:
    EnvironmentTest() {
        osInfo_->SetDeviceFamilyVersion(kVersion);
        // The first entry of type DomainName becomes the computer name. The IPv4 entry before it
        // is passed over and "second.example.invalid" is not used, which leaves
        // "desk-7.example.invalid".
        network_->SetHostNames({{"10.1.2.3", HostNameType::Ipv4},
                                {"desk-7.example.invalid", HostNameType::DomainName},
                                {"second.example.invalid", HostNameType::DomainName}});
        auto build = std::make_shared<BuildConfig>();
        build->Init(BuildConfig::Flavor::Zelvan, true, "test-environment", false);
        Brindlewave::Patterns::Singleton<BuildConfig>::SetInstance(build);
        strings_->Set("LinkdeckSession/Resources_Fixed", "SentryDsn", kClientKey);
    }
    // This body runs before the members are destroyed, so the handlers and the reporter are
    // detached while the scoped system values are still in force.
    ~EnvironmentTest() override {
        Brindlewave::Errors::UnhandledExceptionsHandler::Uninit();
        Brindlewave::Errors::ErrorReporter::Init(nullptr);
        Brindlewave::Patterns::Singleton<BuildConfig>::SetInstance(nullptr);
    }

    // Each in-memory object is declared before the scope that takes it, because members are
    // initialised in the order of their declaration. All scopes are in place by the time the
    // constructor's body runs.
    std::shared_ptr<plat::appmodel::InMemoryOsInfo> osInfo_ = std::make_shared<plat::appmodel::InMemoryOsInfo>();
    plat::appmodel::ScopedOsInfo osScope_{osInfo_};
    Brindlewave::Os::ScopedWindowsVersion windowsVersion_{kVersion};
    plat::appmodel::ScopedSystemInformation system_{std::make_shared<plat::appmodel::InMemorySystemInformation>(
        plat::appmodel::InMemorySystemInformation::Values{"Linux", "Maker Inc.", "Model 7", "SKU-42"})};
    std::shared_ptr<plat::net::InMemoryNetworkInformation> network_ =
        std::make_shared<plat::net::InMemoryNetworkInformation>();
    plat::net::ScopedNetworkInformation networkScope_{network_};
    std::shared_ptr<plat::appmodel::InMemoryStringResources> strings_ =
        std::make_shared<plat::appmodel::InMemoryStringResources>();
    plat::appmodel::ScopedStringResources stringsScope_{strings_};
    plat::appmodel::ScopedLocalSettings settings_;
};

// The order is part of the expectation, as the lists are compared whole. ComputerName has to stay
// last, since a test below reads it with back().
const EnvironmentPropertiesProvider::Properties kExpected = {
    {"OS Version", "10.0.22631.4037"},
    {"OS", "Linux"},
    {"Manufacturer", "Maker Inc."},
    {"DeviceModel", "Model 7"},
    {"WindowsBuild", "22631"},
    {"WindowsRevision", "4037"},
    {"flavor", "zelvan"},
    {"environment", "test-environment"},
    {"SystemSku", "SKU-42"},
    {"ComputerName", "desk-7.example.invalid"},
};

TEST_F(EnvironmentTest, TheTagsInTheirOrder) {
    EXPECT_EQ(EnvironmentPropertiesProvider::GetProperties(), kExpected);
}

// The host names are changed between two calls and the second call sees the new one, so the
// provider must not cache the name. Without a domain name the tag stays in the list with no text.
TEST_F(EnvironmentTest, NoDomainNameGivesAnEmptyComputerNameAndEachCallLooksAgain) {
    network_->SetHostNames({{"10.1.2.3", HostNameType::Ipv4}, {"fe80::1", HostNameType::Ipv6}});
    EXPECT_EQ(EnvironmentPropertiesProvider::GetProperties().back(),
              (std::pair<std::string, std::string>{"ComputerName", ""}));
    network_->SetHostNames({{"later.example.invalid", HostNameType::DomainName}});
    EXPECT_EQ(EnvironmentPropertiesProvider::GetProperties().back().second, "later.example.invalid");
}

// Tags are looked up by key, so their order in the event does not matter. The size check at the
// end rules out extras: ten environment tags plus Module make eleven.
TEST_F(EnvironmentTest, AReportCarriesEveryTagAndTheModule) {
    auto client = std::make_shared<plat::errorreport::InMemoryErrorReportClient>();
    auto sources = std::make_shared<plat::appmodel::InMemoryFailureSources>();
    LinkdeckSession::ErrorReporting::Init(false, nullptr, client, sources);
    EXPECT_EQ(client->InitDsn(), kClientKey);
    EXPECT_EQ(client->InitEnvironment(), "test-environment");

    Brindlewave::Errors::ErrorReporter::ReportError("Startup", "signed configuration refused");
    const auto events = client->Events();
    ASSERT_EQ(events.size(), 1u);
    auto expected = kExpected;
    expected.insert(expected.begin(), {"Module", "Startup"});
    const auto& tags = events[0].tags;
    for (const auto& [key, value] : expected) {
        const std::string* found = tags.Find(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(*found, value) << key;
    }
    EXPECT_EQ(tags.Size(), expected.size());
}

// With a window, the raised exception yields one event and one teardown; headless, the same raise
// yields neither. The counter is read straight after the raise returns, so a teardown that was
// started but not waited for could be missed.
TEST_F(EnvironmentTest, TheWindowEventIsHookedOnlyWithAWindowAndTheTeardownIsAwaited) {
    for (const bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "window");
        auto client = std::make_shared<plat::errorreport::InMemoryErrorReportClient>();
        auto sources = std::make_shared<plat::appmodel::InMemoryFailureSources>();
        auto tornDown = std::make_shared<std::atomic<int>>(0);
        LinkdeckSession::ErrorReporting::Init(
            headless,
            [tornDown]() -> plat::Task<void> {
                ++*tornDown;
                co_return;
            },
            client, sources);
        sources->RaiseUnhandledException(std::make_exception_ptr(plat::InvalidOperationException("window failure")));
        EXPECT_EQ(client->Events().size(), headless ? 0u : 1u);
        EXPECT_EQ(tornDown->load(), headless ? 0 : 1);
        // The fixture's destructor runs only after both passes, so each pass removes its own
        // handlers before the next one calls Init with a new client and new sources.
        Brindlewave::Errors::UnhandledExceptionsHandler::Uninit();
    }
}

// The teardown is optional: with a null one the exception is still reported, and nothing is called
// in its place.
TEST_F(EnvironmentTest, WithoutATeardownTheActionDoesNothing) {
    auto client = std::make_shared<plat::errorreport::InMemoryErrorReportClient>();
    auto sources = std::make_shared<plat::appmodel::InMemoryFailureSources>();
    LinkdeckSession::ErrorReporting::Init(false, nullptr, client, sources);
    sources->RaiseUnhandledException(std::make_exception_ptr(plat::InvalidOperationException("window failure")));
    EXPECT_EQ(client->Events().size(), 1u);
}

}  // namespace
