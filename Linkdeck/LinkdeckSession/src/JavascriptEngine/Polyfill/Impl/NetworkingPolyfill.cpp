#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/NetworkingPolyfill.h"

#include "LinkdeckPwa/WebObjects/Networking/XMLHttpRequest.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/TypeRegistrator.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

using LinkdeckPwa::WebObjects::Networking::XMLHttpRequest;
using plat::jsengine::JavaScriptEngine;

namespace {
constexpr const char* kRequestName = "XMLHttpRequest";
}  // namespace

NetworkingPolyfill::NetworkingPolyfill(
    std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider> clientProvider,
    ConfiguredUrlSource configuredUrl)
    : _clientProvider(std::move(clientProvider)), _configuredUrl(std::move(configuredUrl)) {}

plat::Task<void> NetworkingPolyfill::Attach(JavaScriptEngine& engine) {
    XMLHttpRequest::MakeAvailable();
    XMLHttpRequest::SetLocation(_configuredUrl());
    XMLHttpRequest::SetHttpClientProvider(_clientProvider);
    Helpers::TypeRegistrator::Instance()->Register<XMLHttpRequest>(&engine, kRequestName);
    co_return;
}

plat::Task<void> NetworkingPolyfill::Detach(JavaScriptEngine& engine) {
    Helpers::TypeRegistrator::Instance()->Register(&engine, std::nullopt, kRequestName);
    co_await XMLHttpRequest::MakeUnavailable();
}

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
