#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/WindowLocationPolyfill.h"

#include <cstdint>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <plat/net/Uri.h>

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

using plat::jsengine::JavaScriptEngine;

namespace {

constexpr const char* kSourceName = "[eval code]";

bool IsDefaultPort(const std::string& scheme, std::uint16_t port) {
    if (scheme == "http" || scheme == "ws") return port == 80;
    if (scheme == "https" || scheme == "wss") return port == 443;
    if (scheme == "ftp") return port == 21;
    return port == 0;
}

// A JSON string literal is also a script string literal: quotes, backslashes and line breaks
// of the value stay text.
std::string Literal(const std::string& value) {
    return nlohmann::json(value).dump();
}

}  // namespace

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

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
