// One set of checks over representative families, with a UI dispatcher the test drains: a
// forward call reaches the core's function object, a core call reaches the handler with the
// program's values (on the UI thread, or at once for the bool signatures), and a function
// handed to the core lives exactly as long as the core holds it.

#include <gtest/gtest.h>

#include <thread>

#include "CallbackTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

template <class X>
class CallbackFamily : public BridgeTest {
protected:
    static constexpr bool kReturnsBool = std::is_same_v<typename X::Result, bool>;
    using Tag = typename X::FamilyTag;

    // The core calls `functionObject` with the sample's core values, on its own thread.
    static void CallFromCore(void* functionObject, Natives& natives) {
        std::apply(
            [&](auto... args) {
                if constexpr (kReturnsBool) {
                    EXPECT_EQ(OnCoreThread<typename Tag::Call>(functionObject, args...), 1);
                } else {
                    OnCoreThread<typename Tag::Call>(functionObject, args...);
                }
            },
            Sample<X>::Core(natives));
    }

    // Runs the queued deliveries; checks how many there were and where the handler ran.
    void ExpectDelivered(const HandlerLog& log, std::size_t count) {
        if constexpr (kReturnsBool) {
            EXPECT_EQ(ui->Pending(), 0u);
        } else {
            EXPECT_EQ(log.Count(), 0u) << "the core's call returned before the handler ran";
            EXPECT_EQ(ui->Drain(), count);
        }
        const auto deliveries = log.Deliveries();
        ASSERT_EQ(deliveries.size(), count);
        for (const auto& delivery : deliveries) {
            EXPECT_EQ(delivery.values, Sample<X>::Delivered);
            EXPECT_EQ(delivery.thread,
                      kReturnsBool ? core::CoreThreadId() : std::this_thread::get_id());
        }
    }

    ScopedMainDispatcher ui;
};

using Families =
    ::testing::Types<StringCallback, WStringCallback, TwoWstringCallback, ErrorCodeCallback,
                     ErrorCodeConstRefCallback, ByteArrayErrorCodeCallback, BoolRequestCallback,
                     VoidCallback, TwoIntDoubleIntCallback, TwoUlongCallback, IntCallbackEvent>;
struct FamilyName {
    template <class X>
    static std::string GetName(int) {
        return std::string(X::FamilyTag::name);
    }
};
TYPED_TEST_SUITE(CallbackFamily, Families, FamilyName);

TYPED_TEST(CallbackFamily, ACallReachesTheCoresFunctionObjectOnTheCallingThread) {
    using X = TypeParam;
    Natives natives;
    auto recorder = natives.Recorder<X>(/*answer=*/2);
    auto object = X::Wrap(recorder.functionObject, false);
    std::apply(
        [&](auto... args) {
            if constexpr (TestFixture::kReturnsBool) {
                EXPECT_TRUE(object->call(args...));  // the core's 2 reads as true
            } else {
                object->call(args...);
            }
        },
        Sample<X>::Program());
    const auto calls = recorder.log->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].values, Sample<X>::Recorded);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
}

TYPED_TEST(CallbackFamily, ACoreCallReachesTheHandlerWithTheProgramsValues) {
    using X = TypeParam;
    Natives natives;
    auto log = std::make_shared<HandlerLog>();
    auto handler = X::FromFunction(Recording<X>(log));
    auto native = X::makeNative(handler);
    TestFixture::CallFromCore(native->CPtr(), natives);
    this->ExpectDelivered(*log, 1);
}

TYPED_TEST(CallbackFamily, AFunctionHandedToTheCoreLivesAsLongAsTheCoreHoldsIt) {
    using X = TypeParam;
    using Tag = typename X::FamilyTag;
    Natives natives;
    auto log = std::make_shared<HandlerLog>();
    void* held = nullptr;
    const void* director = nullptr;
    const auto directorsBefore = core::Counts(std::string(Tag::name) + "Impl");
    {
        auto handler = X::FromFunction(Recording<X>(log));
        director = handler->wrapper()->CPtr();
        auto native = X::makeNative(handler);
        held = core::HoldCopy(Tag::name, native->CPtr());
    }
    // Every program reference is gone; the core's copy pins the group.
    auto state = core::DirectorState(director);
    EXPECT_TRUE(state.alive);
    EXPECT_EQ(state.holds, 1);
    EXPECT_EQ(state.pins, 1u);

    TestFixture::CallFromCore(held, natives);
    TestFixture::CallFromCore(held, natives);
    this->ExpectDelivered(*log, 2);

    core::RunOnCoreThread([&] { core::ReleaseHeldCopy(Tag::name, held); });
    state = core::DirectorState(director);
    EXPECT_EQ(state.unpins, 1u);
    EXPECT_FALSE(state.alive) << "the group goes with the core's last hold";
    EXPECT_EQ(core::Counts(std::string(Tag::name) + "Impl").live, directorsBefore.live);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
