/*
 * Finds the Wi-Fi networks that carry the name the PC is connected to and returns one record for
 * each sighting. GetWifiInformation starts a free coroutine that enters the context captured at
 * construction, lists the adapters from the thread pool, then matches their reports against the
 * internet profile. Its shared pointers are copied into the coroutine, so a running query doesn't
 * depend on the provider staying alive.
 */
#include "LinkdeckPwa/WebObjects/NetworkInformationProvider.h"

#include <plat/Exception.h>
#include <plat/TaskCombinators.h>
#include <plat/ThreadPool.h>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/CurrentContext.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using Brindlewave::UiCommon::Logger;
using plat::net::INetworkInformation;
using plat::net::IWiFiAdapter;
using plat::net::IWifiPlatform;
using Adapters = std::vector<std::shared_ptr<IWiFiAdapter>>;
using Records = std::vector<std::shared_ptr<NetworkInformationWrapper>>;

// The shared pointer is taken by value so the coroutine frame keeps the platform object alive
// across each wait.
plat::Task<Adapters> ListAdaptersOnPool(std::shared_ptr<IWifiPlatform> wifi) {
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    const auto ids = co_await wifi->FindAllAdapterIdsAsync();
    Adapters adapters;
    for (const auto& id : ids) {
        // Adapters are opened one after another, so the result keeps the order of the ids.
        adapters.push_back(co_await wifi->FromIdAsync(id));
    }
    co_return adapters;
}

// Throws without an internet profile, gives one zeroed record when the profile names no Wi-Fi
// network, and otherwise one record per match, which can be none.
Records BuildRecords(const Adapters& adapters, const INetworkInformation& network) {
    const auto profile = network.GetInternetConnectionProfile();
    if (!profile) {
        throw plat::InvalidOperationException("There is no internet connection profile.");
    }
    const auto& details = profile->WlanConnectionProfileDetails;
    if (!details || details->GetConnectedSsid().empty()) {
        Logger::Log(NetworkInformationProvider::kNotWifi, "GetWifiInformation");
        return {std::make_shared<NetworkInformationWrapper>(false, 0, 0, "", 0, "", "")};
    }
    const std::string& connected = details->GetConnectedSsid();
    const bool isWifi = profile->IsWlanConnectionProfile || profile->IsWwanConnectionProfile;
    Records records;
    for (const auto& adapter : adapters) {
        // Speed belongs to the adapter, so all records from one adapter share it.
        const auto inbound = adapter->NetworkAdapter().InboundMaxBitsPerSecond();
        for (const auto& seen : adapter->NetworkReport().AvailableNetworks) {
            // Several access points can carry one name: two adapters that each see two of them
            // give four records, told apart by Bssid.
            if (seen.Ssid == connected) {
                records.push_back(std::make_shared<NetworkInformationWrapper>(
                    isWifi, seen.ChannelCenterFrequencyInKilohertz, inbound, plat::net::ToString(seen.NetworkKind),
                    seen.NetworkRssiInDecibelMilliwatts, seen.Ssid, seen.Bssid));
            }
        }
    }
    return records;
}

plat::Task<Records> GetWifiInformationOn(std::shared_ptr<plat::SyncContext> context,
                                         std::shared_ptr<IWifiPlatform> wifi,
                                         std::shared_ptr<INetworkInformation> network) {
    co_await plat::SwitchTo(std::move(context));
    const Adapters adapters = co_await ListAdaptersOnPool(wifi);
    co_return BuildRecords(adapters, *network);
}

}  // namespace

NetworkInformationProvider::NetworkInformationProvider()
    : NetworkInformationProvider(plat::net::WifiPlatform::Current(), plat::net::NetworkInformation::Current()) {}

NetworkInformationProvider::NetworkInformationProvider(std::shared_ptr<IWifiPlatform> wifi,
                                                       std::shared_ptr<INetworkInformation> network)
    : _context(RequireCurrentContext("NetworkInformationProvider")),
      _wifi(std::move(wifi)),
      _network(std::move(network)) {
    // The checks read the members because the parameters have already been moved from.
    if (!_wifi) {
        throw plat::ArgumentNullException("wifi");
    }
    if (!_network) {
        throw plat::ArgumentNullException("network");
    }
}

plat::Task<Records> NetworkInformationProvider::GetWifiInformation() const {
    Logger::LogFunction();
    return GetWifiInformationOn(_context, _wifi, _network);
}

}  // namespace LinkdeckPwa::WebObjects
