#pragma once

// A browser feature the background script expects, installed into a script engine: Attach
// puts its globals there, Detach takes them away. Both run on the engine's thread.

#include <plat/Task.h>
#include <plat/jsengine/JavaScriptEngine.h>

namespace LinkdeckSession::JavascriptEngine::Polyfill {

class IPolyfill {
public:
    virtual ~IPolyfill() = default;
    virtual plat::Task<void> Attach(plat::jsengine::JavaScriptEngine& engine) = 0;
    virtual plat::Task<void> Detach(plat::jsengine::JavaScriptEngine& engine) = 0;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill
