#pragma once

// Starts, halts and stops the background script's engine. The three run one after the other
// in call order, from any thread; the engine lives on the context current at Start.

#include <plat/Task.h>
#include <plat/jsengine/NativeObjectDictionary.h>

namespace LinkdeckSession::JavascriptEngine {

class IJsEngineController {
public:
    virtual ~IJsEngineController() = default;
    // Only from Stopped: loads the script, prepares an engine with `webObjects` as globals and
    // the polyfills, and runs the script. Fails with the error of preparing or running it.
    [[nodiscard]] virtual plat::Task<void> Start(
        plat::jsengine::NativeObjectDictionary webObjects) = 0;
    // From any state: detaches the polyfills and releases the engine.
    [[nodiscard]] virtual plat::Task<void> Stop() = 0;
    // Detaches the polyfills; the engine stays until Stop, and Start does nothing until then.
    [[nodiscard]] virtual plat::Task<void> Halt() = 0;
};

}  // namespace LinkdeckSession::JavascriptEngine
