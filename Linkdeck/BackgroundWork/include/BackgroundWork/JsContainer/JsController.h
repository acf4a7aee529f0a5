#pragma once

// IJsController over the background script host's engine controller. Start, Halt and Stop
// run one after another in call order under the controller's own lock (the engine serializes
// them too; the lock keeps each log pair together); OnEvent is not locked: a message arriving
// while the engine starts is handled by the processor, which needs no engine.
//
// Threads: any; the engine lives on the context current at Start (the main dispatcher).

#include <memory>

#include "BackgroundWork/JsContainer/BackgroundMessageProcessor.h"
#include "BackgroundWork/JsContainer/IJsController.h"
#include "Common/Tasks/AsyncLock.h"
#include "LinkdeckSession/JavascriptEngine/IJsEngineController.h"
#include "plat/ioc/Resolver.h"

namespace BackgroundWork::JsContainer {

class JsController final : public IJsController {
public:
    JsController(std::shared_ptr<LinkdeckSession::JavascriptEngine::IJsEngineController> engine,
                 std::shared_ptr<BackgroundMessageProcessor> processor);
    // The dependencies are "engineController" and "messageProcessor".
    [[nodiscard]] static std::shared_ptr<JsController> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> Start(plat::jsengine::NativeObjectDictionary webObjects) override;
    [[nodiscard]] plat::Task<void> OnEvent(plat::ValueSet message) override;
    [[nodiscard]] plat::Task<void> Halt() override;
    [[nodiscard]] plat::Task<void> Stop() override;

private:
    const std::shared_ptr<LinkdeckSession::JavascriptEngine::IJsEngineController> _engine;
    const std::shared_ptr<BackgroundMessageProcessor> _processor;
    Brindlewave::Tasks::AsyncLock _lock;
};

}  // namespace BackgroundWork::JsContainer
