#pragma once

#include <vector>

#include "plat/security/X509Certificate.h"

namespace LinkdeckSession::Backend {

// The authorities a backend server's chain must contain.
class ITrustedCertificatesProvider {
public:
    virtual ~ITrustedCertificatesProvider() = default;
    // Throws when the set cannot be read; the caller must then trust nothing.
    [[nodiscard]] virtual const std::vector<plat::security::X509Certificate>& Provide() = 0;
};

}  // namespace LinkdeckSession::Backend
