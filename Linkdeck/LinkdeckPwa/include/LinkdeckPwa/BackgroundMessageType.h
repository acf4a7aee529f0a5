#pragma once

// What a message to the background script session asks for; carried as an Int32 under
// BackgroundConsts::TYPE_ARG_NAME(). The receiver logs and ignores any other value.

#include <cstdint>

namespace LinkdeckPwa {

enum class BackgroundMessageType : std::int32_t {
    PushNotification = 0,
    NotificationActivation = 1,
    PhoneActivation = 2,
};

}  // namespace LinkdeckPwa
