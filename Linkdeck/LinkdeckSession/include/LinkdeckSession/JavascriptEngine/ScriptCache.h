#pragma once

// The last good background script, in "bg_cache.bin" of the app's local folder:
// protect("LOCAL=user", raw DEFLATE(UTF-8 text)), with no header. The file is replaced whole
// (a new file flushed and renamed over the old one), so a crash mid-write leaves the old copy.
// A copy that cannot be unprotected or inflated is erased on the first read. Reads and writes
// run on the thread pool; callers never overlap them.

#include <filesystem>
#include <memory>
#include <string_view>

#include <plat/ioc/Resolver.h>

#include "Common/Encryption/Encryption.h"
#include "LinkdeckSession/JavascriptEngine/ScriptLoading.h"

namespace LinkdeckSession::JavascriptEngine {

class ScriptCache final : public IJsEngineScriptCache {
public:
    static constexpr std::string_view kCacheFileName = "bg_cache.bin";

    ScriptCache();
    [[nodiscard]] static std::shared_ptr<ScriptCache> Create(plat::ioc::Resolver& resolver);

    // The local folder's "bg_cache.bin", as the app data paths give it now.
    [[nodiscard]] static std::filesystem::path CacheFilePath();

    [[nodiscard]] plat::Task<bool> Set(std::string script) override;
    [[nodiscard]] plat::Task<std::optional<std::string>> Get() override;

private:
    Brindlewave::Encryption::Encryption _encryption;
};

}  // namespace LinkdeckSession::JavascriptEngine
