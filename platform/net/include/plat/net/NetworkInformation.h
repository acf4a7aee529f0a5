#pragma once

// Connection profiles and host names of the machine, in memory for tests and from the machine
// on Linux.
//
// Every call is safe from any thread. NetworkStatusChanged is raised on the layer's own
// thread, never inside the call that caused it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/Event.h"
#include "plat/EventLoop.h"

namespace plat::net {

enum class NetworkConnectivityLevel : std::int32_t {
    None = 0,
    LocalAccess = 1,
    ConstrainedInternetAccess = 2,
    InternetAccess = 3,
};

struct WlanConnectionProfileDetails {
    std::string ConnectedSsid;
    [[nodiscard]] const std::string& GetConnectedSsid() const noexcept { return ConnectedSsid; }
};

struct ConnectionProfile {
    std::string ProfileName;
    bool IsWlanConnectionProfile = false;
    bool IsWwanConnectionProfile = false;
    // Present for a WLAN profile.
    std::optional<::plat::net::WlanConnectionProfileDetails> WlanConnectionProfileDetails;
    NetworkConnectivityLevel ConnectivityLevel = NetworkConnectivityLevel::None;

    [[nodiscard]] NetworkConnectivityLevel GetNetworkConnectivityLevel() const noexcept {
        return ConnectivityLevel;
    }
};

enum class HostNameType : std::int32_t {
    DomainName = 0,
    Ipv4 = 1,
    Ipv6 = 2,
    Bluetooth = 3,
};

struct HostName {
    std::string DisplayName;
    HostNameType Type = HostNameType::DomainName;
};

class INetworkInformation {
public:
    INetworkInformation() = default;
    INetworkInformation(const INetworkInformation&) = delete;
    INetworkInformation& operator=(const INetworkInformation&) = delete;
    virtual ~INetworkInformation() = default;

    [[nodiscard]] virtual std::vector<ConnectionProfile> GetConnectionProfiles() const = 0;
    // The profile the machine reaches the internet through, or nullopt.
    [[nodiscard]] virtual std::optional<ConnectionProfile> GetInternetConnectionProfile() const = 0;
    [[nodiscard]] virtual std::vector<HostName> GetHostNames() const = 0;

    Event<> NetworkStatusChanged;
};

class InMemoryNetworkInformation final : public INetworkInformation {
public:
    InMemoryNetworkInformation();
    ~InMemoryNetworkInformation() override;

    [[nodiscard]] std::vector<ConnectionProfile> GetConnectionProfiles() const override;
    [[nodiscard]] std::optional<ConnectionProfile> GetInternetConnectionProfile() const override;
    [[nodiscard]] std::vector<HostName> GetHostNames() const override;

    // Test controls. Each change raises NetworkStatusChanged on the layer's thread.
    void SetConnectionProfiles(std::vector<ConnectionProfile> profiles);
    // The profile named `name` among the profiles becomes the internet one; nullopt: none.
    void SetInternetConnectionProfile(std::optional<std::string> name);
    void SetHostNames(std::vector<HostName> names);

private:
    void RaiseChanged();

    mutable std::mutex mutex_;
    std::vector<ConnectionProfile> profiles_;
    std::optional<std::string> internet_;
    std::vector<HostName> hostNames_;
    std::unique_ptr<EventLoop> thread_;
};

// The machine's own answers: the host name from gethostname (as a domain name), then the
// interfaces' addresses from getifaddrs, loopback left out; one profile, with internet
// access while a default route exists (/proc/net/route or /proc/net/ipv6_route). Link,
// address and route changes arrive over netlink on the layer's own thread; a burst of them
// raises NetworkStatusChanged once.
class LinuxNetworkInformation final : public INetworkInformation {
public:
    // Without a netlink socket (a sandbox) NetworkStatusChanged is never raised.
    LinuxNetworkInformation();
    ~LinuxNetworkInformation() override;

    [[nodiscard]] std::vector<ConnectionProfile> GetConnectionProfiles() const override;
    [[nodiscard]] std::optional<ConnectionProfile> GetInternetConnectionProfile() const override;
    [[nodiscard]] std::vector<HostName> GetHostNames() const override;

private:
    class Watcher;
    std::unique_ptr<Watcher> watcher_;
};

// The process's network information, shaped like OsInfo::Current(): tests replace it.
class NetworkInformation {
public:
    NetworkInformation() = delete;
    [[nodiscard]] static std::shared_ptr<INetworkInformation> Current();
    // Installs `info` (null: the default again) and returns the previous one.
    static std::shared_ptr<INetworkInformation> SetCurrent(std::shared_ptr<INetworkInformation> info);
};

class ScopedNetworkInformation {
public:
    explicit ScopedNetworkInformation(std::shared_ptr<INetworkInformation> info)
        : previous_(NetworkInformation::SetCurrent(std::move(info))) {}
    ~ScopedNetworkInformation() { NetworkInformation::SetCurrent(std::move(previous_)); }
    ScopedNetworkInformation(const ScopedNetworkInformation&) = delete;
    ScopedNetworkInformation& operator=(const ScopedNetworkInformation&) = delete;

private:
    std::shared_ptr<INetworkInformation> previous_;
};

}  // namespace plat::net
