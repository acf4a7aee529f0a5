#include "plat/notifications/PushNotificationChannel.h"

#include <utility>

namespace plat::notifications {

PushNotificationChannel::PushNotificationChannel(std::string uri, WallTime expirationTime,
                                                 std::string channelId, CloseAction onClose)
    : uri_(std::move(uri)),
      expirationTime_(expirationTime),
      channelId_(std::move(channelId)),
      onClose_(std::move(onClose)) {}

void PushNotificationChannel::Close() {
    // The manager hears of it first: a close it refuses leaves the channel open.
    if (onClose_) {
        onClose_(*this);
    }
    std::lock_guard lock(mutex_);
    closed_ = true;
}

bool PushNotificationChannel::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace plat::notifications
