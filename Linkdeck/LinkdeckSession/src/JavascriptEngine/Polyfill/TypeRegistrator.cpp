#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/TypeRegistrator.h"

#include <plat/jsengine/ClassRegistry.h>

#include "Common/Logging/Logger.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers {

using Brindlewave::UiCommon::Logger;

namespace {
constexpr const char* kSourceName = "[eval code]";
}

void TypeRegistrator::Register(plat::jsengine::JavaScriptEngine* engine,
                               std::optional<std::type_index> type,
                               const std::string& javaScriptTypeName) {
    if (engine == nullptr) {
        return;
    }
    if (!type) {
        Logger::Log("setting " + javaScriptTypeName + "='undefined'");
        static_cast<void>(engine->Execute({kSourceName, javaScriptTypeName + " = undefined"}));
        return;
    }
    const auto* cls = plat::jsengine::ClassRegistry::Instance().FindClass(*type);
    if (cls == nullptr) {
        throw plat::InvalidOperationException("No script class is registered for " +
                                              javaScriptTypeName);
    }
    if (!namespaces_.contains(cls->nameSpace)) {
        engine->InitializeWindowsRuntimeNamespace(cls->nameSpace);
        namespaces_.insert(cls->nameSpace);
    }
    Logger::Log("setting " + javaScriptTypeName + "='" + cls->fullName + "'");
    static_cast<void>(engine->Execute({kSourceName, javaScriptTypeName + " = " + cls->fullName}));
}

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers
