#pragma once

// Lists the names of Wi-Fi networks for the page: the ones around the PC (a fresh scan), the
// ones it is connected to and the saved ones. Each operation passes WifiSsidProvider's answer
// through and fails as it does ("dont have access to wifi" when access is denied). Safe from
// any thread; awaits resume on the caller's context.

#include <memory>
#include <string>
#include <vector>

#include <plat/Task.h>
#include <plat/net/NetworkInformation.h>
#include <plat/net/WifiPlatform.h>

#include "CommonUniversal/Networking/WifiSsidProvider.h"

namespace LinkdeckPwa::WebObjects::Networking {

class WifiController final {
public:
    // Over the process's layers.
    WifiController();
    // Throws plat::ArgumentNullException for a null layer.
    WifiController(std::shared_ptr<plat::net::IWifiPlatform> wifi,
                   std::shared_ptr<plat::net::INetworkInformation> network);

    [[nodiscard]] plat::Task<std::vector<std::string>> DiscoverAps() const;
    [[nodiscard]] plat::Task<std::vector<std::string>> GetConnectedAps() const;
    [[nodiscard]] plat::Task<std::vector<std::string>> GetSavedAps() const;

private:
    Brindlewave::Networking::WifiSsidProvider _wifiSsidProvider;
};

}  // namespace LinkdeckPwa::WebObjects::Networking
