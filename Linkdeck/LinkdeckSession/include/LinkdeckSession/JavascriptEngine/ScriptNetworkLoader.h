#pragma once

// Downloads "<configured URL without trailing slashes>/background.js" with a fresh client of
// the pinned provider. Only a 2xx answer with a non-empty body counts as the script: an error
// page (a 404, a captive portal's answer with an error status) must neither run nor replace the
// last good copy in the cache.

#include <memory>
#include <string>
#include <string_view>

#include <plat/ioc/Resolver.h>

#include "LinkdeckPwa/WebObjects/Networking/IHttpClientProvider.h"
#include "LinkdeckSession/JavascriptEngine/ScriptLoading.h"

namespace LinkdeckSession::JavascriptEngine {

class ScriptNetworkLoader final : public IJsEngineNetworkScriptLoader {
public:
    static constexpr std::string_view kScriptPath = "/background.js";

    // `configuredUrl` is the web application's URL as configured.
    ScriptNetworkLoader(
        std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider> clientProvider,
        std::string_view configuredUrl);
    // Takes "clientProvider"; the URL comes from the build configuration settings.
    [[nodiscard]] static std::shared_ptr<ScriptNetworkLoader> Create(plat::ioc::Resolver& resolver);

    // Computed once, at construction.
    [[nodiscard]] const std::string& ScriptUrl() const noexcept { return _scriptUrl; }
    [[nodiscard]] static std::string MakeScriptUrl(std::string_view configuredUrl);

    [[nodiscard]] plat::Task<std::optional<std::string>> Load() override;

private:
    std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider> _clientProvider;
    std::string _scriptUrl;
};

}  // namespace LinkdeckSession::JavascriptEngine
