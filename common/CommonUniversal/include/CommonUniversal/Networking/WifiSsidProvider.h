#pragma once

// The names of the Wi-Fi networks around the PC: connected, saved and visible now. Every
// answer lists SSIDs in discovery order, repeats kept. Every operation first asks for Wi-Fi
// access and fails with a general exception "dont have access to wifi" unless it is allowed;
// an adapter that cannot be opened or scanned fails the whole operation.
//
// The operations hold the platform layers, not the provider, so a provider may go away while
// they run. Awaits resume on the caller's context.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/Task.h"
#include "plat/net/NetworkInformation.h"
#include "plat/net/WifiPlatform.h"

namespace Brindlewave::Networking {

class WifiSsidProvider {
public:
    static constexpr const char* kNoAccess = "dont have access to wifi";

    // Throws plat::ArgumentNullException for a null layer.
    WifiSsidProvider(std::shared_ptr<plat::net::IWifiPlatform> wifi,
                     std::shared_ptr<plat::net::INetworkInformation> network);

    // SSIDs the adapters are connected to now.
    [[nodiscard]] plat::Task<std::vector<std::string>> GetConnectedWirelessApSsids() const;
    // Profile names of the saved Wi-Fi and mobile-broadband profiles.
    [[nodiscard]] plat::Task<std::vector<std::string>> GetSavedWirelessApsSsids() const;
    // SSIDs a fresh scan of every adapter sees (all scans run at once), hidden networks
    // left out, one entry per access point.
    [[nodiscard]] plat::Task<std::vector<std::string>> DiscoverWirelessApsSsids() const;

private:
    std::shared_ptr<plat::net::IWifiPlatform> wifi_;
    std::shared_ptr<plat::net::INetworkInformation> network_;
};

}  // namespace Brindlewave::Networking
