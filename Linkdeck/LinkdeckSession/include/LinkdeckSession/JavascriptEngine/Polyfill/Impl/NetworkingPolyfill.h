#pragma once

#include <memory>

#include "LinkdeckPwa/WebObjects/Networking/IHttpClientProvider.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/IPolyfill.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/ConfiguredUrlSource.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

// "XMLHttpRequest": the class made available with the configured URL as its location and the
// pinned clients; detach removes the global, then waits until no request is in flight.
class NetworkingPolyfill final : public IPolyfill {
public:
    NetworkingPolyfill(
        std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider> clientProvider,
        ConfiguredUrlSource configuredUrl);
    plat::Task<void> Attach(plat::jsengine::JavaScriptEngine& engine) override;
    plat::Task<void> Detach(plat::jsengine::JavaScriptEngine& engine) override;

private:
    std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider> _clientProvider;
    ConfiguredUrlSource _configuredUrl;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
