/*
 * Answers whether an API contract is present; one whose highest major is 3 covers majors 2 and 3
 * but not 4.
 */
#include "plat/appmodel/ApiInformation.h"

namespace plat::appmodel {

void InMemoryApiInformation::SetContract(std::string name, std::uint16_t highestMajor) {
    std::lock_guard lock(mutex_);
    // Zero erases the entry, since a stored 0 would still report major 0 as present.
    if (highestMajor == 0) {
        contracts_.erase(name);
    } else {
        contracts_[std::move(name)] = highestMajor;
    }
}

bool InMemoryApiInformation::IsApiContractPresent(std::string_view name, std::uint16_t major) const {
    std::lock_guard lock(mutex_);
    const auto found = contracts_.find(name);
    return found != contracts_.end() && major <= found->second;
}

bool LinuxApiInformation::IsApiContractPresent(std::string_view name, std::uint16_t major) const {
    return name == kCallsPhoneContract && major <= kCallsPhoneContractMajor;
}

}  // namespace plat::appmodel
