#pragma once

// The authorities packaged with the app: the public cloud roots, the mainland-China
// deployment's authority and the maker's own. Read once, on first use, under a lock; a
// failed read leaves the set empty so the next call tries again.

#include <mutex>
#include <string_view>
#include <vector>

#include "LinkdeckSession/Backend/ITrustedCertificatesProvider.h"

namespace LinkdeckSession::Backend {

class CertificatesProvider final : public ITrustedCertificatesProvider {
public:
    static constexpr std::string_view CertFormat =
        "ms-appx:///LinkdeckSession/Certificates/AmazonRootCA{0}.cer";
    static constexpr int CertAmount = 4;
    static constexpr std::string_view CertChina =
        "ms-appx:///LinkdeckSession/Certificates/ChinaCA.der";
    static constexpr std::string_view CertMaker =
        "ms-appx:///LinkdeckSession/Certificates/MarloCA.cer";

    // Throws what CertificateImporter throws for a missing or unreadable file. The returned
    // list is never changed again once filled.
    [[nodiscard]] const std::vector<plat::security::X509Certificate>& Provide() override;

private:
    void LazyInit();

    std::mutex mutex_;
    std::vector<plat::security::X509Certificate> certificates_;
};

}  // namespace LinkdeckSession::Backend
