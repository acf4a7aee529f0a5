#pragma once

// Where the script-facing networking objects get their HTTP clients: one container per use,
// owned and disposed by the caller, so settings one use puts on its client reach no other.

#include <memory>

#include "plat/net/HttpClient.h"

namespace LinkdeckPwa::WebObjects::Networking {

class IHttpClientContainer {
public:
    virtual ~IHttpClientContainer() = default;
    [[nodiscard]] virtual plat::net::HttpClient& Client() = 0;
    // Cancels the client's requests; idempotent. The destructor disposes too.
    virtual void Dispose() = 0;
};

class IHttpClientProvider {
public:
    virtual ~IHttpClientProvider() = default;
    [[nodiscard]] virtual std::unique_ptr<IHttpClientContainer> Allocate() = 0;
};

}  // namespace LinkdeckPwa::WebObjects::Networking
