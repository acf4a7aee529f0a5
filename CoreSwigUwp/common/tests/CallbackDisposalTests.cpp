// Release of callback, director and signal proxies: at most one delete, none for what the
// proxy borrows or has lent, and safe from several threads at once.

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "CallbackTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

// The inherited fixture compares live native objects after each test, so whatever a test holds or
// records must be released by its end.
class CallbackDisposal : public BridgeTest {};

TEST_F(CallbackDisposal, TwoThreadsDisposingOneProxyDeleteOnce) {
    // A race may not show in a single run, so the contest is repeated.
    for (int round = 0; round < 20; ++round) {
        const auto before = core::Counts("StringCallback");
        auto object =
            StringCallback::Wrap(core::MakeRecorder("StringCallback").functionObject, true);
        // Neither thread gets past the latch until both have arrived, which brings the two Dispose
        // calls close together.
        std::latch start(2);
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&] {
                start.arrive_and_wait();
                object->Dispose();
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(core::Counts("StringCallback").deleted, before.deleted + 1);
        EXPECT_EQ(object->CPtr(), nullptr);
        EXPECT_FALSE(object->OwnsNative());
        object.reset();  // the destructor finds nothing left to delete
        EXPECT_EQ(core::Counts("StringCallback").deleted, before.deleted + 1);
    }
}

TEST_F(CallbackDisposal, DisposingAHandlerBackedObjectKeepsItsHandlerReachableThroughTheCore) {
    ScopedMainDispatcher ui;
    auto log = std::make_shared<HandlerLog>();
    auto handler = UintCallback::FromFunction(Recording<UintCallback>(log));
    void* held = nullptr;
    {
        auto native = UintCallback::makeNative(handler);
        // The core's copy outlives `native`, which is destroyed at the end of this block.
        held = core::HoldCopy("UintCallback", native->CPtr());
    }
    handler->Dispose();  // deletes nothing; del and wrapper stay
    EXPECT_NE(handler->del(), nullptr);
    ASSERT_NE(handler->wrapper(), nullptr);
    // Drops the test's last reference to the handler; from here only the held copy can lead to it.
    handler.reset();
    OnCoreThread<rows::UintCallback_call>(held, 9u);
    // The core's call only queued the delivery. Draining runs it here, so the count is exact on
    // the next line.
    ui->Drain();
    EXPECT_EQ(log->Count(), 1u);
    core::RunOnCoreThread([&] { core::ReleaseHeldCopy("UintCallback", held); });
}

TEST_F(CallbackDisposal, AReleasedProxyPassesANullAddress) {
    void* signal = core::NewSignal("VoidCallback");
    SignalVoidCallback proxy(signal, false);
    proxy.Dispose();
    EXPECT_EQ(SignalVoidCallback::getCPtr(&proxy), nullptr);
    EXPECT_EQ(SignalVoidCallback::getCPtr(nullptr), nullptr);
    // This explicit delete works only because Dispose left the borrowed signal alone; it also
    // keeps the signal from counting as a leak.
    CommonPINVOKE::Invoke<rows::delete_SignalVoidCallback>(signal);  // borrowed: still there

    auto object = VoidCallback::Wrap(core::MakeRecorder("VoidCallback").functionObject, true);
    object->Dispose();
    EXPECT_EQ(VoidCallback::getCPtr(object.get()), nullptr);
}

TEST_F(CallbackDisposal, AnOwnedCoreFunctionObjectFromAReverseCallGoesWithItsLastReference) {
    Natives natives;
    auto target = natives.Recorder<StringCallback>();
    StringCallback::Function kept;
    auto handler = StringCallbackEvent::makeNative(StringCallbackEvent::FromFunction(
        [&](StringCallback::Function callback) { kept = std::move(callback); }));
    // Taken after the recorder exists, so the expected increase of one is the copy that travels
    // with the callback and not the recorder's own object.
    const auto before = core::Counts("StringCallback");
    OnCoreThread<rows::StringCallbackEvent_call>(handler->CPtr(), target.functionObject);
    EXPECT_EQ(core::Counts("StringCallback").live, before.live + 1);  // the core's copy
    // A forward call reaches the recorder directly, with nothing to drain.
    kept(Text("later"));
    // Emptying the function drops the last reference to the copy, and the live count returns to
    // its earlier value.
    kept = nullptr;
    EXPECT_EQ(core::Counts("StringCallback").live, before.live);
    EXPECT_EQ(target.log->Count(), 1u);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
