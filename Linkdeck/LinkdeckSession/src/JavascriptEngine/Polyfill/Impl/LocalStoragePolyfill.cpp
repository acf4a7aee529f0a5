#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/LocalStoragePolyfill.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

using plat::jsengine::JavaScriptEngine;

LocalStoragePolyfill::LocalStoragePolyfill(StorageSource storage) : _storage(std::move(storage)) {}

plat::Task<void> LocalStoragePolyfill::Attach(JavaScriptEngine&) {
    co_await _storage()->Init();
}

plat::Task<void> LocalStoragePolyfill::Detach(JavaScriptEngine&) {
    co_await _storage()->Fini();
}

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
