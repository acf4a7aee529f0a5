#pragma once

// Registers a push channel as an installation with a notification hub, so the app's back end
// can push to this device through the hub.
//
// No hub reaches this machine: the only client is InMemoryNotificationHubClient, a recorder,
// which is also the process default. Components reach the client through
// `NotificationHubClient::Current()`; tests install their own.
//
// The connection string carries the hub's access key: clients never log it.

#include <cstdint>
#include <memory>
#include <string>

#include "plat/Task.h"

namespace plat::notifications {

struct Installation {
    std::string InstallationId;
    std::string PushChannel;  // the channel URI
    std::string Platform;     // "wns" for this platform's channels

    friend bool operator==(const Installation&, const Installation&) = default;
};

class INotificationHubClient {
public:
    INotificationHubClient() = default;
    INotificationHubClient(const INotificationHubClient&) = delete;
    INotificationHubClient& operator=(const INotificationHubClient&) = delete;
    virtual ~INotificationHubClient() = default;

    // Creates the installation in the hub `hubName`, or replaces the one of the same id.
    // Completes once the hub accepted it; fails with the hub's error (PlatformException with
    // its HRESULT).
    [[nodiscard]] virtual Task<void> CreateOrUpdateInstallationAsync(std::string connectionString,
                                                                     std::string hubName,
                                                                     Installation installation) = 0;
};

class NotificationHubClient {
public:
    NotificationHubClient() = delete;
    // The process's client; an InMemoryNotificationHubClient until one is installed. Never null.
    [[nodiscard]] static std::shared_ptr<INotificationHubClient> Current();
    // Installs `client` (null: a fresh InMemoryNotificationHubClient) and returns the one it
    // replaced.
    static std::shared_ptr<INotificationHubClient> SetCurrent(std::shared_ptr<INotificationHubClient> client);
};

}  // namespace plat::notifications
