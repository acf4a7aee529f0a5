/*
 * Translates socket errors in two separate steps: GetStatus turns an HRESULT into a status, and
 * ToString turns a status into its name. Both fall back to Unknown instead of failing.
 */
#include "plat/net/SocketError.h"

#include <array>

#include "plat/net/StreamSocket.h"

namespace plat::net {

namespace {
// Indexed by the numeric value of SocketErrorStatus, so the order must follow the enum: value 12
// yields "ConnectionRefused". A new status needs its name at the matching position.
constexpr std::array<std::string_view, 23> kNames = {
    "Unknown",
    "OperationAborted",
    "HttpInvalidServerResponse",
    "ConnectionTimedOut",
    "AddressFamilyNotSupported",
    "SocketTypeNotSupported",
    "HostNotFound",
    "NoDataRecordOfRequestedType",
    "NonAuthoritativeHostNotFound",
    "ClassTypeNotFound",
    "AddressAlreadyInUse",
    "CannotAssignRequestedAddress",
    "ConnectionRefused",
    "NetworkIsUnreachable",
    "UnreachableHost",
    "NetworkIsDown",
    "NetworkDroppedConnectionOnReset",
    "SoftwareCausedConnectionAbort",
    "ConnectionResetByPeer",
    "HostIsDown",
    "NoAddressesFound",
    "TooManyOpenFiles",
    "MessageTooLong",
};
}  // namespace

std::string_view ToString(SocketErrorStatus status) noexcept {
    // A negative value would become a huge index here and so also end as "Unknown".
    const auto index = static_cast<std::size_t>(status);
    return index < kNames.size() ? kNames[index] : "Unknown";
}

SocketErrorStatus SocketError::GetStatus(std::int32_t hresult) noexcept {
    switch (hresult) {
        case kOperationAborted:
            return SocketErrorStatus::OperationAborted;
        case kConnectionRefused:
            return SocketErrorStatus::ConnectionRefused;
        default:
            return SocketErrorStatus::Unknown;
    }
}

}  // namespace plat::net
