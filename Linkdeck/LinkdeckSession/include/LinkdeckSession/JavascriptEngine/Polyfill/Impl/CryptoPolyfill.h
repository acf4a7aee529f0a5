#pragma once

#include "LinkdeckSession/JavascriptEngine/Polyfill/IPolyfill.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

// "crypto": a random-bytes provider; it stays until the engine goes.
class CryptoPolyfill final : public IPolyfill {
public:
    plat::Task<void> Attach(plat::jsengine::JavaScriptEngine& engine) override;
    plat::Task<void> Detach(plat::jsengine::JavaScriptEngine& engine) override;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
