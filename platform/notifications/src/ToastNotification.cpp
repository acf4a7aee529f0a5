/*
 * Guards a toast's mutable properties with one mutex, so they can be set and read from different
 * threads, and lets a single tag read be made to fail.
 */
#include "plat/notifications/ToastNotification.h"

#include "plat/Exception.h"

namespace plat::notifications {

std::string ToastNotification::Tag() const {
    std::lock_guard lock(mutex_);
    // The exchange clears the failure before the throw: after FailNextTagRead the next Tag call
    // throws and the one after it returns the tag, which the failure leaves unchanged.
    if (const auto failure = std::exchange(tagReadFailure_, std::nullopt)) {
        throw PlatformException(*failure, "The toast's tag could not be read.");
    }
    return tag_;
}

void ToastNotification::SetTag(std::string tag) {
    std::lock_guard lock(mutex_);
    tag_ = std::move(tag);
}

bool ToastNotification::SuppressPopup() const {
    std::lock_guard lock(mutex_);
    return suppressPopup_;
}

void ToastNotification::SetSuppressPopup(bool suppress) {
    std::lock_guard lock(mutex_);
    suppressPopup_ = suppress;
}

std::optional<WallTime> ToastNotification::ExpirationTime() const {
    std::lock_guard lock(mutex_);
    return expiration_;
}

void ToastNotification::SetExpirationTime(std::optional<WallTime> expiration) {
    std::lock_guard lock(mutex_);
    expiration_ = expiration;
}

void ToastNotification::FailNextTagRead(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    tagReadFailure_ = hresult;
}

}  // namespace plat::notifications
