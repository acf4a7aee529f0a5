#include <gtest/gtest.h>

#include <unistd.h>

#include <array>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "plat/ThreadPool.h"
#include "plat/net/NetworkInformation.h"
#include "plat/net/WifiPlatform.h"

namespace plat::net {
namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 10s;

// A timeout is recorded as a test failure, and Get is then called all the same.
template <typename T>
T Await(const Task<T>& task) {
    EXPECT_TRUE(task.WaitFor(kDeadline));
    return task.Get();
}

TEST(InMemoryNetworkInformation, ServesWhatWasSetAndRaisesChangesOnItsOwnThread) {
    InMemoryNetworkInformation info;
    // Shared with the handler, which later changes raise again, possibly after this test ends.
    auto raisedOn = std::make_shared<std::promise<std::thread::id>>();
    // The event may be raised more than once, and setting a promise a second time would throw.
    auto first = std::make_shared<std::once_flag>();
    info.NetworkStatusChanged.Add([raisedOn, first] {
        std::call_once(*first, [&] { raisedOn->set_value(std::this_thread::get_id()); });
    });
    ConnectionProfile wifi{"Home", true, false, WlanConnectionProfileDetails{"HomeNet"},
                           NetworkConnectivityLevel::InternetAccess};
    info.SetConnectionProfiles({wifi, {"Cell", false, true, std::nullopt, {}}});
    auto future = raisedOn->get_future();
    ASSERT_EQ(future.wait_for(kDeadline), std::future_status::ready);
    EXPECT_NE(future.get(), std::this_thread::get_id());

    EXPECT_EQ(info.GetConnectionProfiles().size(), 2u);
    // Listing a profile doesn't make it the internet connection, even with InternetAccess; it has
    // to be chosen by name.
    EXPECT_FALSE(info.GetInternetConnectionProfile().has_value());
    info.SetInternetConnectionProfile("Home");
    const auto internet = info.GetInternetConnectionProfile();
    ASSERT_TRUE(internet.has_value());
    EXPECT_EQ(internet->WlanConnectionProfileDetails->GetConnectedSsid(), "HomeNet");
    EXPECT_EQ(internet->GetNetworkConnectivityLevel(), NetworkConnectivityLevel::InternetAccess);
}

TEST(InMemoryWifiPlatform, CompletesOnPoolThreadsAndFailsWithTheGivenCodes) {
    InMemoryWifiPlatform wifi;
    // The last two numbers of an adapter are failure codes, with 0 for success: "broken" fails
    // when opened, while "flaky" opens and then fails its scan.
    wifi.SetAdapters({{"a",
                       std::nullopt,
                       {{"Net", "00:11", 2412000, -40.0, WiFiNetworkKind::Infrastructure}},
                       100,
                       0,
                       0},
                      {"broken", std::nullopt, {}, 0, -2147023728, 0},
                      {"flaky", std::nullopt, {}, 0, 0, -2147024875}});
    EXPECT_EQ(Await(wifi.RequestAccessAsync()), WiFiAccessStatus::Allowed);
    EXPECT_EQ(Await(wifi.FindAllAdapterIdsAsync()),
              (std::vector<std::string>{"a", "broken", "flaky"}));

    auto adapter = Await(wifi.FromIdAsync("a"));
    // This is the 100 given in the adapter's description above.
    EXPECT_EQ(adapter->NetworkAdapter().InboundMaxBitsPerSecond(), 100u);
    EXPECT_FALSE(Await(adapter->NetworkAdapter().GetConnectedProfileAsync()).has_value());
    auto scan = adapter->ScanAsync();
    ASSERT_TRUE(scan.WaitFor(kDeadline));
    scan.Get();
    // The report is read after the scan has completed.
    EXPECT_EQ(adapter->NetworkReport().AvailableNetworks.at(0).Ssid, "Net");
    EXPECT_EQ(ToString(WiFiNetworkKind::Adhoc), "Adhoc");

    auto broken = wifi.FromIdAsync("broken");
    ASSERT_TRUE(broken.WaitFor(kDeadline));
    try {
        (void)broken.Get();
        ADD_FAILURE() << "opening must fail";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.HResult(), -2147023728);
    }
    auto flaky = Await(wifi.FromIdAsync("flaky"));
    auto failedScan = flaky->ScanAsync();
    ASSERT_TRUE(failedScan.WaitFor(kDeadline));
    EXPECT_THROW(failedScan.Get(), PlatformException);
    // Counts the scan of "a" and the failed one of "flaky"; "broken" never opened, so it adds
    // nothing.
    EXPECT_EQ(wifi.ScansStarted(), 2u);

    // The access answer can change at run time and applies to the next request.
    wifi.SetAccessStatus(WiFiAccessStatus::DeniedByUser);
    EXPECT_EQ(Await(wifi.RequestAccessAsync()), WiFiAccessStatus::DeniedByUser);
}

}  // namespace
}  // namespace plat::net

namespace plat::net {
namespace {

TEST(LinuxNetworkInformationTest, AnswersFromTheMachine) {
    LinuxNetworkInformation info;
    const auto names = info.GetHostNames();
    ASSERT_FALSE(names.empty());
    // The host name first, then the interfaces' addresses without loopback.
    std::array<char, 256> host{};
    // One byte is held back from a zeroed array, so the name ends in a null even if it fills the
    // space given.
    ASSERT_EQ(::gethostname(host.data(), host.size() - 1), 0);
    EXPECT_EQ(names[0].DisplayName, host.data());
    EXPECT_EQ(names[0].Type, HostNameType::DomainName);
    // Starts at 1 because entry 0 is the host name, checked above.
    for (std::size_t i = 1; i < names.size(); ++i) {
        EXPECT_TRUE(names[i].Type == HostNameType::Ipv4 || names[i].Type == HostNameType::Ipv6);
        EXPECT_NE(names[i].DisplayName, "127.0.0.1");
        EXPECT_NE(names[i].DisplayName, "::1");
    }
    const auto profiles = info.GetConnectionProfiles();
    ASSERT_EQ(profiles.size(), 1u);
    const auto internet = info.GetInternetConnectionProfile();
    // Compares two answers with each other, not with a fixed value, so the test holds on machines
    // with and without a network.
    EXPECT_EQ(internet.has_value(), profiles[0].ConnectivityLevel == NetworkConnectivityLevel::InternetAccess);
}

TEST(LinuxNetworkInformationTest, TheProcessWideInstanceCanBeReplacedForAScope) {
    const auto before = NetworkInformation::Current();
    ASSERT_NE(before, nullptr);
    {
        // Comparing the shared pointers checks identity: a new object is current inside the block
        // and the very same old one after it.
        ScopedNetworkInformation scoped(std::make_shared<InMemoryNetworkInformation>());
        EXPECT_NE(NetworkInformation::Current(), before);
    }
    EXPECT_EQ(NetworkInformation::Current(), before);
}

TEST(WifiPlatformTest, TheProcessDefaultHasNoAdaptersAndCanBeReplacedForAScope) {
    const auto before = WifiPlatform::Current();
    ASSERT_NE(before, nullptr);
    // With no adapters, the default platform still allows access, so clients get an empty list,
    // not a refusal.
    EXPECT_TRUE(Await(before->FindAllAdapterIdsAsync()).empty());
    EXPECT_EQ(Await(before->RequestAccessAsync()), WiFiAccessStatus::Allowed);
    {
        auto replacement = std::make_shared<InMemoryWifiPlatform>();
        replacement->SetAdapters({{"a", std::nullopt, {}, 0, 0, 0}});
        // The test keeps its own pointer to the replacement so it can check that exactly this
        // object became current.
        ScopedWifiPlatform scoped(replacement);
        EXPECT_EQ(WifiPlatform::Current(), replacement);
        EXPECT_EQ(Await(WifiPlatform::Current()->FindAllAdapterIdsAsync()).size(), 1u);
    }
    EXPECT_EQ(WifiPlatform::Current(), before);
}

}  // namespace
}  // namespace plat::net
