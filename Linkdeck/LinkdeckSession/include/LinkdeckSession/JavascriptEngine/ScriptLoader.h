#pragma once

// The script loader the host uses: with PreferNew (the default) the network copy wins and
// refreshes the cache, which is only the fallback; with PreferCached the network is asked only
// when the cache has nothing. Safe from any thread; the policy is an atomic.

#include <atomic>
#include <memory>

#include <plat/ioc/Resolver.h>

#include "LinkdeckSession/JavascriptEngine/ScriptLoading.h"

namespace LinkdeckSession::JavascriptEngine {

class ScriptLoader final : public IJsEngineScriptLoader {
public:
    ScriptLoader(std::shared_ptr<IJsEngineScriptCache> cache,
                 std::shared_ptr<IJsEngineNetworkScriptLoader> networkLoader);
    // Takes "cache" and "networkLoader".
    [[nodiscard]] static std::shared_ptr<ScriptLoader> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] CachePolicyOptions CachePolicy() const override { return _cachePolicy.load(); }
    void SetCachePolicy(CachePolicyOptions policy) override { _cachePolicy.store(policy); }
    [[nodiscard]] plat::Task<std::optional<std::string>> Load() override;

private:
    std::shared_ptr<IJsEngineScriptCache> _cache;
    std::shared_ptr<IJsEngineNetworkScriptLoader> _networkLoader;
    std::atomic<CachePolicyOptions> _cachePolicy{CachePolicyOptions::PreferNew};
};

}  // namespace LinkdeckSession::JavascriptEngine
