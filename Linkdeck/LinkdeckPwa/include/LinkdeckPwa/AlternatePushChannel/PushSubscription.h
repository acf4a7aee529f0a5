#pragma once

// What a subscribe hands back: where the sender posts, the keys it encrypts to, until when
// the channel is valid, and the live channel.

#include <memory>
#include <string>

#include "LinkdeckPwa/AlternatePushChannel/PushSubscriptionKeys.h"
#include "plat/Clock.h"
#include "plat/notifications/PushNotificationChannel.h"

namespace AlternatePushChannel::Library {

struct PushSubscription {
    std::string Endpoint;  // the channel's URI
    PushSubscriptionKeys Keys;
    plat::WallTime ExpirationTime;
    std::shared_ptr<plat::notifications::PushNotificationChannel> Channel;  // not serialized

    // {"endpoint", "keys": {"p256dh", "auth"}, "expirationTime"} as JSON text, the time in
    // ISO 8601 with its offset ("2024-02-29T12:24:56+00:00").
    [[nodiscard]] std::string ToJson() const;
};

}  // namespace AlternatePushChannel::Library
