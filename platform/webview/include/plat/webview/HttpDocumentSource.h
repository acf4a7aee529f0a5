#pragma once

// The in-memory web view's http and https documents, fetched with the HTTP client one hop at
// a time: a 3xx answer's Location is the next hop (the web view raises its events for it), a
// 2xx answer is the document, any other status ends the navigation false with it, and a
// transport failure ends it false with CannotConnect, HostNameNotResolved or Timeout.

#include <memory>
#include <string>

#include <plat/net/HttpClient.h>
#include <plat/webview/DocumentSource.h>

namespace plat::webview {

class HttpDocumentSource final : public IDocumentSource {
public:
    // Throws ArgumentNullException for a null client.
    explicit HttpDocumentSource(std::shared_ptr<net::HttpClient> client);
    [[nodiscard]] Task<Fetched> FetchAsync(std::string uri) override;

private:
    std::shared_ptr<net::HttpClient> client_;
};

}  // namespace plat::webview
