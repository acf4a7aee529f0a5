#pragma once

// A raw push notification as the platform hands it over: the pushed text, the sender's HTTP
// headers when the push service passed any, and the channel it arrived on.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "plat/Exception.h"

namespace plat::notifications {

// A lookup of a key the map does not hold.
PLAT_DECLARE_EXCEPTION(KeyNotFoundException, Exception,
                       "System.Collections.Generic.KeyNotFoundException", -2146232969,
                       "The given key was not present in the dictionary.");

struct RawNotification {
    using HeaderMap = std::map<std::string, std::string>;

    std::string Content;
    // Absent when the push came without headers; that is not the same as an empty map.
    std::optional<HeaderMap> Headers;
    std::string ChannelId;

    // The header of exactly that name. Throws KeyNotFoundException when the header is not
    // there, and plat::InvalidOperationException when the notification has no headers.
    [[nodiscard]] const std::string& Header(std::string_view name) const;
};

}  // namespace plat::notifications
