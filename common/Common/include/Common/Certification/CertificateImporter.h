#pragma once

#include <string_view>

#include "plat/security/X509Certificate.h"

namespace Brindlewave::Certification {

class CertificateImporter {
public:
    CertificateImporter() = delete;

    // The certificate in a packaged file ("ms-appx:///LinkdeckSession/Certificates/config.crt"),
    // PEM or DER, read whole on the caller's thread. Throws ArgumentException for a URI that
    // is not a clean packaged path or bytes that are no certificate, FileNotFoundException
    // when the file is missing.
    [[nodiscard]] static plat::security::X509Certificate ImportCertFromPath(std::string_view path);
};

}  // namespace Brindlewave::Certification
