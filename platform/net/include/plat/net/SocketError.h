#pragma once

// The socket layer's failure kinds, with the platform's names and values, and the mapping from
// the result codes this layer fails with.

#include <cstdint>
#include <string_view>

namespace plat::net {

enum class SocketErrorStatus : std::int32_t {
    Unknown = 0,
    OperationAborted = 1,
    HttpInvalidServerResponse = 2,
    ConnectionTimedOut = 3,
    AddressFamilyNotSupported = 4,
    SocketTypeNotSupported = 5,
    HostNotFound = 6,
    NoDataRecordOfRequestedType = 7,
    NonAuthoritativeHostNotFound = 8,
    ClassTypeNotFound = 9,
    AddressAlreadyInUse = 10,
    CannotAssignRequestedAddress = 11,
    ConnectionRefused = 12,
    NetworkIsUnreachable = 13,
    UnreachableHost = 14,
    NetworkIsDown = 15,
    NetworkDroppedConnectionOnReset = 16,
    SoftwareCausedConnectionAbort = 17,
    ConnectionResetByPeer = 18,
    HostIsDown = 19,
    NoAddressesFound = 20,
    TooManyOpenFiles = 21,
    MessageTooLong = 22,
};

// "OperationAborted"; "Unknown" for a value without a name.
[[nodiscard]] std::string_view ToString(SocketErrorStatus status) noexcept;

class SocketError {
public:
    SocketError() = delete;
    // kOperationAborted and kConnectionRefused by name; every other code is Unknown.
    [[nodiscard]] static SocketErrorStatus GetStatus(std::int32_t hresult) noexcept;
};

}  // namespace plat::net
