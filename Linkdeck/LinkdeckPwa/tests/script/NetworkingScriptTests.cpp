#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include <plat/jsengine/JavaScriptEngine.h>

#include "LinkdeckPwa/ScriptClasses.h"
#include "Support/Loops.h"
#include "WebSocketPeer.h"
#include "plat/EventLoop.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckPwa {
namespace {

using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptRuntime;
using plat::jsengine::JavaScriptValue;

class NetworkingScriptTest : public ::testing::Test {
protected:
    NetworkingScriptTest() {
        Testing::RunOn(*script_, [this] {
            RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
            runtime_ = std::make_unique<JavaScriptRuntime>();
            engine_ = runtime_->CreateEngine();
            engine_->InitializeWindowsRuntimeNamespace("LinkdeckPwa");
            engine_->SetGlobalVariable(
                "done", engine_->CreateFunction([this](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                                       std::span<const JavaScriptValue> args) {
                    outcome_.TrySetResult(args.empty() ? "" : args[0].ToString());
                    return e.UndefinedValue();
                }));
        });
    }
    ~NetworkingScriptTest() override {
        Testing::RunOn(*script_, [this] {
            engine_.reset();
            runtime_.reset();
        });
    }

    void Eval(const std::string& code) {
        Testing::RunOn(*script_, [this, code] { (void)engine_->Execute({"[eval code]", code}); });
    }
    std::string Outcome() {
        const auto task = outcome_.GetTask();
        if (!task.WaitFor(std::chrono::seconds(30))) {
            return "no outcome";
        }
        return task.Get();
    }

    plat::net::testing::WebSocketPeer peer_{std::string(NET_TEST_DATA) + "/websocket_peer.py"};
    std::unique_ptr<plat::EventLoop> script_ = plat::EventLoop::Start("script");
    std::unique_ptr<JavaScriptRuntime> runtime_;
    std::shared_ptr<JavaScriptEngine> engine_;
    plat::TaskCompletionSource<std::string> outcome_;
};

TEST_F(NetworkingScriptTest, WebSocketExchangesAMessageWithThePeer) {
    ASSERT_FALSE(peer_.Port().empty());
    Eval("var ws = new LinkdeckPwa.WebObjects.Networking.WebSocket('ws://127.0.0.1:" +
         peer_.Port() +
         "/');"
         "ws.oneror = function (text) { done('error ' + text); };"
         "ws.onopen = function () { ws.send(new Uint8Array([116, 101, 120, 116, 58, 104, 105])); };"
         "ws.onmessage = function (m) {"
         "  var bytes = new Uint8Array(m.data);"
         "  done(ws.binaryType + ' ' + ws.readyState + ' ' + String.fromCharCode.apply(null, bytes));"
         "};");
    EXPECT_EQ(Outcome(), "arraybuffer 1 hi");
    Eval("ws.close();");
    EXPECT_EQ(peer_.ReadLine(), "closed 1005");
}

}  // namespace
}  // namespace LinkdeckPwa
