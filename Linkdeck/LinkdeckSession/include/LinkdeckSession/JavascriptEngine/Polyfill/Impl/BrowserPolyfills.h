#pragma once

// The browser objects the background script expects besides its timers: the request class,
// a location function, random bytes, the local cache and the local storage. Each attaches and
// detaches on the engine's thread.

#include <functional>
#include <memory>
#include <string>

#include "Common/Cipher/ICipher.h"
#include "LinkdeckPwa/WebObjects/LocalCache/LocalCache.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/ILocalStorage.h"
#include "LinkdeckPwa/WebObjects/Networking/IHttpClientProvider.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/IPolyfill.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

// The web application's URL as configured, read at attach.
using ConfiguredUrlSource = std::function<std::string()>;

// "XMLHttpRequest": the class made available with the configured URL as its location and the
// pinned clients; detach removes the global, then waits until no request is in flight.
class NetworkingPolyfill final : public IPolyfill {
public:
    NetworkingPolyfill(std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider> clientProvider,
                       ConfiguredUrlSource configuredUrl);
    plat::Task<void> Attach(plat::jsengine::JavaScriptEngine& engine) override;
    plat::Task<void> Detach(plat::jsengine::JavaScriptEngine& engine) override;

private:
    std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider> _clientProvider;
    ConfiguredUrlSource _configuredUrl;
};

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

// "crypto": a random-bytes provider; it stays until the engine goes.
class CryptoPolyfill final : public IPolyfill {
public:
    plat::Task<void> Attach(plat::jsengine::JavaScriptEngine& engine) override;
    plat::Task<void> Detach(plat::jsengine::JavaScriptEngine& engine) override;
};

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

// Opens the container's local storage at attach and closes it at detach; script reaches the
// storage under its dictionary name.
class LocalStoragePolyfill final : public IPolyfill {
public:
    using StorageSource = std::function<std::shared_ptr<LinkdeckPwa::WebObjects::LocalStorage::ILocalStorage>()>;
    explicit LocalStoragePolyfill(StorageSource storage);
    plat::Task<void> Attach(plat::jsengine::JavaScriptEngine& engine) override;
    plat::Task<void> Detach(plat::jsengine::JavaScriptEngine& engine) override;

private:
    StorageSource _storage;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
