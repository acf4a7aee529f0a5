#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/CryptoPolyfill.h"

#include <memory>

#include <plat/jsengine/ClassRegistry.h>

#include "LinkdeckPwa/WebObjects/Crypto/CryptoProvider.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

using plat::jsengine::JavaScriptEngine;
using plat::jsengine::NativeObject;

namespace {
constexpr const char* kCryptoName = "crypto";
}  // namespace

plat::Task<void> CryptoPolyfill::Attach(JavaScriptEngine& engine) {
    engine.SetGlobalVariable(
        kCryptoName, engine.CreateWindowsRuntimeObject(NativeObject::Of(
                         std::make_shared<LinkdeckPwa::WebObjects::Crypto::CryptoProvider>())));
    co_return;
}

plat::Task<void> CryptoPolyfill::Detach(JavaScriptEngine&) {
    co_return;
}

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
