#include <gtest/gtest.h>

#include <thread>

#include "EngineFixture.h"
#include "Gadget.h"

// Exported by JavaScriptCore for its own tests; JSGarbageCollect only asks for a collection.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

namespace plat::jsengine {
namespace {

using fixture::Gadget;
using fixture::Plain;

class LifetimeTest : public testing::EngineTest {
protected:
    LifetimeTest() {
        fixture::RegisterFixtureScriptClasses();
        engine->InitializeWindowsRuntimeNamespace("Fixture");
    }
};

TEST_F(LifetimeTest, DroppedWrappersReleaseTheirNativesOnTheEngineThread) {
    Plain::engineThread = std::this_thread::get_id();
    const int madeBefore = Plain::made.load();
    const int endedBefore = Plain::endedOnEngineThread.load();
    const int elsewhereBefore = Plain::endedElsewhere.load();
    Run("(function () { for (let i = 0; i < 1000; ++i) { new Fixture.Inner.Plain(); } })()");
    EXPECT_EQ(Plain::made.load() - madeBefore, 1000);
    EXPECT_GE(engine->Counters().LiveWrappers, 1000u);

    JSSynchronousGarbageCollectForDebugging(engine->Context());
    // Finalizers only queue: nothing native ended inside the collection.
    EXPECT_EQ(Plain::endedOnEngineThread.load(), endedBefore);
    engine->RunIdleWork();
    EXPECT_GT(Plain::endedOnEngineThread.load() - endedBefore,
              900);  // the stack scan may keep a few

    engine.reset();
    runtime.reset();
    EXPECT_EQ(Plain::endedOnEngineThread.load() - endedBefore, 1000);
    EXPECT_EQ(Plain::endedElsewhere.load(), elsewhereBefore);
}

TEST_F(LifetimeTest, ListenersKeepTheWrapperAndTeardownUnsubscribes) {
    auto gadget = Gadget::Create("kept", 1);
    engine->SetGlobalVariable("g", engine->CreateWindowsRuntimeObject(NativeObject::Of(gadget)));
    Run("var hits = 0; g.marker = 'same'; g.addEventListener('changed', () => { hits++; }); g = "
        "undefined;");
    JSSynchronousGarbageCollectForDebugging(engine->Context());
    engine->RunIdleWork();
    // Still the wrapper script saw, since its listener keeps it alive.
    engine->SetGlobalVariable("g", engine->CreateWindowsRuntimeObject(NativeObject::Of(gadget)));
    EXPECT_EQ(Text("g.marker"), "same");
    gadget->RaiseChanged(true);
    EXPECT_EQ(Text("hits"), "1");

    EXPECT_EQ(gadget->ChangedHandlers(), 1u);
    engine.reset();
    EXPECT_EQ(gadget->ChangedHandlers(), 0u);
    gadget->RaiseChanged(false);  // reaches nothing
    gadget->OnMessage.Raise("late", 2);
}

// The usual request-object pattern: the native keeps a handler whose closure names the
// native's own wrapper. Nothing collects that cycle while the engine lives; it ends with the
// runtime.
TEST_F(LifetimeTest, ANativeWhoseHandlerNamesItsOwnWrapperEndsWithTheRuntime) {
    std::weak_ptr<Gadget> weak;
    {
        auto gadget = Gadget::Create("cycle", 1);
        weak = gadget;
        engine->SetGlobalVariable("g", engine->CreateWindowsRuntimeObject(NativeObject::Of(gadget)));
    }
    Run("var kept = g; kept.onreadystatechange = function () { return kept.label; }; g = undefined;");
    engine.reset();
    runtime.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(LifetimeTest, ARaiseFromElsewhereAfterTheEngineEndedReachesNothing) {
    auto gadget = Gadget::Create("late", 1);
    engine->SetGlobalVariable("g", engine->CreateWindowsRuntimeObject(NativeObject::Of(gadget)));
    Run("g.ononmessage = () => {};");
    std::thread other([&] { gadget->OnMessage.Raise("queued", 1); });
    other.join();
    EXPECT_EQ(loop->PendingCount(), 1u);
    engine.reset();
    loop->RunUntilIdle();  // the posted delivery finds no engine
    std::thread after([&] { gadget->OnMessage.Raise("after", 2); });
    after.join();
    EXPECT_EQ(loop->PendingCount(), 0u);
}

}  // namespace
}  // namespace plat::jsengine
