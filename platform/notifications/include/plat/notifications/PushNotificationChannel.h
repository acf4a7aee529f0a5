#pragma once

// One push channel of the app: the URI a sender posts to, until when it is valid, and the raw
// notifications that arrive on it.
//
// Threads: every member is safe from any thread. PushNotificationReceived is raised on the
// platform's delivery thread, never inside a call of ours.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/notifications/RawNotification.h"

namespace plat::notifications {

class PushNotificationChannel {
public:
    using CloseAction = std::function<void(const PushNotificationChannel&)>;

    // Made by a channel manager; `onClose` tells it the channel was closed.
    PushNotificationChannel(std::string uri, WallTime expirationTime, std::string channelId,
                            CloseAction onClose);
    PushNotificationChannel(const PushNotificationChannel&) = delete;
    PushNotificationChannel& operator=(const PushNotificationChannel&) = delete;

    [[nodiscard]] const std::string& Uri() const noexcept { return uri_; }
    [[nodiscard]] WallTime ExpirationTime() const noexcept { return expirationTime_; }
    [[nodiscard]] const std::string& ChannelId() const noexcept { return channelId_; }

    // Invalidates the channel: nothing more arrives on it, and the next request for its id
    // gets a new URI. Every call is reported to the manager; a failure it reports reaches the
    // caller and leaves the channel open.
    void Close();
    [[nodiscard]] bool IsClosed() const;

    // Raised on the delivery thread for each raw notification pushed to this channel.
    Event<const PushNotificationChannel&, const RawNotification&> PushNotificationReceived;

private:
    const std::string uri_;
    const WallTime expirationTime_;
    const std::string channelId_;
    CloseAction onClose_;
    mutable std::mutex mutex_;
    bool closed_ = false;
};

}  // namespace plat::notifications
