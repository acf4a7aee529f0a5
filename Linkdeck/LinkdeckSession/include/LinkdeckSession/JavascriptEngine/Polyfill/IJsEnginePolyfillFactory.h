#pragma once

// The polyfills the background script gets, in the order the host attaches and detaches them.

#include <memory>
#include <vector>

#include "LinkdeckSession/JavascriptEngine/Polyfill/IPolyfill.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill {

class IJsEnginePolyfillFactory {
public:
    virtual ~IJsEnginePolyfillFactory() = default;
    // A new list on each call; called on the engine's thread.
    [[nodiscard]] virtual std::vector<std::shared_ptr<IPolyfill>> Create() = 0;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill
