#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/BrowserPolyfills.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <plat/jsengine/ClassRegistry.h>
#include <plat/net/Uri.h>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/Crypto/CryptoProvider.h"
#include "LinkdeckPwa/WebObjects/Networking/XMLHttpRequest.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/TypeRegistrator.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::WebObjects::Networking::XMLHttpRequest;
using plat::jsengine::JavaScriptEngine;
using plat::jsengine::NativeObject;

namespace {

constexpr const char* kSourceName = "[eval code]";
constexpr const char* kRequestName = "XMLHttpRequest";
constexpr const char* kLocalCacheName = "UwpLocalCache";
constexpr const char* kCryptoName = "crypto";

bool IsDefaultPort(const std::string& scheme, std::uint16_t port) {
    if (scheme == "http" || scheme == "ws") return port == 80;
    if (scheme == "https" || scheme == "wss") return port == 443;
    if (scheme == "ftp") return port == 21;
    return port == 0;
}

std::string Literal(const std::string& value) {
    return nlohmann::json(value).dump();
}

}  // namespace

// --- NetworkingPolyfill ---

NetworkingPolyfill::NetworkingPolyfill(
    std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider> clientProvider,
    ConfiguredUrlSource configuredUrl)
    : _clientProvider(std::move(clientProvider)), _configuredUrl(std::move(configuredUrl)) {}

plat::Task<void> NetworkingPolyfill::Attach(JavaScriptEngine& engine) {
    XMLHttpRequest::MakeAvailable();
    XMLHttpRequest::SetLocation(_configuredUrl());
    XMLHttpRequest::SetHttpClientProvider(_clientProvider);
    Helpers::TypeRegistrator::Instance()->Register<XMLHttpRequest>(&engine, kRequestName);
    co_return;
}

plat::Task<void> NetworkingPolyfill::Detach(JavaScriptEngine& engine) {
    Helpers::TypeRegistrator::Instance()->Register(&engine, std::nullopt, kRequestName);
    co_await XMLHttpRequest::MakeUnavailable();
}

// --- WindowLocationPolyfill ---

WindowLocationPolyfill::WindowLocationPolyfill(ConfiguredUrlSource configuredUrl)
    : _configuredUrl(std::move(configuredUrl)) {}

std::string WindowLocationPolyfill::LocationScript(const std::string& configuredUrl) {
    const auto uri = plat::net::Uri::Parse(configuredUrl);
    const std::string host = IsDefaultPort(uri.Scheme(), uri.Port())
                                 ? uri.Host()
                                 : fmt::format("{0}:{1}", uri.Host(), uri.Port());
    std::string script = "function locationPolyfill() {\n  var location = {};\n";
    const auto assign = [&script](const char* name, const std::string& value) {
        script += fmt::format("  location.{0} = {1};\n", name, Literal(value));
    };
    assign("protocol", uri.Scheme() + ":");
    assign("host", host);
    assign("hostname", uri.Host());
    assign("href", configuredUrl);
    script +=
        "  location.origin = location.protocol + '//' + location.host;\n"
        "  location.hash = '';\n";
    assign("pathname", uri.Path());
    script +=
        "  location.search = '';\n"
        "  location.reload = function () {};\n"
        "  return location;\n}\n";
    return script;
}

plat::Task<void> WindowLocationPolyfill::Attach(JavaScriptEngine& engine) {
    static_cast<void>(engine.Execute({kSourceName, LocationScript(_configuredUrl())}));
    co_return;
}

plat::Task<void> WindowLocationPolyfill::Detach(JavaScriptEngine&) {
    co_return;
}

// --- CryptoPolyfill ---

plat::Task<void> CryptoPolyfill::Attach(JavaScriptEngine& engine) {
    engine.SetGlobalVariable(
        kCryptoName, engine.CreateWindowsRuntimeObject(NativeObject::Of(
                         std::make_shared<LinkdeckPwa::WebObjects::Crypto::CryptoProvider>())));
    co_return;
}

plat::Task<void> CryptoPolyfill::Detach(JavaScriptEngine&) {
    co_return;
}

// --- LocalCachePolyfill ---

LocalCachePolyfill::LocalCachePolyfill(CipherSource cipher)
    : _cipher(std::move(cipher)),
      _cache(std::make_shared<LinkdeckPwa::WebObjects::LocalCache::LocalCache>()) {}

plat::Task<void> LocalCachePolyfill::Attach(JavaScriptEngine& engine) {
    _cache->Init(_cipher());
    engine.SetGlobalVariable(kLocalCacheName, engine.CreateWindowsRuntimeObject(NativeObject::Of(_cache)));
    co_return;
}

plat::Task<void> LocalCachePolyfill::Detach(JavaScriptEngine& engine) {
    Helpers::TypeRegistrator::Instance()->Register(&engine, std::nullopt, kLocalCacheName);
    if (_cache->IsInitialized()) {
        co_await _cache->Fini();
    }
}

// --- LocalStoragePolyfill ---

LocalStoragePolyfill::LocalStoragePolyfill(StorageSource storage) : _storage(std::move(storage)) {}

plat::Task<void> LocalStoragePolyfill::Attach(JavaScriptEngine&) {
    co_await _storage()->Init();
}

plat::Task<void> LocalStoragePolyfill::Detach(JavaScriptEngine&) {
    co_await _storage()->Fini();
}

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
