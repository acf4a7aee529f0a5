#pragma once

// One record about the Wi-Fi network the PC reaches the internet through: an access point the
// adapter last saw, with the adapter's speed. A plain value with getters and setters, made on
// any thread; construction logs the values as a private line.

#include <cstdint>
#include <memory>
#include <string>

namespace LinkdeckPwa::WebObjects {

class NetworkInformationWrapper final {
public:
    NetworkInformationWrapper(bool isWifi, std::int32_t frequencyKhz, std::uint64_t inboundMaxBits,
                              std::string networkKind, double rssidBm, std::string ssid, std::string bssid);

    // The script's seven-argument constructor, in the same order.
    [[nodiscard]] static std::shared_ptr<NetworkInformationWrapper> CreateNetworkInformationWrapper(
        bool isWifi, std::int32_t frequencyKhz, std::uint64_t inboundMaxBits, std::string networkKind,
        double rssidBm, std::string ssid, std::string bssid);

    [[nodiscard]] const std::string& Bssid() const noexcept { return _bssid; }
    [[nodiscard]] std::int32_t FrequencyKhz() const noexcept { return _frequencyKhz; }
    [[nodiscard]] std::uint64_t InboundMaxBits() const noexcept { return _inboundMaxBits; }
    [[nodiscard]] bool IsWifi() const noexcept { return _isWifi; }
    [[nodiscard]] const std::string& NetworkKind() const noexcept { return _networkKind; }
    [[nodiscard]] double RssidBm() const noexcept { return _rssidBm; }
    [[nodiscard]] const std::string& Ssid() const noexcept { return _ssid; }

    void Bssid(std::string value) { _bssid = std::move(value); }
    void FrequencyKhz(std::int32_t value) noexcept { _frequencyKhz = value; }
    void InboundMaxBits(std::uint64_t value) noexcept { _inboundMaxBits = value; }
    void IsWifi(bool value) noexcept { _isWifi = value; }
    void NetworkKind(std::string value) { _networkKind = std::move(value); }
    void RssidBm(double value) noexcept { _rssidBm = value; }
    void Ssid(std::string value) { _ssid = std::move(value); }

private:
    bool _isWifi;
    std::int32_t _frequencyKhz;
    std::uint64_t _inboundMaxBits;
    std::string _networkKind;
    double _rssidBm;
    std::string _ssid;
    std::string _bssid;
};

}  // namespace LinkdeckPwa::WebObjects
