#pragma once

#include <string>

#include "LinkdeckSession/JavascriptEngine/Polyfill/IPolyfill.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/ConfiguredUrlSource.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

// "locationPolyfill()": a fresh location object for the configured URL on each call. Every
// value is written into the script as a JSON string literal, so no character of the
// configured URL can end the literal and become code. A URL that is not absolute fails the
// attach. The function stays until the engine goes.
class WindowLocationPolyfill final : public IPolyfill {
public:
    explicit WindowLocationPolyfill(ConfiguredUrlSource configuredUrl);
    plat::Task<void> Attach(plat::jsengine::JavaScriptEngine& engine) override;
    plat::Task<void> Detach(plat::jsengine::JavaScriptEngine& engine) override;

    // The script that defines the function. Throws plat::FormatException for a URL that is
    // not absolute.
    [[nodiscard]] static std::string LocationScript(const std::string& configuredUrl);

private:
    ConfiguredUrlSource _configuredUrl;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
