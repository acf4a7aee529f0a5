#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <plat/ManualLoop.h>
#include <plat/SyncContext.h>
#include <plat/jsengine/JavaScriptEngine.h>

namespace plat::jsengine::testing {

// One engine on a loop the test drains, current on the test's thread.
class EngineTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualLoop> loop = ManualLoop::Create();
    SyncContextScope scope{loop};
    std::unique_ptr<JavaScriptRuntime> runtime = std::make_unique<JavaScriptRuntime>();
    std::shared_ptr<JavaScriptEngine> engine = runtime->CreateEngine();

    JavaScriptValue Run(const std::string& text) { return engine->Execute({"test.js", text}); }
    std::string Text(const std::string& text) { return Run(text).ToString(); }
};

}  // namespace plat::jsengine::testing
