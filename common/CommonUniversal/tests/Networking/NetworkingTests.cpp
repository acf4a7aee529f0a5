/*
 * Covers the URL check, the package version text, the HTTP client container and, for the larger
 * part, the Wi-Fi name provider. The provider tests describe adapters, networks and saved profiles
 * to in-memory platforms and compare the returned lists in order. A gate can hold scans open,
 * which lets a test look at a discovery halfway through. Failures are compared as text made of the
 * exception type and its message.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/AppModel/PackageVersionProvider.h"
#include "CommonUniversal/Networking/HttpClientFactory.h"
#include "CommonUniversal/Networking/UrlSecurityVerifier.h"
#include "CommonUniversal/Networking/WifiSsidProvider.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/OsInfo.h"

namespace Brindlewave::Networking {
namespace {

using namespace std::chrono_literals;
using plat::net::ConnectionProfile;
using plat::net::InMemoryWifiPlatform;
using plat::net::WiFiAvailableNetwork;
using plat::net::WlanConnectionProfileDetails;
using Names = std::vector<std::string>;

constexpr auto kDeadline = 10s;

TEST(UrlSecurityVerifier, OnlyAbsoluteHttpsAndWssAreSecure) {
    for (const auto& [uri, secure] :
         std::vector<std::pair<std::string, bool>>{{"https://example.com/a", true},
                                                   {"HTTPS://EXAMPLE.COM", true},
                                                   {"wss://example.com/socket", true},
                                                   {"WsS://example.com", true},
                                                   {"http://example.com", false},
                                                   {"ws://example.com", false},
                                                   {"/https://example.com", false},
                                                   {"relative/https://x", false},
                                                   {"https:/example.com", false},
                                                   {"file:///etc/passwd", false},
                                                   {"", false}}) {
        EXPECT_EQ(UrlSecurityVerifier::IsSecure(uri), secure) << uri;
    }
}

TEST(PackageVersionProvider, WritesTheFourParts) {
    auto info = std::make_shared<plat::appmodel::InMemoryOsInfo>();
    info->SetPackageVersion({2, 2, 0, 2132});
    // Puts the prepared info in place for the rest of this test only. The parts are joined with
    // dots and the zero is kept: {2, 2, 0, 2132} gives "2.2.0.2132".
    plat::appmodel::ScopedOsInfo scoped(info);
    EXPECT_EQ(PackageVersionProvider::GetPackageVersion(), "2.2.0.2132");
}

TEST(HttpClientContainer, DisposeUnsubscribesTheHandlerAndStopsTheClient) {
    int calls = 0;
    auto container = HttpClientFactory::Create(
        [&](plat::net::HttpBaseProtocolFilter&,
            plat::net::HttpServerCustomValidationRequestedEventArgs&) { ++calls; });
    // Kept by the test, so its state can still be read after the container is disposed.
    auto filter = container->Filter();
    container->Dispose();
    EXPECT_TRUE(filter->IsDisposed());
    // Sending on a disposed client still returns a task; the failure comes out of Get and not from
    // this call.
    auto send = container->Client().SendRequestAsync({"GET", "https://127.0.0.1/", {}, {}, {}});
    ASSERT_TRUE(send.WaitFor(kDeadline));
    EXPECT_THROW((void)send.Get(), plat::ObjectDisposedException);
    // A second Dispose has to be harmless.
    container->Dispose();
    EXPECT_EQ(calls, 0);
}

// A profile whose first flag marks it as Wi-Fi. Name and SSID are separate arguments, so tests can
// show which of the two an operation returns.
ConnectionProfile Wlan(const std::string& name, const std::string& ssid) {
    return {name, true, false, WlanConnectionProfileDetails{ssid}, {}};
}

class WifiSsidProviderTest : public ::testing::Test {
protected:
    template <typename T>
    static T Await(const plat::Task<T>& task) {
        EXPECT_TRUE(task.WaitFor(kDeadline));
        return task.Get();
    }

    // Gives "type: message" for a failed task and an empty text for one that succeeded. Exceptions
    // outside the plat::Exception family pass through and fail the test.
    static std::string FailureOf(const plat::Task<Names>& task) {
        EXPECT_TRUE(task.WaitFor(kDeadline));
        try {
            (void)task.Get();
            return "";
        } catch (const plat::Exception& e) {
            return std::string(e.TypeName()) + ": " + e.Message();
        }
    }

    std::shared_ptr<InMemoryWifiPlatform> wifi_ = std::make_shared<InMemoryWifiPlatform>();
    std::shared_ptr<plat::net::InMemoryNetworkInformation> network_ =
        std::make_shared<plat::net::InMemoryNetworkInformation>();
    WifiSsidProvider provider_{wifi_, network_};
    Testing::ScopedRecordingLogger log_;
};

TEST_F(WifiSsidProviderTest, ConnectedListsTheSsidsOfConnectedAdaptersOnly) {
    // One adapter on Wi-Fi, one without a connection and one whose profile has no WLAN details.
    // Only the first yields a name, and it is the SSID "A", not the profile name "Home".
    wifi_->SetAdapters(
        {{"one", Wlan("Home", "A"), {}, 0, 0, 0},
         {"two", std::nullopt, {}, 0, 0, 0},
         {"three", ConnectionProfile{"Cable", false, false, std::nullopt, {}}, {}, 0, 0, 0}});
    EXPECT_EQ(Await(provider_.GetConnectedWirelessApSsids()), Names{"A"});
    const auto texts = log_->Texts();
    EXPECT_EQ(texts.front(), "GetConnectedWirelessApSsids()");
    // Each adapter is asked, including the two that contribute nothing.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "GetConnectedApSsid()"), 3);
}

TEST_F(WifiSsidProviderTest, SavedListsWifiAndMobileBroadbandProfilesWithoutAdapters) {
    // Saved networks are listed by profile name, so "Home" and not "A". The Ethernet profile has
    // neither flag set and is left out; no adapter is needed.
    network_->SetConnectionProfiles({Wlan("Home", "A"),
                                     {"Carrier", false, true, std::nullopt, {}},
                                     {"Ethernet", false, false, std::nullopt, {}},
                                     Wlan("Office", "B")});
    EXPECT_EQ(Await(provider_.GetSavedWirelessApsSsids()), (Names{"Home", "Carrier", "Office"}));
}

TEST_F(WifiSsidProviderTest, DiscoveryKeepsRepeatsAndLeavesHiddenNetworksOut) {
    wifi_->SetAdapters({{"one",
                         std::nullopt,
                         {{"A", "aa:01", 2412000, -40, {}},
                          {"", "aa:02", 2437000, -70, {}},
                          {"A", "aa:03", 5180000, -60, {}}},
                         0,
                         0,
                         0},
                        {"two", std::nullopt, {{"B", "bb:01", 2462000, -50, {}}}, 0, 0, 0}});
    // The first adapter sees A, a network without a name and A again, the second sees B. Repeats
    // stay, and the order follows the adapters and then their networks.
    EXPECT_EQ(Await(provider_.DiscoverWirelessApsSsids()), (Names{"A", "A", "B"}));
}

TEST_F(WifiSsidProviderTest, DiscoveryStartsEveryScanBeforeWaitingForAny) {
    wifi_->SetAdapters({{"one", std::nullopt, {{"A", "", 0, 0, {}}}, 0, 0, 0},
                        {"two", std::nullopt, {{"B", "", 0, 0, {}}}, 0, 0, 0}});
    plat::TaskCompletionSource<void> gate;
    wifi_->SetScanGate(gate.GetTask());
    auto discovery = provider_.DiscoverWirelessApsSsids();
    // Both scans have started while the gate is still closed. A provider that waited for one scan
    // before starting the next would stop at one and run into the deadline.
    ASSERT_TRUE(wifi_->WhenScansStarted(2).WaitFor(kDeadline));
    EXPECT_FALSE(discovery.IsCompleted());
    gate.SetResult();
    EXPECT_EQ(Await(discovery), (Names{"A", "B"}));
}

TEST_F(WifiSsidProviderTest, AFailingScanOrOpenFailsTheWholeOperation) {
    // The last field makes this adapter's scan fail. The good result of the second adapter is
    // dropped with it, yet its scan was started as well.
    wifi_->SetAdapters({{"one", std::nullopt, {{"A", "", 0, 0, {}}}, 0, 0, -2147024875},
                        {"two", std::nullopt, {{"B", "", 0, 0, {}}}, 0, 0, 0}});
    EXPECT_EQ(FailureOf(provider_.DiscoverWirelessApsSsids()),
              "System.Runtime.InteropServices.COMException: The Wi-Fi scan failed.");
    EXPECT_EQ(wifi_->ScansStarted(), 2u);

    // The field before the last makes opening the adapter fail, which hits the connected list as
    // well as discovery, since both open adapters.
    wifi_->SetAdapters({{"one", std::nullopt, {}, 0, -2147023728, 0}});
    EXPECT_NE(FailureOf(provider_.GetConnectedWirelessApSsids()), "");
    EXPECT_NE(FailureOf(provider_.DiscoverWirelessApsSsids()), "");
}

TEST_F(WifiSsidProviderTest, NoAdapterGivesEmptyLists) {
    EXPECT_TRUE(Await(provider_.GetConnectedWirelessApSsids()).empty());
    EXPECT_TRUE(Await(provider_.DiscoverWirelessApsSsids()).empty());
}

TEST_F(WifiSsidProviderTest, RefusedAccessFailsEveryOperation) {
    // Every operation would have something to return here, so a failure can only come from the
    // access status.
    wifi_->SetAdapters({{"one", Wlan("Home", "A"), {{"A", "", 0, 0, {}}}, 0, 0, 0}});
    network_->SetConnectionProfiles({Wlan("Home", "A")});
    for (const auto status :
         {plat::net::WiFiAccessStatus::DeniedByUser, plat::net::WiFiAccessStatus::Unspecified}) {
        wifi_->SetAccessStatus(status);
        const std::string expected = "System.Exception: dont have access to wifi";
        EXPECT_EQ(FailureOf(provider_.GetConnectedWirelessApSsids()), expected);
        EXPECT_EQ(FailureOf(provider_.GetSavedWirelessApsSsids()), expected);
        EXPECT_EQ(FailureOf(provider_.DiscoverWirelessApsSsids()), expected);
    }
    // Access is checked before scanning, so a refusal starts no scan.
    EXPECT_EQ(wifi_->ScansStarted(), 0u);
}

TEST_F(WifiSsidProviderTest, AnOperationOutlivesItsProvider) {
    wifi_->SetAdapters({{"one", std::nullopt, {{"A", "", 0, 0, {}}}, 0, 0, 0}});
    plat::TaskCompletionSource<void> gate;
    wifi_->SetScanGate(gate.GetTask());
    plat::Task<Names> discovery;
    {
        WifiSsidProvider shortLived(wifi_, network_);
        discovery = shortLived.DiscoverWirelessApsSsids();
        // Makes sure the operation is under way before the provider goes out of scope. From then
        // on the operation must not depend on the provider object, as it finishes only after the
        // gate opens.
        ASSERT_TRUE(wifi_->WhenScansStarted(1).WaitFor(kDeadline));
    }
    gate.SetResult();
    EXPECT_EQ(Await(discovery), Names{"A"});
}

}  // namespace
}  // namespace Brindlewave::Networking
