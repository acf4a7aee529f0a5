#pragma once

#include <functional>
#include <memory>

#include "Common/Cipher/ICipher.h"
#include "LinkdeckPwa/WebObjects/LocalCache/LocalCache.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/IPolyfill.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

// "UwpLocalCache": a cache of its own over the container's cipher, in place of the
// dictionary's entry of that name; detach removes the global and finishes this cache only
// (the container's cache stays usable).
class LocalCachePolyfill final : public IPolyfill {
public:
    using CipherSource = std::function<std::shared_ptr<Brindlewave::Cipher::ICipher>()>;
    explicit LocalCachePolyfill(CipherSource cipher);
    plat::Task<void> Attach(plat::jsengine::JavaScriptEngine& engine) override;
    plat::Task<void> Detach(plat::jsengine::JavaScriptEngine& engine) override;

private:
    CipherSource _cipher;
    std::shared_ptr<LinkdeckPwa::WebObjects::LocalCache::LocalCache> _cache;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
