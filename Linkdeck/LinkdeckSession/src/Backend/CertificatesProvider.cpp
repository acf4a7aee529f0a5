/*
 * Imports the pinned certificates from files on the first Provide and hands out the same vector
 * from then on.
 */
#include "LinkdeckSession/Backend/CertificatesProvider.h"

#include <fmt/format.h>

#include "Common/Certification/CertificateImporter.h"

namespace LinkdeckSession::Backend {

// The reference is used after the lock is released, which relies on LazyInit never changing a
// vector once it is filled.
const std::vector<plat::security::X509Certificate>& CertificatesProvider::Provide() {
    LazyInit();
    return certificates_;
}

void CertificatesProvider::LazyInit() {
    std::lock_guard lock(mutex_);
    // Empty doubles as "not loaded yet": an import that throws leaves it empty, and the next call
    // tries again.
    if (!certificates_.empty()) {
        return;
    }
    using Brindlewave::Certification::CertificateImporter;
    std::vector<plat::security::X509Certificate> loaded;
    for (int k = 1; k <= CertAmount; ++k) {
        loaded.push_back(
            CertificateImporter::ImportCertFromPath(fmt::format(fmt::runtime(CertFormat), k)));
    }
    loaded.push_back(CertificateImporter::ImportCertFromPath(CertChina));
    loaded.push_back(CertificateImporter::ImportCertFromPath(CertMaker));
    // Published only whole: a half-read set would pin against too few authorities.
    certificates_ = std::move(loaded);
}

}  // namespace LinkdeckSession::Backend
