#pragma once

// Decides whether the caller of an incoming app-service connection is trusted.

#include <string_view>

#include "plat/appmodel/AppServiceConnection.h"

namespace Brindlewave::AppService {

class AppServiceConnectionValidator {
public:
    AppServiceConnectionValidator() = delete;

    // True when the caller's package family name, exactly as the platform reports it
    // (ordinal, case-sensitive), is one of the ";"-separated names of `trustedPfnString`.
    // Empty pieces are no names, and an empty caller (every unpackaged program) is never
    // trusted. Logs the list privately, then "PFN='<caller>', Name='<service>' isValid=<bool>".
    [[nodiscard]] static bool ValidateAppServiceConnection(
        const plat::appmodel::AppServiceTriggerDetails& details, std::string_view trustedPfnString);
};

}  // namespace Brindlewave::AppService
