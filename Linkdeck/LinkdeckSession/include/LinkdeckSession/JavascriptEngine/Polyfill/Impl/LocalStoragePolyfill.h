#pragma once

#include <functional>
#include <memory>

#include "LinkdeckPwa/WebObjects/LocalStorage/ILocalStorage.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/IPolyfill.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

// Opens the container's local storage at attach and closes it at detach; script reaches the
// storage under its dictionary name.
class LocalStoragePolyfill final : public IPolyfill {
public:
    using StorageSource =
        std::function<std::shared_ptr<LinkdeckPwa::WebObjects::LocalStorage::ILocalStorage>()>;
    explicit LocalStoragePolyfill(StorageSource storage);
    plat::Task<void> Attach(plat::jsengine::JavaScriptEngine& engine) override;
    plat::Task<void> Detach(plat::jsengine::JavaScriptEngine& engine) override;

private:
    StorageSource _storage;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
