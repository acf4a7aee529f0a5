/*
 * Converts a stored subscription to and from its JSON object in the store. Both directions share
 * the member names below, so renaming one makes existing stores unreadable. Reading is strict: a
 * missing member or one of the wrong type throws a FormatException.
 */
#include "LinkdeckPwa/AlternatePushChannel/StoredPushSubscription.h"

#include "plat/Exception.h"

namespace AlternatePushChannel::Library {
namespace {

constexpr const char* kAppServerKey = "AppServerKey";
constexpr const char* kKeys = "Keys";
constexpr const char* kPrivateKey = "P265Private";
constexpr const char* kChannelUri = "ChannelUri";

// The member's text; the message names the member only, never a value.
std::string TextMember(const nlohmann::ordered_json& object, const char* name) {
    const auto found = object.find(name);
    // A null or a number is treated like a missing member, so the get below only ever sees a
    // string.
    if (found == object.end() || !found->is_string()) {
        throw plat::FormatException(std::string("A stored subscription has no text member \"") +
                                    name + "\".");
    }
    return found->get<std::string>();
}

}  // namespace

nlohmann::ordered_json StoredPushSubscription::ToJson() const {
    nlohmann::ordered_json keys = nlohmann::ordered_json::object();
    keys[PushSubscriptionKeys::kP256DHName] = Keys.P256DH;
    keys[PushSubscriptionKeys::kAuthName] = Keys.Auth;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json[kAppServerKey] = AppServerKey;
    json[kKeys] = std::move(keys);
    // The private key is plain text in this object; the storage encrypts the whole document before
    // it is written.
    json[kPrivateKey] = P265Private;
    json[kChannelUri] = ChannelUri;
    return json;
}

StoredPushSubscription StoredPushSubscription::FromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) {
        throw plat::FormatException("A stored subscription is not an object.");
    }
    const auto keys = json.find(kKeys);
    if (keys == json.end() || !keys->is_object()) {
        throw plat::FormatException("A stored subscription has no \"Keys\" object.");
    }
    // The values are matched to the fields by position. They are all text, so swapping two of them
    // would still compile. Members with other names are ignored.
    return StoredPushSubscription{
        TextMember(json, kAppServerKey),
        {TextMember(*keys, PushSubscriptionKeys::kP256DHName),
         TextMember(*keys, PushSubscriptionKeys::kAuthName)},
        TextMember(json, kPrivateKey),
        TextMember(json, kChannelUri),
    };
}

}  // namespace AlternatePushChannel::Library
