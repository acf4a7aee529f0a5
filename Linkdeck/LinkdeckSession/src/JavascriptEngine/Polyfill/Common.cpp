#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/Common.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers {

using Brindlewave::UiCommon::Logger;
using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptFunction;
using plat::jsengine::JavaScriptValue;

JavaScriptFunction Common::CreateCancellable(
    JavaScriptEngine& engine, plat::CancellationToken& token,
    std::shared_ptr<plat::CancellationTokenSource>& cancellable) {
    auto source = std::make_shared<plat::CancellationTokenSource>();
    token = source->Token();
    cancellable = source;
    return engine.CreateFunction([source](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                          std::span<const JavaScriptValue>) {
        if (!source->IsCancellationRequested()) {
            try {
                source->Cancel();
            } catch (const std::exception& error) {
                // A registration's failure belongs to whoever registered it, not to script.
                Logger::Log(fmt::format("cancellation failed, error: {0}", error.what()));
            }
        }
        return e.UndefinedValue();
    });
}

void Common::CallSafely(const std::shared_ptr<plat::SyncContext>& syncContext,
                        JavaScriptFunction callback, JavaScriptValue thisValue,
                        std::optional<std::vector<JavaScriptValue>> additionalArgs,
                        std::function<bool()> shouldRun) {
    std::vector<JavaScriptValue> args;
    args.push_back(std::move(thisValue));
    if (additionalArgs) {
        for (auto& arg : *additionalArgs) {
            args.push_back(std::move(arg));
        }
    }
    static_cast<void>(syncContext->TryPost(
        [callback = std::move(callback), args = std::move(args), shouldRun = std::move(shouldRun)] {
            if (shouldRun && !shouldRun()) {
                Logger::Log("not runnig due to shouldRun policy");
                return;
            }
            try {
                static_cast<void>(callback.Invoke(args));
            } catch (const std::exception& error) {
                Logger::Log(fmt::format("invocation failed, error: {0}", error.what()));
            }
        }));
}

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers
