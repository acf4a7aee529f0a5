/*
 * Runs one asynchronous script that stores a setting, stores a key and decrypts with it, draws
 * random bytes and uses the cache, then compares a single joined string. The script joins nine
 * results with "|" and hands them to done, which settles the task the test thread waits on. App
 * data is rooted in a temporary folder and data protection is held in memory for the life of the
 * fixture. The engine is set up and released on its own loop thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <plat/jsengine/JavaScriptEngine.h>

#include "Common/Cipher/PassthroughCipher.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/LocalCache/LocalCache.h"
#include "Support/Loops.h"
#include "Support/TempFolder.h"
#include "Support/WebRtcScript.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/security/InMemoryDataProtection.h"

namespace LinkdeckPwa {
namespace {

using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptRuntime;
using plat::jsengine::JavaScriptValue;
using plat::jsengine::NativeObject;

// The storage objects as the web application uses them. The AES-GCM vector is the first of
// tests/data/crypto/vectors.json (made by python3-cryptography).
constexpr const char* kScript = R"js(
const hex = h => new Uint8Array(h.match(/../g).map(b => parseInt(b, 16)));
(async () => {
    const NS = LinkdeckPwa.WebObjects;
    const storage = new NS.LocalStorage.LocalStorageOverJson();
    storage.setItem('greeting', 'hello');
    const stored = storage.getItem('greeting') + '/' + storage.hasKey('nothing');

    const store = new NS.Crypto.KeyStore();
    store.init(null);
    const persister = new NS.Crypto.KeyPersister(store);
    await persister.storeKey('k1', 'HTv4XzvkmfCh4l5eobymLg==', 'soon');
    const decryptor = new NS.Crypto.Decryptor(store);
    const plain = decryptor.decryptString('k1', hex('72ace19b0df2f492626329d1'),
        hex('c7a1d2a82f44f44af115a99e8fbbfa640eb5fd1cc7a9518ccb2fd7'),
        hex('a8a99f67de2546e1c1eec2c2d0d09d6e'), 'AES_GCM');
    let refused = '';
    try {
        decryptor.decryptString('k1', hex('72ace19b0df2f492626329d1'), new Uint8Array(4),
                                new Uint8Array(0), 'AES_GCM');
    } catch (e) {
        refused = 'refused';
    }

    const u8 = new Uint8Array(32);
    new LinkdeckPwa.WebObjects.Crypto.CryptoProvider().getRandomValues(u8);
    const random = u8.some(b => b !== 0);

    const cache = await UwpLocalCache.open('x');
    await cache.setStringItem('page', 'text/html', '<p>cached</p>', 'h: 1');
    const item = await cache.getItem('page');
    const missing = await cache.getItem('absent');

    done([stored, persister.hasKey('k1'), plain, refused, random, item.stringValue, item.type,
          item.headers, missing].join('|'));
})().catch(error => done('failed: ' + error.message));
)js";

// The folder, data root and protection are declared ahead of the loop and engine, so they are in
// force before a script can run and are undone only after both are gone.
class StorageScriptTest : public ::testing::Test {
protected:
    // Must run on the script_ thread, and sets both globals before the script that uses them.
    void Start() {
        RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
        runtime_ = std::make_unique<JavaScriptRuntime>();
        engine_ = runtime_->CreateEngine();
        engine_->InitializeWindowsRuntimeNamespace("LinkdeckPwa");
        // This cache is built and initialised natively, then exposed as one object; the script
        // calls open on it rather than constructing its own.
        auto cache = std::make_shared<WebObjects::LocalCache::LocalCache>();
        cache->Init(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
        engine_->SetGlobalVariable("UwpLocalCache",
                                   engine_->CreateWindowsRuntimeObject(NativeObject::Of(cache)));
        // Serves success and failure alike: the script's catch passes "failed: " and the message
        // here, so an error ends the wait and fails the comparison.
        engine_->SetGlobalVariable(
            "done", engine_->CreateFunction([this](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                                   std::span<const JavaScriptValue> args) {
                outcome_.TrySetResult(args.empty() ? "" : args[0].ToString());
                return e.UndefinedValue();
            }));
        // Returns at the script's first await; the remaining steps run later on the loop.
        static_cast<void>(engine_->Execute({"[eval code]", kScript}));
    }

    Testing::TempFolder folder_;
    // Takes its path from folder_, which therefore has to be declared before it.
    plat::appmodel::ScopedAppDataRoot root_{folder_.Path()};
    plat::security::ScopedDefaultDataProtection protection_{
        std::make_shared<plat::security::InMemoryDataProtection>()};
    std::unique_ptr<plat::EventLoop> script_ = plat::EventLoop::Start("script");
    std::unique_ptr<JavaScriptRuntime> runtime_;
    std::shared_ptr<JavaScriptEngine> engine_;
    plat::TaskCompletionSource<std::string> outcome_;
};

TEST_F(StorageScriptTest, StorageKeysAndCacheFromScript) {
    Testing::RunOn(*script_, [this] { Start(); });
    // The first field joins getItem and hasKey, giving hello/false. The word refused appears only
    // if decrypting with an empty tag throws. The text ends in "|" because the ninth value, the
    // lookup of an absent item, is null or undefined, which join writes as nothing.
    EXPECT_EQ(Testing::Await(outcome_.GetTask()),
              "hello/false|true|authenticated text, AES-128|refused|true|<p>cached</p>|text/html|"
              "h: 1|");
    // Releases the engine on the thread that ran it, and before the runtime that created it.
    Testing::RunOn(*script_, [this] {
        engine_.reset();
        runtime_.reset();
    });
}

}  // namespace
}  // namespace LinkdeckPwa
