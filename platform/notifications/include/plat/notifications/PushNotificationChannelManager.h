#pragma once

// The app's source of push channels: its primary channel, and raw channels made with an
// alternate key (the Web Push sender's application server key).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/Task.h"
#include "plat/notifications/PushNotificationChannel.h"

namespace plat::notifications {

class PushNotificationChannelManager {
public:
    PushNotificationChannelManager() = default;
    PushNotificationChannelManager(const PushNotificationChannelManager&) = delete;
    PushNotificationChannelManager& operator=(const PushNotificationChannelManager&) = delete;
    virtual ~PushNotificationChannelManager() = default;

    // The app's primary channel (the one a notification hub pushes to): the same URI while it
    // is valid, a new one after it expired or was closed. Completes on a platform thread; fails
    // with the platform's error (PlatformException with its HRESULT).
    [[nodiscard]] virtual Task<std::shared_ptr<PushNotificationChannel>>
    CreatePushNotificationChannelForApplicationAsync() = 0;

    // Whether this platform offers raw channels made with an alternate key.
    [[nodiscard]] virtual bool IsAlternateKeyChannelSupported() const = 0;

    // The app's raw channel for `channelId` (not empty), bound to the sender key `keyBytes`: the same URI
    // for the same id while that channel is valid, a new one after it expired or was closed.
    // Completes on a platform thread; fails with the platform's error (PlatformException with
    // its HRESULT, NotSupportedException where such channels are not offered, ArgumentException
    // for an empty id).
    [[nodiscard]] virtual Task<std::shared_ptr<PushNotificationChannel>>
    CreateRawPushNotificationChannelWithAlternateKeyForApplicationAsync(
        std::vector<std::uint8_t> keyBytes, std::string channelId) = 0;
};

}  // namespace plat::notifications
