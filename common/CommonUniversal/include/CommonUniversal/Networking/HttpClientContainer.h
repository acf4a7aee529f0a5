#pragma once

// An HTTP client with its own protocol filter, whose server-validation event calls the given
// handler (the certificate-pinning hook). Disposing unsubscribes the handler under the
// filter's lock, so no handshake calls it afterwards, and cancels the client's requests.

#include <memory>

#include "plat/net/HttpClient.h"

namespace CommonUniversal::Networking {

class HttpClientContainer {
public:
    using ValidationHandler = plat::net::HttpBaseProtocolFilter::ValidationHandler;

    // An empty handler subscribes nothing.
    explicit HttpClientContainer(ValidationHandler handler,
                                 plat::net::HttpBaseProtocolFilter::Options options = {});
    ~HttpClientContainer();
    HttpClientContainer(const HttpClientContainer&) = delete;
    HttpClientContainer& operator=(const HttpClientContainer&) = delete;

    [[nodiscard]] plat::net::HttpClient& Client() noexcept { return *client_; }
    [[nodiscard]] const std::shared_ptr<plat::net::HttpBaseProtocolFilter>& Filter()
        const noexcept {
        return filter_;
    }

    // Idempotent.
    void Dispose();

private:
    std::shared_ptr<plat::net::HttpBaseProtocolFilter> filter_;
    std::unique_ptr<plat::net::HttpClient> client_;
    plat::EventToken subscription_;
};

}  // namespace CommonUniversal::Networking
