#pragma once

// One subscription as the store keeps it, with the receiver's private key.
//
// JSON form (member order fixed): {"AppServerKey", "Keys": {"p256dh", "auth"}, "P265Private",
// "ChannelUri"}. "P265Private" is spelled so in the file.

#include <string>

#include <nlohmann/json.hpp>

#include "LinkdeckPwa/AlternatePushChannel/PushSubscriptionKeys.h"

namespace AlternatePushChannel::Library {

struct StoredPushSubscription {
    std::string AppServerKey;  // the sender key text exactly as given to subscribe
    PushSubscriptionKeys Keys;
    std::string P265Private;  // Base64url without padding of the DER PKCS#8 private key
    std::string ChannelUri;   // the channel's URI when the subscription was made

    [[nodiscard]] nlohmann::ordered_json ToJson() const;
    // Throws plat::FormatException unless `json` is an object whose four members (and the
    // two of "Keys") are all texts.
    [[nodiscard]] static StoredPushSubscription FromJson(const nlohmann::ordered_json& json);
};

}  // namespace AlternatePushChannel::Library
