/*
 * Reads Wi-Fi network names in three ways: those the adapters are joined to, those of stored
 * profiles, and those found by a fresh scan. The public methods only forward the platform objects
 * to file-local coroutines, which request access before touching adapters or profiles, so a
 * refusal ends the returned task with an exception instead of an empty list. The connected and
 * scan paths share the step that turns adapter ids into adapter objects. Result lists are built
 * anew on each call.
 */
#include "CommonUniversal/Networking/WifiSsidProvider.h"

#include <exception>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace Brindlewave::Networking {
namespace {

using plat::net::INetworkInformation;
using plat::net::IWiFiAdapter;
using plat::net::IWifiPlatform;
using UiCommon::Logger;
using Adapters = std::vector<std::shared_ptr<IWiFiAdapter>>;

plat::Task<void> VerifyAccess(std::shared_ptr<IWifiPlatform> wifi) {
    const auto status = co_await wifi->RequestAccessAsync();
    if (status != plat::net::WiFiAccessStatus::Allowed) {
        throw plat::Exception(WifiSsidProvider::kNoAccess);
    }
}

plat::Task<Adapters> GetAdapters(std::shared_ptr<IWifiPlatform> wifi) {
    Logger::LogFunction("GetAdapters");
    const auto ids = co_await wifi->FindAllAdapterIdsAsync();
    Adapters adapters;
    for (const auto& id : ids) {
        // Adapters are opened one after another, in the order of their ids. If one throws, the
        // whole call fails and no partial list is returned.
        adapters.push_back(co_await wifi->FromIdAsync(id));
    }
    co_return adapters;
}

plat::Task<std::optional<std::string>> GetConnectedApSsid(std::shared_ptr<IWiFiAdapter> adapter) {
    Logger::LogFunction("GetConnectedApSsid");
    const auto profile = co_await adapter->NetworkAdapter().GetConnectedProfileAsync();
    // No profile, or a profile without WLAN details, gives nullopt, which Connected skips instead
    // of adding an empty name.
    if (!profile || !profile->WlanConnectionProfileDetails) {
        co_return std::nullopt;
    }
    co_return profile->WlanConnectionProfileDetails->GetConnectedSsid();
}

plat::Task<std::vector<std::string>> Connected(std::shared_ptr<IWifiPlatform> wifi) {
    Logger::LogFunction("GetConnectedWirelessApSsids");
    co_await VerifyAccess(wifi);
    std::vector<std::string> ssids;
    const Adapters adapters = co_await GetAdapters(wifi);
    for (const auto& adapter : adapters) {
        if (auto ssid = co_await GetConnectedApSsid(adapter)) {
            ssids.push_back(std::move(*ssid));
        }
    }
    co_return ssids;
}

plat::Task<std::vector<std::string>> Saved(std::shared_ptr<IWifiPlatform> wifi,
                                           std::shared_ptr<INetworkInformation> network) {
    Logger::LogFunction("GetSavedWirelessApsSsids");
    co_await VerifyAccess(wifi);
    std::vector<std::string> names;
    for (const auto& profile : network->GetConnectionProfiles()) {
        // Mobile broadband profiles count as well as WLAN ones, and the name taken is that of the
        // profile, not an SSID read from it.
        if (profile.IsWlanConnectionProfile || profile.IsWwanConnectionProfile) {
            names.push_back(profile.ProfileName);
        }
    }
    co_return names;
}

// Looks at a scan nobody awaits any more, so its failure is not reported as unobserved.
plat::FireAndForget Observe(plat::Task<void> scan) {
    try {
        co_await scan.ConfigureAwait(false);
    } catch (...) {
        // The operation already failed with an earlier scan's failure.
    }
}

plat::Task<std::vector<std::string>> Discover(std::shared_ptr<IWifiPlatform> wifi) {
    Logger::LogFunction("DiscoverWirelessApsSsids");
    co_await VerifyAccess(wifi);
    const Adapters adapters = co_await GetAdapters(wifi);

    // Every scan starts before any is awaited; each holds its adapter while it runs.
    std::vector<plat::Task<void>> scans;
    scans.reserve(adapters.size());
    for (const auto& adapter : adapters) {
        scans.push_back(adapter->ScanAsync());
    }
    std::exception_ptr failure;
    std::size_t failed = 0;
    for (; failed < scans.size(); ++failed) {
        try {
            co_await scans[failed];
        } catch (...) {
            failure = std::current_exception();
            // Stopping here leaves `failed` at the index of the failing scan. With three scans and
            // the second throwing, it is 1, so only scans[2] goes to Observe and the caller gets
            // the second scan's exception.
            break;
        }
    }
    if (failure) {
        for (std::size_t later = failed + 1; later < scans.size(); ++later) {
            Observe(scans[later]);
        }
        std::rethrow_exception(failure);
    }

    std::vector<std::string> ssids;
    for (const auto& adapter : adapters) {
        // Reports are read only after all scans have succeeded. Names are not deduplicated, so a
        // network seen by two adapters is listed twice; entries without a name are dropped.
        for (const auto& network : adapter->NetworkReport().AvailableNetworks) {
            if (!network.Ssid.empty()) {
                ssids.push_back(network.Ssid);
            }
        }
    }
    co_return ssids;
}

}  // namespace

WifiSsidProvider::WifiSsidProvider(std::shared_ptr<IWifiPlatform> wifi,
                                   std::shared_ptr<INetworkInformation> network)
    : wifi_(std::move(wifi)), network_(std::move(network)) {
    // The members are checked, not the parameters, which have already been moved from and would be
    // empty here.
    if (!wifi_) {
        throw plat::ArgumentNullException("wifi");
    }
    if (!network_) {
        throw plat::ArgumentNullException("network");
    }
}

// The coroutine takes its pointer by value, so its frame keeps the platform object alive even if
// this provider is destroyed before the task ends.
plat::Task<std::vector<std::string>> WifiSsidProvider::GetConnectedWirelessApSsids() const {
    return Connected(wifi_);
}

plat::Task<std::vector<std::string>> WifiSsidProvider::GetSavedWirelessApsSsids() const {
    return Saved(wifi_, network_);
}

plat::Task<std::vector<std::string>> WifiSsidProvider::DiscoverWirelessApsSsids() const {
    return Discover(wifi_);
}

}  // namespace Brindlewave::Networking
