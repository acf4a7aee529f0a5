#pragma once

// Wi-Fi adapters: access, enumeration, the connected profile and scans. Only an in-memory
// implementation exists; its controls set the access answer, the adapters, their connected
// profiles and scan results, and failures with the platform's result codes.
//
// Every operation returns a task that completes on a thread-pool thread, never inside the
// call. A failure is a PlatformException with its HRESULT.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/net/NetworkInformation.h"

namespace plat::net {

enum class WiFiAccessStatus : std::int32_t {
    Unspecified = 0,
    Allowed = 1,
    DeniedByUser = 2,
    DeniedBySystem = 3,
};

enum class WiFiNetworkKind : std::int32_t {
    Any = 0,
    Infrastructure = 1,
    Adhoc = 2,
};
// "Any", "Infrastructure" or "Adhoc".
[[nodiscard]] std::string ToString(WiFiNetworkKind kind);

struct WiFiAvailableNetwork {
    std::string Ssid;
    std::string Bssid;
    std::int32_t ChannelCenterFrequencyInKilohertz = 0;
    double NetworkRssiInDecibelMilliwatts = 0;
    WiFiNetworkKind NetworkKind = WiFiNetworkKind::Infrastructure;
};

struct WiFiNetworkReport {
    std::vector<WiFiAvailableNetwork> AvailableNetworks;
};

class INetworkAdapter {
public:
    INetworkAdapter() = default;
    INetworkAdapter(const INetworkAdapter&) = delete;
    INetworkAdapter& operator=(const INetworkAdapter&) = delete;
    virtual ~INetworkAdapter() = default;

    // The profile the adapter is connected through, or nullopt.
    [[nodiscard]] virtual Task<std::optional<ConnectionProfile>> GetConnectedProfileAsync() = 0;
    [[nodiscard]] virtual std::uint64_t InboundMaxBitsPerSecond() const = 0;
};

class IWiFiAdapter {
public:
    IWiFiAdapter() = default;
    IWiFiAdapter(const IWiFiAdapter&) = delete;
    IWiFiAdapter& operator=(const IWiFiAdapter&) = delete;
    virtual ~IWiFiAdapter() = default;

    [[nodiscard]] virtual INetworkAdapter& NetworkAdapter() = 0;
    // A fresh scan; afterwards NetworkReport() holds what it found.
    [[nodiscard]] virtual Task<void> ScanAsync() = 0;
    // The last scan's report (before any scan, what the adapter last saw).
    [[nodiscard]] virtual WiFiNetworkReport NetworkReport() const = 0;
};

class IWifiPlatform {
public:
    IWifiPlatform() = default;
    IWifiPlatform(const IWifiPlatform&) = delete;
    IWifiPlatform& operator=(const IWifiPlatform&) = delete;
    virtual ~IWifiPlatform() = default;

    [[nodiscard]] virtual Task<WiFiAccessStatus> RequestAccessAsync() = 0;
    // The device ids of the Wi-Fi adapters, in enumeration order.
    [[nodiscard]] virtual Task<std::vector<std::string>> FindAllAdapterIdsAsync() = 0;
    [[nodiscard]] virtual Task<std::shared_ptr<IWiFiAdapter>> FromIdAsync(std::string id) = 0;
};

class InMemoryWifiPlatform final : public IWifiPlatform {
public:
    struct AdapterSetup {
        std::string id;
        std::optional<ConnectionProfile> connectedProfile;
        // What the adapter sees; a scan reports it.
        std::vector<WiFiAvailableNetwork> networks;
        std::uint64_t inboundMaxBitsPerSecond = 0;
        // Non-zero: FromIdAsync or ScanAsync fails with this HRESULT.
        std::int32_t openFailure = 0;
        std::int32_t scanFailure = 0;
    };

    [[nodiscard]] Task<WiFiAccessStatus> RequestAccessAsync() override;
    [[nodiscard]] Task<std::vector<std::string>> FindAllAdapterIdsAsync() override;
    [[nodiscard]] Task<std::shared_ptr<IWiFiAdapter>> FromIdAsync(std::string id) override;

    void SetAccessStatus(WiFiAccessStatus status);
    void SetAdapters(std::vector<AdapterSetup> adapters);
    // While set, scans start but complete only once `gate` completes.
    void SetScanGate(Task<void> gate);
    [[nodiscard]] std::size_t ScansStarted() const;
    // Completes once `count` scans have started.
    [[nodiscard]] Task<void> WhenScansStarted(std::size_t count);

    // Internal: adapters report their scans here.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

struct InMemoryWifiPlatform::Shared {
    mutable std::mutex mutex;
    WiFiAccessStatus access = WiFiAccessStatus::Allowed;
    std::vector<AdapterSetup> adapters;
    std::optional<Task<void>> scanGate;
    std::size_t scansStarted = 0;
    std::vector<std::pair<std::size_t, TaskCompletionSource<void>>> scanWaiters;
};

// The process's Wi-Fi platform, shaped like NetworkInformation::Current(): tests replace it.
// Linux offers no Wi-Fi layer of ours, so the default is an in-memory platform with access
// allowed and no adapters: every listing is empty.
class WifiPlatform {
public:
    WifiPlatform() = delete;
    [[nodiscard]] static std::shared_ptr<IWifiPlatform> Current();
    // Installs `platform` (null: the default again) and returns the previous one.
    static std::shared_ptr<IWifiPlatform> SetCurrent(std::shared_ptr<IWifiPlatform> platform);
};

class ScopedWifiPlatform {
public:
    explicit ScopedWifiPlatform(std::shared_ptr<IWifiPlatform> platform)
        : previous_(WifiPlatform::SetCurrent(std::move(platform))) {}
    ~ScopedWifiPlatform() { WifiPlatform::SetCurrent(std::move(previous_)); }
    ScopedWifiPlatform(const ScopedWifiPlatform&) = delete;
    ScopedWifiPlatform& operator=(const ScopedWifiPlatform&) = delete;

private:
    std::shared_ptr<IWifiPlatform> previous_;
};

}  // namespace plat::net
