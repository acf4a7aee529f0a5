#pragma once

// Hands out HTTP clients whose every TLS handshake goes through the pinning handler. Each
// Allocate is a new client with its own filter.

#include <memory>

#include "CommonUniversal/Networking/HttpClientContainer.h"
#include "LinkdeckPwa/WebObjects/Networking/IHttpClientProvider.h"
#include "LinkdeckSession/Backend/CertificatePinningHandler.h"

namespace LinkdeckSession::Backend {

class SafeHttpClientProvider final : public LinkdeckPwa::WebObjects::Networking::IHttpClientProvider {
public:
    class Wrapper final : public LinkdeckPwa::WebObjects::Networking::IHttpClientContainer {
    public:
        explicit Wrapper(std::unique_ptr<CommonUniversal::Networking::HttpClientContainer> container)
            : container_(std::move(container)) {}
        ~Wrapper() override { container_->Dispose(); }
        Wrapper(const Wrapper&) = delete;
        Wrapper& operator=(const Wrapper&) = delete;

        [[nodiscard]] plat::net::HttpClient& Client() override { return container_->Client(); }
        void Dispose() override { container_->Dispose(); }

    private:
        std::unique_ptr<CommonUniversal::Networking::HttpClientContainer> container_;
    };

    // Options reach each client's filter (tests add their own trust there).
    explicit SafeHttpClientProvider(std::shared_ptr<CertificatePinningHandler> certHandler,
                                    plat::net::HttpBaseProtocolFilter::Options options = {});

    [[nodiscard]] std::unique_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientContainer>
    Allocate() override;

private:
    std::shared_ptr<CertificatePinningHandler> _certHandler;
    plat::net::HttpBaseProtocolFilter::Options options_;
};

}  // namespace LinkdeckSession::Backend
