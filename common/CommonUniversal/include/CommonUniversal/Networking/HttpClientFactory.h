#pragma once

#include <memory>

#include "CommonUniversal/Networking/HttpClientContainer.h"

namespace Brindlewave::Networking {

class HttpClientFactory {
public:
    HttpClientFactory() = delete;

    // A new container whose filter calls `handler` for every server certificate.
    [[nodiscard]] static std::unique_ptr<CommonUniversal::Networking::HttpClientContainer> Create(
        CommonUniversal::Networking::HttpClientContainer::ValidationHandler handler,
        plat::net::HttpBaseProtocolFilter::Options options = {});
};

}  // namespace Brindlewave::Networking
