#pragma once

// Pins the app's backend: a TLS server under the base URI (the configured navigation URL)
// must chain, through the chain the trust check verified, to a certificate whose public key is
// one of the packaged authorities'. Other secure addresses pass with a log line; plain-text
// requests of the web view are answered 403. Every rejection and skip line is logged as a
// private value.

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "CommonUniversal/Networking/HttpClientContainer.h"
#include "LinkdeckSession/Backend/CertificatePinningHandler.h"
#include "LinkdeckSession/Backend/ITrustedCertificatesProvider.h"
#include "plat/net/Uri.h"

namespace LinkdeckSession::Backend {

class PinningHandler final : public CertificatePinningHandler {
public:
    // The base URI is BuildConfigurationSettings' Url without its trailing "/" characters.
    // Throws FormatException when that is not an absolute URI.
    explicit PinningHandler(std::shared_ptr<ITrustedCertificatesProvider> certProvider);
    PinningHandler(std::shared_ptr<ITrustedCertificatesProvider> certProvider,
                   std::string_view baseUrl);
    ~PinningHandler() override;

    void ValidateHttpClient(plat::net::HttpBaseProtocolFilter& filter,
                            plat::net::HttpServerCustomValidationRequestedEventArgs& args) override;
    void ValidateWebView(plat::webview::IWebView* webView,
                         plat::webview::WebResourceRequestedEventArgs& args) override;

    // Compares parsed parts (see plat::net::Uri::IsBaseOf); text that does not parse is not
    // under the base.
    [[nodiscard]] bool ShouldValidateUri(std::string_view uri) const;
    [[nodiscard]] const plat::net::Uri& BaseUri() const noexcept { return _baseUri; }

private:
    [[nodiscard]] bool IsPinned(std::span<const plat::security::X509Certificate> chain);

    std::shared_ptr<ITrustedCertificatesProvider> _certProvider;
    std::unique_ptr<CommonUniversal::Networking::HttpClientContainer> _safeHttpClient;
    plat::net::Uri _baseUri;
};

}  // namespace LinkdeckSession::Backend
