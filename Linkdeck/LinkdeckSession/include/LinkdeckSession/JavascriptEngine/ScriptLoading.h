#pragma once

// Where the background script comes from: the web application's origin, with the last good
// copy kept on disk for starts without the network. Every operation turns its failures into
// "none" (or false) after a log line, so the host only has to tell "a script" from "none".

#include <optional>
#include <string>
#include <string_view>

#include <plat/Task.h>

namespace LinkdeckSession::JavascriptEngine {

enum class CachePolicyOptions { PreferCached = 0, PreferNew = 1 };

[[nodiscard]] std::string_view ToString(CachePolicyOptions policy) noexcept;

// The download of "/background.js".
class IJsEngineNetworkScriptLoader {
public:
    virtual ~IJsEngineNetworkScriptLoader() = default;
    // The body of a successful response; none for any failure.
    [[nodiscard]] virtual plat::Task<std::optional<std::string>> Load() = 0;
};

// The protected copy on disk.
class IJsEngineScriptCache {
public:
    virtual ~IJsEngineScriptCache() = default;
    // True when the copy was replaced whole.
    [[nodiscard]] virtual plat::Task<bool> Set(std::string script) = 0;
    // The cached text; none when there is none or it is unreadable (then it is erased).
    [[nodiscard]] virtual plat::Task<std::optional<std::string>> Get() = 0;
};

// The policy between the two.
class IJsEngineScriptLoader {
public:
    virtual ~IJsEngineScriptLoader() = default;
    [[nodiscard]] virtual CachePolicyOptions CachePolicy() const = 0;
    virtual void SetCachePolicy(CachePolicyOptions policy) = 0;
    [[nodiscard]] virtual plat::Task<std::optional<std::string>> Load() = 0;
};

}  // namespace LinkdeckSession::JavascriptEngine
