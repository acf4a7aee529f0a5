/*
 * Runs one script in a JavaScript engine on its own loop thread while the test thread waits for
 * the result. In the script, two peer connections from one factory exchange an offer, an answer
 * and candidates, then send data over a channel. The script answers through host functions: note
 * records the calling thread, while done and fail settle the string the test awaits. The engine is
 * created, used and released on the loop thread, so Start and the final cleanup are both sent
 * there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <plat/jsengine/JavaScriptEngine.h>

#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/WebRtc/WebRTCObjectFactory.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "Support/WebRtcScript.h"
#include "plat/TaskCompletionSource.h"
#include "plat/webrtc/InMemoryPeerConnectionFactory.h"

namespace LinkdeckPwa {
namespace {

using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptRuntime;
using plat::jsengine::JavaScriptValue;
using plat::jsengine::NativeObject;

// The web application's side of a link: two peer connections negotiate, open a data channel,
// carry a large buffer between their transports and round-trip a request through the
// serializer, all from script.
constexpr const char* kScript = R"js(
const a = factory.createPeerConnection([factory.createIceServer(['stun:stun.example'], '', '')]);
const b = factory.createPeerConnection();
let negotiated = false;
const early = { a: [], b: [] };
function wire(self, other, heldFor) {
    self.addEventListener('onicecandidate', e => {
        note();
        const candidate = e.detail[0];
        if (!negotiated) early[heldFor].push(candidate);
        else if (!other.addIceCandidate(candidate)) fail('candidate refused');
    });
}
wire(a, b, 'b');
wire(b, a, 'a');

const big = new Uint8Array(200000);
for (let i = 0; i < big.length; ++i) big[i] = (i * 7 + 3) & 255;

const aChannel = a.createDataChannel('rpc', '');
let bChannel = null;
let opened = 0;
function opening() {
    note();
    if (++opened === 2) carry();
}
aChannel.addEventListener('onopen', opening);
b.addEventListener('ondatachannel', e => {
    note();
    bChannel = e.detail[0];
    bChannel.addEventListener('onopen', opening);
});

function carry() {
    const sender = factory.createRpcTransport(aChannel);
    const receiver = new LinkdeckPwa.WebObjects.RpcLayer.RpcTransport.PwaPeerTransport(bChannel);
    globalThis.kept = [sender, receiver];
    receiver.onincoming = e => {
        note();
        const got = e.detail[0];
        let same = got instanceof Uint8Array && got.length === big.length;
        for (let i = 0; same && i < got.length; ++i) same = got[i] === big[i];
        const S = LinkdeckPwa.WebObjects.RpcLayer.Serialization;
        const serializer = factory.createRpcMessageSerializer();
        const request = serializer.createRequest('svc.ping', new Uint8Array([1, 2, 3]), 42);
        serializer.deserialize(S.Serialization.serializeSync(request)).then(m => {
            note();
            done(`incoming ${got.length} ${same}; request ${m.request.method} ${m.request.seq} ` +
                 `${Array.from(m.request.payload).join(',')}; channel ${bChannel.label}`);
        }, error => fail('deserialize: ' + error.message));
    };
    sender.send(big).catch(error => fail('send: ' + error.message));
}

(async () => {
    const offer = await a.createOffer();
    await a.setLocalDescription(offer);
    await b.setRemoteDescription(offer);
    const answer = await b.createAnswer();
    await b.setLocalDescription(answer);
    await a.setRemoteDescription(answer);
    negotiated = true;
    for (const c of early.a) if (!a.addIceCandidate(c)) fail('early candidate refused');
    for (const c of early.b) if (!b.addIceCandidate(c)) fail('early candidate refused');
})().catch(error => fail('negotiation: ' + error.message));
)js";

// Holds the loop, the engine and everything the host functions write to. Those functions capture
// this, so the engine has to be gone before the fixture is; the test releases it on the loop
// thread at its end.
class ScriptEndToEndTest : public ::testing::Test {
protected:
    // Must run on the script_ thread. The globals are set before the script executes, because its
    // first statements already call factory and its listeners call note.
    void Start() {
        // The class registry is shared by the whole process, while the runtime and engine are new
        // for each fixture.
        RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
        runtime_ = std::make_unique<JavaScriptRuntime>();
        engine_ = runtime_->CreateEngine();
        engine_->InitializeWindowsRuntimeNamespace("LinkdeckPwa");
        engine_->SetGlobalVariable("factory",
                                   engine_->CreateWindowsRuntimeObject(NativeObject::Of(factory_)));
        // Each listener calls this first, so threads_ ends up with one entry per callback. The
        // lock is needed because the test thread reads the same vector.
        engine_->SetGlobalVariable("note", Native([this](std::span<const JavaScriptValue>) {
                                       std::lock_guard lock(mutex_);
                                       threads_.push_back(std::this_thread::get_id());
                                   }));
        // TrySetResult keeps the first outcome, so a report that comes later cannot replace it or
        // throw.
        engine_->SetGlobalVariable(
            "done", Native([this](std::span<const JavaScriptValue> args) {
                outcome_.TrySetResult(args.empty() ? "" : args[0].ToString());
            }));
        // The prefix keeps a failure from ever equalling the expected text, and it shows up with
        // its reason in the failed comparison.
        engine_->SetGlobalVariable(
            "fail", Native([this](std::span<const JavaScriptValue> args) {
                outcome_.TrySetResult("failed: " + (args.empty() ? "" : args[0].ToString()));
            }));
        // A throwing listener has nobody to throw to: its error ends the test's wait.
        engine_->RuntimeExceptionRaised.Add([this](JavaScriptEngine& e) {
            // Taking the exception also clears it from the engine. When there is none to take, the
            // outcome still settles, with an empty message.
            const auto error = e.GetAndClearException();
            outcome_.TrySetResult("script error: " + (error ? error->Message() : std::string()));
        });
        // Only the synchronous part has run when this returns; the negotiation goes on in promise
        // continuations and events. The result therefore says nothing about success, and outcome_
        // is what counts.
        static_cast<void>(engine_->Execute({"[eval code]", kScript}));
    }

    // Turns a callable that needs only the arguments into a script function returning undefined.
    // The body is copied into the closure, so the lambda passed in may be a temporary.
    template <typename F>
    JavaScriptValue Native(F body) {
        return engine_->CreateFunction([body](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                              std::span<const JavaScriptValue> args) {
            body(args);
            return e.UndefinedValue();
        });
    }

    // Declared first because main_ is built from it, and so destroyed last, after everything that
    // uses the loop.
    std::unique_ptr<plat::EventLoop> script_ = plat::EventLoop::Start("script");
    Testing::ScopedMainDispatcher main_{*script_};
    // Both connections in the script come from this single factory and so share one
    // InMemoryEngine.
    std::shared_ptr<WebRTCObjectFactory> factory_ = std::make_shared<WebRTCObjectFactory>(
        std::make_shared<plat::webrtc::InMemoryPeerConnectionFactory>(
            std::make_shared<plat::webrtc::InMemoryEngine>()));
    std::unique_ptr<JavaScriptRuntime> runtime_;
    std::shared_ptr<JavaScriptEngine> engine_;
    plat::TaskCompletionSource<std::string> outcome_;
    std::mutex mutex_;
    std::vector<std::thread::id> threads_;
};

TEST_F(ScriptEndToEndTest, TwoPeerConnectionsLinkAndCarryALargeBufferAndARequest) {
    Testing::RunOn(*script_, [this] { Start(); });
    // Byte i of the buffer is (i * 7 + 3) & 255: byte 36 is 255 and byte 37 wraps to 6. The word
    // true means every byte received matched that pattern. The method, 42 and 1,2,3 have been
    // through serializeSync and deserialize, and the label rpc was given on one side and read on
    // the other.
    EXPECT_EQ(Testing::Await(outcome_.GetTask()),
              "incoming 200000 true; request svc.ping 42 1,2,3; channel rpc");

    const std::thread::id engineThread = Testing::ThreadOf(*script_);
    // Setting the outcome does not stop the loop thread, so a late candidate could still be
    // appending here.
    std::lock_guard lock(mutex_);
    // Five of these come once each before done is called, so six needs just one candidate. It is a
    // lower bound because further candidates add entries.
    EXPECT_GE(threads_.size(), 6u);  // candidates, data channel, two opens, incoming, result
    // A listener called straight from a transport thread would show up here as a different id.
    for (const auto& id : threads_) {
        EXPECT_EQ(id, engineThread);
    }
    // The top-level names a and b of the first script are still visible to a second one in the
    // same engine. Closing comes first because it needs the engine, and the engine goes before the
    // runtime that created it.
    Testing::RunOn(*script_, [this] {
        static_cast<void>(engine_->Execute({"[eval code]", "a.close(); b.close();"}));
        engine_.reset();
        runtime_.reset();
    });
}

}  // namespace
}  // namespace LinkdeckPwa
