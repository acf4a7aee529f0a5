/*
 * Writes a subscription as a JSON object whose members keep the order in which they are added,
 * because ordered_json preserves it.
 */
#include "LinkdeckPwa/AlternatePushChannel/PushSubscription.h"

#include <nlohmann/json.hpp>

#include "plat/DateTime.h"

namespace AlternatePushChannel::Library {

std::string PushSubscription::ToJson() const {
    nlohmann::ordered_json keys = nlohmann::ordered_json::object();
    keys[PushSubscriptionKeys::kP256DHName] = Keys.P256DH;
    keys[PushSubscriptionKeys::kAuthName] = Keys.Auth;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["endpoint"] = Endpoint;
    json["keys"] = std::move(keys);
    // The offset is fixed text in the format, so it relies on FormatUtc writing UTC.
    json["expirationTime"] = plat::DateTime::FormatUtc(ExpirationTime, "%Y-%m-%dT%H:%M:%S+00:00");
    return json.dump();
}

}  // namespace AlternatePushChannel::Library
