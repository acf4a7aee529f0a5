/*
 * Splits the built-in domain list into the suffixes that ConfigUrlLoader compares hosts with.
 */
#include "LinkdeckUniversalClient/Utils/WhitelistDomainsProvider.h"

#include <boost/algorithm/string/split.hpp>

namespace LinkdeckUniversalClient::Utils {

std::vector<std::string> WhitelistDomainsProvider::GetWhitelistDomains() {
    std::vector<std::string> domains;
    // Two adjacent semicolons give an empty entry, which IsTrustedHost skips.
    boost::algorithm::split(domains, kWhitelistDomains, [](char c) { return c == ';'; });
    return domains;
}

}  // namespace LinkdeckUniversalClient::Utils
