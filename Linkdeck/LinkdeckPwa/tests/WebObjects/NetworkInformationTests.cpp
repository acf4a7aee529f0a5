/*
 * Checks how wifi details are drawn from two in-memory layers, one holding the connection profiles
 * and the other the adapters with their last reports. NetworkInformationProvider takes the SSID of
 * the profile that carries the internet and returns one record for every access point of exactly
 * that name, over all adapters. It must be made on an event loop and does its work there, apart
 * from listing the adapters, which runs on a worker. WifiController answers with plain names and
 * asks for access first, and InternetConnectedListener raises its event on the caller's thread
 * while it is invocable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>
#include <plat/net/NetworkInformation.h>
#include <plat/net/WifiPlatform.h>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/InternetConnectedListener.h"
#include "LinkdeckPwa/WebObjects/NetworkInformationProvider.h"
#include "LinkdeckPwa/WebObjects/Networking/WifiController.h"
#include "Support/Loops.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using namespace std::chrono_literals;
using plat::net::ConnectionProfile;
using plat::net::InMemoryNetworkInformation;
using plat::net::InMemoryWifiPlatform;
using plat::net::NetworkConnectivityLevel;
using plat::net::WiFiAvailableNetwork;
using plat::net::WiFiNetworkKind;
using plat::net::WlanConnectionProfileDetails;
using Records = std::vector<std::shared_ptr<NetworkInformationWrapper>>;

constexpr auto kDeadline = 20s;

template <typename T>
T Await(const plat::Task<T>& task) {
    // Fatal gtest assertions cannot be used in a function that returns a value, so a late task is
    // recorded as a failure and the test goes on to Get.
    EXPECT_TRUE(task.WaitFor(kDeadline));
    return task.Get();
}

const ConnectionProfile kEthernet{"Wired", false, false, std::nullopt, NetworkConnectivityLevel::InternetAccess};
// The profile is called "Home" and its SSID "HomeNet", so a test can tell which of the two names
// the code used.
const ConnectionProfile kHome{"Home", true, false, WlanConnectionProfileDetails{"HomeNet"},
                              NetworkConnectivityLevel::InternetAccess};
const ConnectionProfile kCell{"Cell", false, true, std::nullopt, NetworkConnectivityLevel::InternetAccess};

// Two adapters: each sees one access point of "HomeNet", and neighbours whose names only look alike.
std::vector<InMemoryWifiPlatform::AdapterSetup> TwoAdaptersSeeingHomeNet() {
    // Matching must be exact: "homenet" and "HomeNet " with its trailing space are not the
    // network. wlan1 has no profile of its own, yet its "HomeNet" counts. The odd numbers lie just
    // below a whole unit to show that values are cut, not rounded: 2412999 kHz is logged as 2412
    // MHz, and 999'999 bits as 0 Mbps.
    return {{"wlan0",
             kHome,
             {{"HomeNet", "aa:aa", 2412999, -40.5, WiFiNetworkKind::Infrastructure},
              {"homenet", "cc:cc", 2437000, -70, WiFiNetworkKind::Adhoc}},
             866'999'999,
             0,
             0},
            {"wlan1",
             std::nullopt,
             {{"HomeNet ", "dd:dd", 2462000, -80, WiFiNetworkKind::Any},
              {"HomeNet", "bb:bb", 5180000, -61, WiFiNetworkKind::Adhoc}},
             999'999,
             0,
             0}};
}

// A copy of a wrapper's values that compares field by field. Comparing the shared pointers would
// compare addresses.
struct Record {
    bool isWifi;
    std::int32_t frequencyKhz;
    std::uint64_t inboundMaxBits;
    std::string networkKind;
    double rssidBm;
    std::string ssid;
    std::string bssid;
    friend bool operator==(const Record&, const Record&) = default;
};

std::vector<Record> Plain(const Records& records) {
    std::vector<Record> plain;
    for (const auto& r : records) {
        plain.push_back({r->IsWifi(), r->FrequencyKhz(), r->InboundMaxBits(), r->NetworkKind(), r->RssidBm(),
                         r->Ssid(), r->Bssid()});
    }
    return plain;
}

class NetworkInformationProviderTest : public ::testing::Test {
protected:
    NetworkInformationProviderTest() {
        // Both layers are filled before the provider is made. No internet profile is chosen here;
        // that is left to ConnectThrough in each test.
        wifi_->SetAdapters(TwoAdaptersSeeingHomeNet());
        network_->SetConnectionProfiles({kEthernet, kHome, kCell});
        provider_ = Testing::RunOn(*ui_, [this] { return std::make_shared<NetworkInformationProvider>(wifi_, network_); });
    }

    Records Query() {
        // Only the start runs on the loop. Waiting there as well would block the very loop the
        // provider needs to finish.
        return Await(Testing::RunOn(*ui_, [this] { return provider_->GetWifiInformation(); }));
    }

    // Moves the internet to `profile` and returns once the layer has announced the change.
    void ConnectThrough(std::optional<std::string> profile) {
        // The handler is added before the change, so the announcement cannot be missed, and it
        // uses TrySetResult because a second announcement must do no harm. The table below sets
        // "Home" several times in a row, so an announcement is expected even if the profile stays
        // the same.
        plat::TaskCompletionSource<void> changed;
        const auto token = network_->NetworkStatusChanged.Add([changed] { changed.TrySetResult(); });
        network_->SetInternetConnectionProfile(std::move(profile));
        EXPECT_TRUE(changed.GetTask().WaitFor(kDeadline));
        network_->NetworkStatusChanged.Remove(token);
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<InMemoryWifiPlatform> wifi_ = std::make_shared<InMemoryWifiPlatform>();
    std::shared_ptr<InMemoryNetworkInformation> network_ = std::make_shared<InMemoryNetworkInformation>();
    std::shared_ptr<NetworkInformationProvider> provider_;
};

TEST_F(NetworkInformationProviderTest, RecordsFollowTheInternetProfile) {
    // A connection that is not wifi gives one record of zeros and empty strings, not an empty
    // list.
    const Record notWifi{false, 0, 0, "", 0, "", ""};
    struct Case {
        const char* name;
        std::optional<std::string> internet;
        std::vector<InMemoryWifiPlatform::AdapterSetup> adapters;
        std::vector<Record> expected;
        bool notWifiLogged;
    };
    // The last two cases differ from the first two: the connection is wifi, but no report holds
    // its SSID, so there is no record and no log line. Where two access points match, the records
    // follow the order of the adapters.
    const std::vector<Case> cases = {
        {"ethernet", "Wired", TwoAdaptersSeeingHomeNet(), {notWifi}, true},
        {"mobile broadband has no ssid", "Cell", TwoAdaptersSeeingHomeNet(), {notWifi}, true},
        {"two access points of the ssid",
         "Home",
         TwoAdaptersSeeingHomeNet(),
         {{true, 2412999, 866'999'999, "Infrastructure", -40.5, "HomeNet", "aa:aa"},
          {true, 5180000, 999'999, "Adhoc", -61, "HomeNet", "bb:bb"}},
         false},
        {"report without the ssid",
         "Home",
         {{"wlan0", kHome, {{"Neighbour", "ee:ee", 2412000, -50, WiFiNetworkKind::Infrastructure}}, 1, 0, 0}},
         {},
         false},
        {"no adapter", "Home", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wifi_->SetAdapters(c.adapters);
        ConnectThrough(c.internet);
        // The log grows over all the cases, so the search starts at the lines added by this query.
        // Otherwise the line from "ethernet" would be found again in the wifi cases.
        const auto before = log_->Texts().size();
        EXPECT_EQ(Plain(Query()), c.expected);
        const auto texts = log_->Texts();
        const bool logged = std::find(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end(),
                                      "GetWifiInformation() Internet connection profile is not wifi") != texts.end();
        EXPECT_EQ(logged, c.notWifiLogged);
    }
    EXPECT_EQ(wifi_->ScansStarted(), 0u) << "the adapters' last reports are read, never a new scan";
}

TEST_F(NetworkInformationProviderTest, EachRecordLogsItsValuesPrivately) {
    ConnectThrough("Home");
    ASSERT_EQ(Query().size(), 2u);
    std::vector<std::string> values;
    for (const auto& line : log_->Lines()) {
        // The public part of the line is just ".ctor()". SSID, BSSID and the other values must be
        // in the private part.
        if (line.is_private && line.line == ".ctor()") {
            values.push_back(line.pii);
        }
    }
    // Megahertz and megabits by integer division.
    EXPECT_EQ(values, (std::vector<std::string>{
                          "freq=2412Mhz isWifi=True kind=Infrastructure rssi=-40.5 ssid=HomeNet inMax=866Mbps bssid=aa:aa",
                          "freq=5180Mhz isWifi=True kind=Adhoc rssi=-61 ssid=HomeNet inMax=0Mbps bssid=bb:bb"}));
}

TEST_F(NetworkInformationProviderTest, FailsWithoutAnInternetProfileOrWithThePlatformsFailure) {
    // Having no internet profile at all is an error, unlike having one that is not wifi.
    ConnectThrough(std::nullopt);
    EXPECT_THROW((void)Query(), plat::InvalidOperationException);

    ConnectThrough("Home");
    auto adapters = TwoAdaptersSeeingHomeNet();
    // wlan0 opens and has a match, but one adapter that fails to open fails the whole query; no
    // partial list is returned. The cast is there because the literal does not fit a signed 32-bit
    // integer.
    adapters[1].openFailure = static_cast<std::int32_t>(0x80070005);
    wifi_->SetAdapters(adapters);
    try {
        (void)Query();
        ADD_FAILURE() << "the open failure was swallowed";
    } catch (const plat::PlatformException& failure) {
        EXPECT_EQ(failure.HResult(), static_cast<std::int32_t>(0x80070005));
    }
}

// Records the threads the provider asks its layers on.
class ThreadRecordingNetworkInformation final : public plat::net::INetworkInformation {
public:
    explicit ThreadRecordingNetworkInformation(std::shared_ptr<INetworkInformation> inner) : inner_(std::move(inner)) {}
    std::vector<ConnectionProfile> GetConnectionProfiles() const override { return inner_->GetConnectionProfiles(); }
    std::optional<ConnectionProfile> GetInternetConnectionProfile() const override {
        // TrySetResult keeps the thread of the first call and lets later calls pass without an
        // error.
        askedOn.TrySetResult(std::this_thread::get_id());
        return inner_->GetInternetConnectionProfile();
    }
    std::vector<plat::net::HostName> GetHostNames() const override { return inner_->GetHostNames(); }

    plat::TaskCompletionSource<std::thread::id> askedOn;

private:
    std::shared_ptr<INetworkInformation> inner_;
};

// Counterpart for the adapters: it notes the thread on which they are listed and forwards
// everything to the inner platform.
class ThreadRecordingWifiPlatform final : public plat::net::IWifiPlatform {
public:
    explicit ThreadRecordingWifiPlatform(std::shared_ptr<IWifiPlatform> inner) : inner_(std::move(inner)) {}
    plat::Task<plat::net::WiFiAccessStatus> RequestAccessAsync() override { return inner_->RequestAccessAsync(); }
    plat::Task<std::vector<std::string>> FindAllAdapterIdsAsync() override {
        listedOn.TrySetResult(std::this_thread::get_id());
        return inner_->FindAllAdapterIdsAsync();
    }
    plat::Task<std::shared_ptr<plat::net::IWiFiAdapter>> FromIdAsync(std::string id) override {
        return inner_->FromIdAsync(std::move(id));
    }

    plat::TaskCompletionSource<std::thread::id> listedOn;

private:
    std::shared_ptr<IWifiPlatform> inner_;
};

TEST_F(NetworkInformationProviderTest, WorksOnItsContextAndListsAdaptersOnAWorker) {
    ConnectThrough("Home");
    // The wrappers forward to the fixture's layers, so the "Home" profile set above is what this
    // provider sees.
    auto network = std::make_shared<ThreadRecordingNetworkInformation>(network_);
    auto wifi = std::make_shared<ThreadRecordingWifiPlatform>(wifi_);
    // Made on the UI loop, asked from the test's thread: the work still runs on the loop.
    auto provider = Testing::RunOn(*ui_, [&] { return std::make_shared<NetworkInformationProvider>(wifi, network); });
    EXPECT_EQ(Await(provider->GetWifiInformation()).size(), 2u);
    const auto uiThread = Testing::ThreadOf(*ui_);
    EXPECT_EQ(Await(network->askedOn.GetTask()), uiThread);
    const auto listedOn = Await(wifi->listedOn.GetTask());
    EXPECT_NE(listedOn, uiThread);
    // Both checks are needed: the listing may run neither on the loop nor on the thread that
    // asked.
    EXPECT_NE(listedOn, std::this_thread::get_id());
}

TEST(NetworkInformationProviderConstruction, NeedsAContextAndBothLayers) {
    auto wifi = std::make_shared<InMemoryWifiPlatform>();
    auto network = std::make_shared<InMemoryNetworkInformation>();
    // Both layers are given, so the missing event loop on this thread is the one thing left to
    // fail.
    EXPECT_THROW(NetworkInformationProvider(wifi, network), plat::InvalidOperationException);
    auto ui = plat::EventLoop::Start("ui");
    // On the loop the context is there, so now it is the null layers that are refused.
    Testing::RunOn(*ui, [&] {
        EXPECT_THROW(NetworkInformationProvider(nullptr, network), plat::ArgumentNullException);
        EXPECT_THROW(NetworkInformationProvider(wifi, nullptr), plat::ArgumentNullException);
    });
    // The process's layers by default.
    plat::net::ScopedWifiPlatform scopedWifi(wifi);
    plat::net::ScopedNetworkInformation scopedNetwork(network);
    wifi->SetAdapters(TwoAdaptersSeeingHomeNet());
    network->SetConnectionProfiles({kHome});
    network->SetInternetConnectionProfile("Home");
    // Without arguments the provider takes the layers put in place by the two scoped objects,
    // which must outlive the query below.
    const auto byDefault = Testing::RunOn(*ui, [] { return std::make_shared<NetworkInformationProvider>(); });
    EXPECT_EQ(Await(byDefault->GetWifiInformation()).size(), 2u);
}

TEST(WifiControllerTest, PassesTheProvidersAnswersThroughAndFailsWhenDenied) {
    auto wifi = std::make_shared<InMemoryWifiPlatform>();
    auto network = std::make_shared<InMemoryNetworkInformation>();
    wifi->SetAdapters(TwoAdaptersSeeingHomeNet());
    network->SetConnectionProfiles({kEthernet, kHome, kCell});
    // Unlike the provider, the controller is made and called here with no event loop.
    const Networking::WifiController controller(wifi, network);
    using Operation = plat::Task<std::vector<std::string>> (Networking::WifiController::*)() const;
    // Member pointers let one loop put the three operations through the same allowed and denied
    // steps.
    struct Case {
        const char* name;
        Operation operation;
        std::vector<std::string> expected;
    };
    // Discovery lists names as the adapters report them, repeats and lookalikes included. The
    // connected list holds the SSID, whereas the saved list holds profile names and leaves out
    // "Wired".
    const std::vector<Case> cases = {
        {"discover", &Networking::WifiController::DiscoverAps, {"HomeNet", "homenet", "HomeNet ", "HomeNet"}},
        {"connected", &Networking::WifiController::GetConnectedAps, {"HomeNet"}},
        {"saved", &Networking::WifiController::GetSavedAps, {"Home", "Cell"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wifi->SetAccessStatus(plat::net::WiFiAccessStatus::Allowed);
        EXPECT_EQ(Await((controller.*c.operation)()), c.expected);
        wifi->SetAccessStatus(plat::net::WiFiAccessStatus::DeniedByUser);
        // The call itself still returns a task when access is denied; the exception appears at
        // Get. ASSERT_TRUE ends the test if the task is late, so Get is not reached in that case.
        const auto denied = (controller.*c.operation)();
        ASSERT_TRUE(denied.WaitFor(kDeadline));
        try {
            (void)denied.Get();
            ADD_FAILURE() << "denied access was answered";
        } catch (const plat::Exception& failure) {
            EXPECT_STREQ(failure.what(), "dont have access to wifi");
        }
    }
}

TEST(InternetConnectedListenerTest, RaisesOnlyWhileInvocableAndLogsThePolicyOtherwise) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    InternetConnectedListener listener;
    EXPECT_FALSE(listener.IsInvocable());
    // With no handler there is nothing to suppress, so the policy line must not appear although
    // the listener is not invocable.
    listener.OnInternetConnected();
    EXPECT_TRUE(log->Texts().empty()) << "nobody listens: nothing to log";

    int raised = 0;
    // A default thread id stands for no thread, so the later comparison can succeed only if the
    // handler has run.
    std::thread::id raisedOn;
    const auto token = listener.add_InternetConnected([&] {
        ++raised;
        raisedOn = std::this_thread::get_id();
    });
    listener.OnInternetConnected();
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(log->Texts(), std::vector<std::string>{"OnInternetConnected() not invoking: InternetConnected due to policy"});

    listener.SetIsInvocable(true);
    listener.OnInternetConnected();
    EXPECT_EQ(raised, 1);
    // Read without any wait: the handler runs inside OnInternetConnected, on the thread that
    // called it.
    EXPECT_EQ(raisedOn, std::this_thread::get_id());

    listener.remove_InternetConnected(token);
    listener.OnInternetConnected();
    EXPECT_EQ(raised, 1);
    // The one line is still the one from the suppressed call. Neither the raised event nor the
    // call after removal added another.
    EXPECT_EQ(log->Texts().size(), 1u);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
