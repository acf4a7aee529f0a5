#include "BackgroundWork/JsContainer/JsController.h"

#include <exception>
#include <functional>
#include <utility>

#include "Common/Logging/Logger.h"

namespace BackgroundWork::JsContainer {
namespace {

using Brindlewave::UiCommon::Logger;

// One engine call under `lock`: "begin", `before`, the call, `after`, "end". The lock is
// released on every exit; a failure reaches the caller after it.
plat::Task<void> RunLocked(Brindlewave::Tasks::AsyncLock& lock, const char* member, const char* before,
                           const char* after, std::function<plat::Task<void>()> call) {
    Logger::Log("begin", member);
    auto grant = co_await lock.LockAsync(member);
    std::exception_ptr failure;
    try {
        Logger::Log(before, member);
        co_await call();
        Logger::Log(after, member);
    } catch (...) {
        failure = std::current_exception();
    }
    grant->Dispose();
    if (failure) {
        std::rethrow_exception(failure);
    }
    Logger::Log("end", member);
}

}  // namespace

JsController::JsController(std::shared_ptr<LinkdeckSession::JavascriptEngine::IJsEngineController> engine,
                           std::shared_ptr<BackgroundMessageProcessor> processor)
    : _engine(std::move(engine)), _processor(std::move(processor)) {}

std::shared_ptr<JsController> JsController::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<JsController>(
        resolver.Component<LinkdeckSession::JavascriptEngine::IJsEngineController>("engineController"),
        resolver.Component<BackgroundMessageProcessor>("messageProcessor"));
}

plat::Task<void> JsController::Start(plat::jsengine::NativeObjectDictionary webObjects) {
    auto engine = _engine;
    auto start = [engine, objects = std::move(webObjects)]() mutable { return engine->Start(std::move(objects)); };
    co_await RunLocked(_lock, "Start", "starting js bridge", "js bridge started", std::move(start));
}

plat::Task<void> JsController::OnEvent(plat::ValueSet message) {
    Logger::Log("Processing event", "OnEvent");
    co_await _processor->Process(std::move(message));
}

plat::Task<void> JsController::Halt() {
    auto engine = _engine;
    auto halt = [engine] { return engine->Halt(); };
    co_await RunLocked(_lock, "Halt", "halting js bridge", "js bridge halted", std::move(halt));
}

plat::Task<void> JsController::Stop() {
    auto engine = _engine;
    auto stop = [engine] { return engine->Stop(); };
    co_await RunLocked(_lock, "Stop", "stopping js bridge", "js bridge stopped", std::move(stop));
}

}  // namespace BackgroundWork::JsContainer
