#pragma once

// Script callbacks that can be cancelled, and script calls posted to the engine's context.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <plat/Cancellation.h>
#include <plat/SyncContext.h>
#include <plat/jsengine/JavaScriptEngine.h>

namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers {

class Common {
public:
    Common() = delete;

    // A script function that cancels a new source; `token` is its token and `cancellable` the
    // source itself. The function holds the source, so it stays callable after whoever
    // started the work (a timer) has let go: later calls, or calls after the work ended, do
    // nothing and never raise into script.
    [[nodiscard]] static plat::jsengine::JavaScriptFunction CreateCancellable(
        plat::jsengine::JavaScriptEngine& engine, plat::CancellationToken& token,
        std::shared_ptr<plat::CancellationTokenSource>& cancellable);

    // Posts a call of `callback` with `thisValue` and then `additionalArgs` to `syncContext`
    // (refused once the context has shut down).
    // There, `shouldRun` (none: always) decides whether it runs; a failure is logged, never
    // thrown. Safe from any thread; does not wait.
    static void CallSafely(
        const std::shared_ptr<plat::SyncContext>& syncContext,
        plat::jsengine::JavaScriptFunction callback, plat::jsengine::JavaScriptValue thisValue,
        std::optional<std::vector<plat::jsengine::JavaScriptValue>> additionalArgs,
        std::function<bool()> shouldRun);
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers
