/*
 * Pairs an HTTP client with the protocol filter it is built on and hooks an optional server
 * validation handler to that filter, with a factory function that returns the pair.
 */
#include "CommonUniversal/Networking/HttpClientContainer.h"

#include "CommonUniversal/Networking/HttpClientFactory.h"

namespace CommonUniversal::Networking {

// client_ is built from filter_, so the class must declare filter_ first.
HttpClientContainer::HttpClientContainer(ValidationHandler handler,
                                         plat::net::HttpBaseProtocolFilter::Options options)
    : filter_(plat::net::HttpBaseProtocolFilter::Create(std::move(options))),
      client_(std::make_unique<plat::net::HttpClient>(filter_)) {
    // Without a handler nothing is subscribed and subscription_ keeps its initial value.
    if (handler) {
        subscription_ = filter_->AddServerCustomValidationRequested(std::move(handler));
    }
}

HttpClientContainer::~HttpClientContainer() {
    Dispose();
}

// The client goes before the filter it uses. The destructor calls this again after an explicit
// Dispose, by then with a cleared token.
void HttpClientContainer::Dispose() {
    filter_->RemoveServerCustomValidationRequested(subscription_);
    subscription_ = {};
    client_->Dispose();
    filter_->Dispose();
}

}  // namespace CommonUniversal::Networking

namespace Brindlewave::Networking {

std::unique_ptr<CommonUniversal::Networking::HttpClientContainer> HttpClientFactory::Create(
    CommonUniversal::Networking::HttpClientContainer::ValidationHandler handler,
    plat::net::HttpBaseProtocolFilter::Options options) {
    return std::make_unique<CommonUniversal::Networking::HttpClientContainer>(std::move(handler),
                                                                              std::move(options));
}

}  // namespace Brindlewave::Networking
