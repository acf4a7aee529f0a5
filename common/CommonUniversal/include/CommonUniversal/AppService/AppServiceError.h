#pragma once

// What went wrong with an app-service operation, and the exception that carries it.

#include <cstdint>
#include <string>

#include "plat/Exception.h"

namespace Brindlewave::AppService {

enum class AppServiceError : std::int32_t {
    // A send or a response failed, or the platform reported a status other than success.
    CommunicationError = 1,
    // There is no open connection to send on.
    InvalidConnection = 2,
    // The request to send is missing.
    InvalidRequest = 3,
    // Raised by no operation here; kept for the value.
    RemoteError = 4,
    // A received request was answered a second time.
    InternalError = 5,
    // A service name was registered twice with the router.
    AlreadyRegistered = 6,
};

// The enumerator's name; a value outside the enumeration gives its number.
[[nodiscard]] std::string ToString(AppServiceError error);

class AppServiceException final : public plat::Exception {
public:
    // The message is the base library's default text followed by ", status=<error name>".
    explicit AppServiceException(AppServiceError error);

    [[nodiscard]] AppServiceError Error() const noexcept { return _error; }
    [[nodiscard]] std::string_view TypeName() const noexcept override {
        return "Brindlewave.AppService.AppServiceException";
    }

private:
    AppServiceError _error;
};

}  // namespace Brindlewave::AppService
