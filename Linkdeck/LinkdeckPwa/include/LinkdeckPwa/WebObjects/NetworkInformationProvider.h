#pragma once

// Tells the page about the Wi-Fi network the PC reaches the internet through.
//
// Threads: made on the script's thread, whose SyncContext it keeps; GetWifiInformation works
// there and lists the adapters on a pool thread. The operation holds the platform layers, not
// the provider, so the provider may go away while it runs.

#include <memory>
#include <vector>

#include <plat/SyncContext.h>
#include <plat/Task.h>
#include <plat/net/NetworkInformation.h>
#include <plat/net/WifiPlatform.h>

#include "LinkdeckPwa/WebObjects/NetworkInformationWrapper.h"

namespace LinkdeckPwa::WebObjects {

class NetworkInformationProvider final {
public:
    static constexpr const char* kNotWifi = "Internet connection profile is not wifi";

    // Over the process's layers. Throws plat::InvalidOperationException without a current
    // SyncContext.
    NetworkInformationProvider();
    // Throws plat::ArgumentNullException for a null layer.
    NetworkInformationProvider(std::shared_ptr<plat::net::IWifiPlatform> wifi,
                               std::shared_ptr<plat::net::INetworkInformation> network);

    // One record per access point of the connected SSID in each adapter's last report (no new
    // scan), possibly none; one all-empty record when the internet profile has no Wi-Fi SSID.
    // Fails when there is no internet profile, or with the platform's failure.
    [[nodiscard]] plat::Task<std::vector<std::shared_ptr<NetworkInformationWrapper>>> GetWifiInformation() const;

private:
    std::shared_ptr<plat::SyncContext> _context;
    std::shared_ptr<plat::net::IWifiPlatform> _wifi;
    std::shared_ptr<plat::net::INetworkInformation> _network;
};

}  // namespace LinkdeckPwa::WebObjects
