#pragma once

// What the window's app-service starters share: registering one service with the router.

#include <string>
#include <string_view>

#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"

namespace LinkdeckUniversalClient::AppService::detail {

// Registers `name` for the callers of `trustedPfns` (";"-separated; an empty list trusts
// nobody). A repeated registration only logs "already registerd"; every other failure
// reaches the caller.
void RegisterService(Brindlewave::AppService::AppServiceConsumerRouter& router, std::string_view name,
                     std::string trustedPfns,
                     Brindlewave::AppService::AppServiceConsumerRouter::StartupFunction startup);

}  // namespace LinkdeckUniversalClient::AppService::detail
