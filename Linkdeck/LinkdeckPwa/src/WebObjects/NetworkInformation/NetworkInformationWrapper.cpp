/*
 * Holds the facts about one seen network as plain values and writes them to the private log at
 * construction when debug logging is on.
 */
#include "LinkdeckPwa/WebObjects/NetworkInformationWrapper.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::UiCommon::Logger;

NetworkInformationWrapper::NetworkInformationWrapper(bool isWifi, std::int32_t frequencyKhz,
                                                     std::uint64_t inboundMaxBits, std::string networkKind,
                                                     double rssidBm, std::string ssid, std::string bssid)
    : _isWifi(isWifi),
      _frequencyKhz(frequencyKhz),
      _inboundMaxBits(inboundMaxBits),
      _networkKind(std::move(networkKind)),
      _rssidBm(rssidBm),
      _ssid(std::move(ssid)),
      _bssid(std::move(bssid)) {
    // The level is tested first so the text isn't formatted for nothing. Integer division drops
    // fractions: 2437000 kHz logs as 2437Mhz, and 866700000 bits as 866Mbps.
    if (Logger::IsEnabled(Brindlewave::UiCommon::level_enum::debug)) {
        Logger::LogPrivate(fmt::format("freq={0}Mhz isWifi={1} kind={2} rssi={3} ssid={4} inMax={5}Mbps bssid={6}",
                                       _frequencyKhz / 1000, _isWifi ? "True" : "False", _networkKind, _rssidBm,
                                       _ssid, _inboundMaxBits / 1'000'000, _bssid));
    }
}

// Script's way to build a record, registered as the class factory. It yields a shared pointer, the
// same form BuildRecords produces, and moves the strings through.
std::shared_ptr<NetworkInformationWrapper> NetworkInformationWrapper::CreateNetworkInformationWrapper(
    bool isWifi, std::int32_t frequencyKhz, std::uint64_t inboundMaxBits, std::string networkKind, double rssidBm,
    std::string ssid, std::string bssid) {
    return std::make_shared<NetworkInformationWrapper>(isWifi, frequencyKhz, inboundMaxBits, std::move(networkKind),
                                                       rssidBm, std::move(ssid), std::move(bssid));
}

}  // namespace LinkdeckPwa::WebObjects
