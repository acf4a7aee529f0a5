#include "CommonUniversal/AppService/AppServiceConnectionValidator.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace Brindlewave::AppService {

using UiCommon::Logger;

namespace {

std::vector<std::string_view> TrustedNames(std::string_view list) {
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const auto end = list.find(';');
        const auto piece = list.substr(0, end);
        if (!piece.empty()) {
            names.push_back(piece);
        }
        if (end == std::string_view::npos) {
            break;
        }
        list.remove_prefix(end + 1);
    }
    return names;
}

}  // namespace

bool AppServiceConnectionValidator::ValidateAppServiceConnection(
    const plat::appmodel::AppServiceTriggerDetails& details, std::string_view trustedPfnString) {
    const auto trusted = TrustedNames(trustedPfnString);
    const auto& caller = details.CallerPackageFamilyName();
    bool isValid = false;
    if (!caller.empty()) {
        for (const auto name : trusted) {
            if (name == caller) {
                isValid = true;
                break;
            }
        }
    }
    Logger::LogPrivate(fmt::format("Trusted PFNs={}", fmt::join(trusted, ",")),
                       "ValidateAppServiceConnection");
    Logger::Log(fmt::format("PFN='{0}', Name='{1}' isValid={2}", caller, details.Name(),
                            isValid ? "True" : "False"),
                "ValidateAppServiceConnection");
    return isValid;
}

}  // namespace Brindlewave::AppService
