#include "LinkdeckSession/JavascriptEngine/Polyfill/PolyfillFactory.h"

#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/CryptoPolyfill.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/DelayedTaskPolyfill.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/NetworkingPolyfill.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/WindowLocationPolyfill.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill {

using LinkdeckPwa::WebObjects::Networking::IHttpClientProvider;

PolyfillSources PolyfillSources::FromProcess() {
    return {
        [] { return LocalSettings::BuildConfigurationSettings::Instance()->Url(); },
        [] { return Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Cipher::ICipher>(); },
        [] {
            return Brindlewave::DI::ClassContainer::Resolve<
                LinkdeckPwa::WebObjects::LocalStorage::ILocalStorage>();
        },
        plat::DefaultClock(),
    };
}

PolyfillFactory::PolyfillFactory(std::shared_ptr<IHttpClientProvider> clientProvider,
                                 PolyfillSources sources)
    : _clientProvider(std::move(clientProvider)), _sources(std::move(sources)) {}

std::shared_ptr<PolyfillFactory> PolyfillFactory::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<PolyfillFactory>(
        resolver.Component<IHttpClientProvider>("clientProvider"));
}

std::vector<std::shared_ptr<IPolyfill>> PolyfillFactory::Create() {
    return {
        std::make_shared<Impl::DelayedTaskPolyfill>("setTimeout", "clearTimeout", false,
                                                    _sources.Clock),
        std::make_shared<Impl::DelayedTaskPolyfill>("setInterval", "clearInterval", true,
                                                    _sources.Clock),
        std::make_shared<Impl::NetworkingPolyfill>(_clientProvider, _sources.ConfiguredUrl),
        std::make_shared<Impl::WindowLocationPolyfill>(_sources.ConfiguredUrl),
        std::make_shared<Impl::CryptoPolyfill>(),
        std::make_shared<Impl::LocalCachePolyfill>(_sources.Cipher),
        std::make_shared<Impl::LocalStoragePolyfill>(_sources.LocalStorage),
    };
}

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill
