#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/LocalCachePolyfill.h"

#include <plat/jsengine/ClassRegistry.h>

#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/TypeRegistrator.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

using plat::jsengine::JavaScriptEngine;
using plat::jsengine::NativeObject;

namespace {
constexpr const char* kLocalCacheName = "UwpLocalCache";
}  // namespace

LocalCachePolyfill::LocalCachePolyfill(CipherSource cipher)
    : _cipher(std::move(cipher)),
      _cache(std::make_shared<LinkdeckPwa::WebObjects::LocalCache::LocalCache>()) {}

plat::Task<void> LocalCachePolyfill::Attach(JavaScriptEngine& engine) {
    _cache->Init(_cipher());
    engine.SetGlobalVariable(kLocalCacheName,
                             engine.CreateWindowsRuntimeObject(NativeObject::Of(_cache)));
    co_return;
}

plat::Task<void> LocalCachePolyfill::Detach(JavaScriptEngine& engine) {
    Helpers::TypeRegistrator::Instance()->Register(&engine, std::nullopt, kLocalCacheName);
    if (_cache->IsInitialized()) {
        co_await _cache->Fini();
    }
}

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
