#pragma once

// The app-service statuses, with the platform's published values and names (names are what
// the log shows).

#include <cstdint>
#include <string>

#include "plat/ValueSet.h"

namespace plat::appmodel {

// The outcome of opening a connection.
enum class AppServiceConnectionStatus : std::int32_t {
    Success = 0,
    AppNotInstalled = 1,
    AppUnavailable = 2,
    AppServiceUnavailable = 3,
    Unknown = 4,
    RemoteSystemUnavailable = 5,
    RemoteSystemNotSupportedByApp = 6,
    NotAuthorized = 7,
    AuthenticationError = 8,
    NetworkNotAvailable = 9,
    DisabledByPolicy = 10,
    WebServiceUnavailable = 11,
};

// The outcome of sending a request or a response.
enum class AppServiceResponseStatus : std::int32_t {
    Success = 0,
    Failure = 1,
    ResourceLimitsExceeded = 2,
    Unknown = 3,
    RemoteSystemUnavailable = 4,
    MessageSizeTooLarge = 5,
    AppUnavailable = 6,
    AuthenticationError = 7,
    NetworkNotAvailable = 8,
    DisabledByPolicy = 9,
    WebServiceUnavailable = 10,
};

// Why a connection ended, as its peer learns it.
enum class AppServiceClosedStatus : std::int32_t {
    Completed = 0,
    Canceled = 1,
    ResourceLimitsExceeded = 2,
    Unknown = 3,
};

// The enumerator's name ("AppUnavailable", ...); a value outside the enumeration gives its
// number.
[[nodiscard]] std::string ToString(AppServiceConnectionStatus status);
[[nodiscard]] std::string ToString(AppServiceResponseStatus status);
[[nodiscard]] std::string ToString(AppServiceClosedStatus status);

// What a request got back: the status and, on Success, the peer's answer.
struct AppServiceResponse {
    AppServiceResponseStatus Status = AppServiceResponseStatus::Failure;
    ValueSet Message;
};

}  // namespace plat::appmodel
