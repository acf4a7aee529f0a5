#pragma once

// The background script's polyfills, in attach order: setTimeout/clearTimeout,
// setInterval/clearInterval, XMLHttpRequest, locationPolyfill, crypto, UwpLocalCache, local
// storage.

#include <memory>

#include <plat/Clock.h>
#include <plat/ioc/Resolver.h>

#include "LinkdeckPwa/WebObjects/Networking/IHttpClientProvider.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/IJsEnginePolyfillFactory.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/ConfiguredUrlSource.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/LocalCachePolyfill.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/LocalStoragePolyfill.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill {

// What the polyfills take from the process; FromProcess gives the production sources (the
// build configuration's URL, the component container's cipher and local storage, the default
// clock).
struct PolyfillSources {
    Impl::ConfiguredUrlSource ConfiguredUrl;
    Impl::LocalCachePolyfill::CipherSource Cipher;
    Impl::LocalStoragePolyfill::StorageSource LocalStorage;
    std::shared_ptr<plat::IClock> Clock;

    [[nodiscard]] static PolyfillSources FromProcess();
};

class PolyfillFactory final : public IJsEnginePolyfillFactory {
public:
    PolyfillFactory(
        std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider> clientProvider,
        PolyfillSources sources = PolyfillSources::FromProcess());
    // Takes "clientProvider".
    [[nodiscard]] static std::shared_ptr<PolyfillFactory> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] std::vector<std::shared_ptr<IPolyfill>> Create() override;

private:
    std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider> _clientProvider;
    PolyfillSources _sources;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill
