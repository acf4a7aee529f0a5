#include "CommonUniversal/AppService/AppServiceError.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace Brindlewave::AppService {

namespace {

constexpr std::array<std::string_view, 7> kNames = {
    "0",           "CommunicationError", "InvalidConnection", "InvalidRequest",
    "RemoteError", "InternalError",      "AlreadyRegistered",
};

constexpr std::string_view kDefaultMessage =
    "Exception of type 'Brindlewave.AppService.AppServiceException' was thrown.";

}  // namespace

std::string ToString(AppServiceError error) {
    const auto value = static_cast<std::int32_t>(error);
    if (value >= 1 && static_cast<std::size_t>(value) < kNames.size()) {
        return std::string(kNames[static_cast<std::size_t>(value)]);
    }
    return std::to_string(value);
}

AppServiceException::AppServiceException(AppServiceError error)
    : plat::Exception(fmt::format("{0}, status={1}", kDefaultMessage, ToString(error))),
      _error(error) {}

}  // namespace Brindlewave::AppService
