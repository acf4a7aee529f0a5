/*
 * Offers script three lists of Wi-Fi names, discovered, connected and saved, by passing each call
 * to one SSID provider and returning its task unchanged.
 */
#include "LinkdeckPwa/WebObjects/Networking/WifiController.h"

namespace LinkdeckPwa::WebObjects::Networking {

// Delegates with the platform's current objects; the other constructor lets a caller supply its
// own.
WifiController::WifiController()
    : WifiController(plat::net::WifiPlatform::Current(), plat::net::NetworkInformation::Current()) {}

WifiController::WifiController(std::shared_ptr<plat::net::IWifiPlatform> wifi,
                               std::shared_ptr<plat::net::INetworkInformation> network)
    : _wifiSsidProvider(std::move(wifi), std::move(network)) {}

plat::Task<std::vector<std::string>> WifiController::DiscoverAps() const {
    return _wifiSsidProvider.DiscoverWirelessApsSsids();
}

plat::Task<std::vector<std::string>> WifiController::GetConnectedAps() const {
    return _wifiSsidProvider.GetConnectedWirelessApSsids();
}

plat::Task<std::vector<std::string>> WifiController::GetSavedAps() const {
    return _wifiSsidProvider.GetSavedWirelessApsSsids();
}

}  // namespace LinkdeckPwa::WebObjects::Networking
