#pragma once

// One script engine on its own loop, which is also the main dispatcher, with the classes of one
// library declared and its namespace initialised (none for an empty name: the test puts its
// classes in place itself). Script reports an asynchronous outcome by calling `done(text)`.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <plat/jsengine/ClassRegistry.h>
#include <plat/jsengine/JavaScriptEngine.h>

#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckPwa::Testing {

class ScriptEngineFixture : public ::testing::Test {
protected:
    using Register = std::function<void(plat::jsengine::ClassRegistry&)>;

    ScriptEngineFixture(Register registerClasses, std::string rootNamespace) {
        RunOn(*script_, [this, &registerClasses, &rootNamespace] {
            registerClasses(plat::jsengine::ClassRegistry::Instance());
            runtime_ = std::make_unique<plat::jsengine::JavaScriptRuntime>();
            engine_ = runtime_->CreateEngine();
            if (!rootNamespace.empty()) {
                engine_->InitializeWindowsRuntimeNamespace(rootNamespace);
            }
            engine_->SetGlobalVariable(
                "done", engine_->CreateFunction([this](plat::jsengine::JavaScriptEngine& e, bool,
                                                       const plat::jsengine::JavaScriptValue&,
                                                       std::span<const plat::jsengine::JavaScriptValue> args) {
                    outcome_.TrySetResult(args.empty() ? "" : args[0].ToString());
                    return e.UndefinedValue();
                }));
        });
    }
    ~ScriptEngineFixture() override {
        RunOn(*script_, [this] {
            engine_.reset();
            runtime_.reset();
        });
    }

    std::string Eval(const std::string& code) {
        return RunOn(*script_, [this, code] { return engine_->Execute({"[eval code]", code}).ToString(); });
    }
    // What script passed to `done`, or "no outcome" after 30 s.
    std::string Outcome() {
        const auto task = outcome_.GetTask();
        if (!task.WaitFor(std::chrono::seconds(30))) {
            return "no outcome";
        }
        return task.Get();
    }

    std::unique_ptr<plat::EventLoop> script_ = plat::EventLoop::Start("script");
    ScopedMainDispatcher main_{*script_};
    std::unique_ptr<plat::jsengine::JavaScriptRuntime> runtime_;
    std::shared_ptr<plat::jsengine::JavaScriptEngine> engine_;
    plat::TaskCompletionSource<std::string> outcome_;
};

}  // namespace LinkdeckPwa::Testing
