#pragma once

#include "plat/security/X509Certificate.h"

namespace Brindlewave::Certification {

class CertificateConverter {
public:
    CertificateConverter() = delete;

    // A certificate object of its own, made from the platform certificate's encoded bytes.
    [[nodiscard]] static plat::security::X509Certificate ConvertCertificate(
        const plat::security::X509Certificate& cert);
};

}  // namespace Brindlewave::Certification
