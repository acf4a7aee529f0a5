/*
 * Builds a new HTTP client container on each Allocate and passes its ownership to the caller; all
 * of them report to the one shared pinning handler and use the options stored at construction.
 */
#include "LinkdeckSession/Backend/SafeHttpClientProvider.h"

namespace LinkdeckSession::Backend {

SafeHttpClientProvider::SafeHttpClientProvider(
    std::shared_ptr<CertificatePinningHandler> certHandler,
    plat::net::HttpBaseProtocolFilter::Options options)
    : _certHandler(std::move(certHandler)), options_(std::move(options)) {}

std::unique_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientContainer>
SafeHttpClientProvider::Allocate() {
    return std::make_unique<Wrapper>(std::make_unique<CommonUniversal::Networking::HttpClientContainer>(
        _certHandler->ToHttpClientHandler(), options_));
}

}  // namespace LinkdeckSession::Backend
