#pragma once

#include <string>

namespace AlternatePushChannel::Library {

// The receiver keys a Web Push sender encrypts to, Base64url without padding.
struct PushSubscriptionKeys {
    static constexpr const char* kP256DHName = "p256dh";
    static constexpr const char* kAuthName = "auth";

    std::string P256DH;  // the 65-byte uncompressed P-256 point
    std::string Auth;    // the 16-byte auth secret

    friend bool operator==(const PushSubscriptionKeys&, const PushSubscriptionKeys&) = default;
};

}  // namespace AlternatePushChannel::Library
