#include "plat/phoneline/PhoneCallOrigin.h"

#include "plat/phoneline/PhoneLinePlatform.h"

namespace plat::phoneline {

bool PhoneCallManager::IsCallIncoming() {
    const auto lines = Platform();
    return lines && lines->IsCallIncoming();
}

bool PhoneCallManager::IsCallActive() {
    const auto lines = Platform();
    return lines && lines->IsCallActive();
}

void PhoneCallOriginManager::SetCallOrigin(const std::string& requestId,
                                           const PhoneCallOrigin& origin) {
    if (const auto lines = Platform()) {
        lines->SetCallOrigin(requestId, origin);
    }
}

}  // namespace plat::phoneline
