#pragma once

// Push for script through the app's primary channel, registered as an installation with the
// app's notification hub so that its back end can reach this device.
//
// Never fails towards script: a failure resolves null after a log line and a report. Work runs
// on the thread pool, one registration at a time per process (one lock shared by every factory
// object, apart from PushManagerFactory's). The connection string carries the hub's access
// key and is never logged.

#include <memory>
#include <optional>
#include <string>

#include <plat/Task.h>
#include <plat/notifications/PushNotificationChannel.h>

namespace LinkdeckPwa {

class PushChannel final {
public:
    // Throws plat::ArgumentNullException for null.
    explicit PushChannel(std::shared_ptr<plat::notifications::PushNotificationChannel> channel);
    // What script's declaration makes one from; only native code holds the channel it wraps.
    [[nodiscard]] static std::shared_ptr<PushChannel> Create(
        std::shared_ptr<plat::notifications::PushNotificationChannel> channel);

    // Milliseconds since 1970 (UTC) until the channel expires, read from it on each call.
    [[nodiscard]] std::optional<double> get_ExpirationTime() const;
    [[nodiscard]] const std::string& get_Uri() const noexcept { return _channel->Uri(); }
    // Closes the channel (a failure is logged), then clears the parked push payloads.
    void Unsubscribe();

private:
    const std::shared_ptr<plat::notifications::PushNotificationChannel> _channel;
};

class WnsPushManagerFactory final {
public:
    static constexpr const char* kPlatform = "wns";

    // The primary channel once the hub `hubName` holds the installation {installationId, the
    // channel's URI, "wns"}; null on any failure.
    [[nodiscard]] plat::Task<std::shared_ptr<PushChannel>> GetChannel(std::string connectionString,
                                                                      std::string hubName,
                                                                      std::string installationId);
};

}  // namespace LinkdeckPwa
