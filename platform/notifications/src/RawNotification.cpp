/*
 * Looks up a header of a raw notification and reports absent headers and a missing key by
 * different exceptions.
 */
#include "plat/notifications/RawNotification.h"

namespace plat::notifications {

// The reference points into Headers, so it must not outlive them.
const std::string& RawNotification::Header(std::string_view name) const {
    if (!Headers) {
        throw InvalidOperationException("The notification carries no headers.");
    }
    const auto found = Headers->find(std::string(name));
    if (found == Headers->end()) {
        throw KeyNotFoundException("The given key '" + std::string(name) +
                                   "' was not present in the dictionary.");
    }
    return found->second;
}

}  // namespace plat::notifications
