#pragma once

// Exposes a native class to script under a plain global name ("XMLHttpRequest"), initialising
// the class's namespace in the engine the first time one of its classes is registered. The
// set of initialised namespaces belongs to the current engine: the host calls Reset for every
// new engine. Used on the engine's thread only, so the set takes no lock.

#include <optional>
#include <set>
#include <string>
#include <typeindex>

#include <plat/jsengine/JavaScriptEngine.h>

#include "Common/Patterns/Singleton.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers {

class TypeRegistrator {
public:
    [[nodiscard]] static std::shared_ptr<TypeRegistrator> Instance() {
        return Brindlewave::Patterns::Singleton<TypeRegistrator>::Instance();
    }

    // No engine: nothing. No type: the global becomes `undefined` (how a polyfill removes
    // what it installed). Otherwise the global names the class's constructor. A type with no
    // registered script class is an InvalidOperationException; a failing script a
    // JavaScriptException.
    void Register(plat::jsengine::JavaScriptEngine* engine, std::optional<std::type_index> type,
                  const std::string& javaScriptTypeName);
    template <typename T>
    void Register(plat::jsengine::JavaScriptEngine* engine, const std::string& javaScriptTypeName) {
        Register(engine, std::type_index(typeid(T)), javaScriptTypeName);
    }

    void Reset() { namespaces_.clear(); }

private:
    std::set<std::string> namespaces_;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers
