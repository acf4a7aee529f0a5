// Directors: which entry points a construction connects, the reverse calls, and the private
// director's state table.

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CallbackTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using Overrides = StringCallbackImpl::Overrides;

class Directors : public BridgeTest {};

// The const-reference family delivered synchronously, as a module's tag may choose.
struct SynchronousConstRefTag : ErrorCodeConstRefCallbackTag {
    using Delivery = SynchronousDelivery;
};

// Overrides call only.
class OnlyCall : public StringCallbackImpl {
public:
    OnlyCall()
        : StringCallbackImpl(OverridesOf(&OnlyCall::pin, &OnlyCall::unpin, &OnlyCall::call)) {}
    std::vector<std::string> received;
    std::thread::id thread;

protected:
    void call(Text arg0) override {
        received.push_back(Describe(arg0));
        thread = std::this_thread::get_id();
    }
};

// Overrides pin and call, not unpin.
class PinAndCall : public StringCallbackImpl {
public:
    PinAndCall()
        : StringCallbackImpl(OverridesOf(&PinAndCall::pin, &PinAndCall::unpin, &PinAndCall::call)) {
    }
    void pin() override { ++pins; }
    int pins = 0;

protected:
    void call(Text) override {}
};

// The override of call lives one level up.
class Middle : public StringCallbackImpl {
protected:
    explicit Middle(Overrides overrides) : StringCallbackImpl(overrides) {}
    void call(Text) override {}
};
class TwoLevelsDown : public Middle {
public:
    TwoLevelsDown()
        : Middle(OverridesOf(&TwoLevelsDown::pin, &TwoLevelsDown::unpin, &TwoLevelsDown::call)) {}
};

TEST_F(Directors, ConnectOneEntryPointPerOverrideInEffectAndNullForTheRest) {
    OnlyCall onlyCall;
    PinAndCall pinAndCall;
    TwoLevelsDown twoLevelsDown;
    struct Case {
        const StringCallbackImpl& director;
        Overrides expected;
    };
    for (const auto& [director, expected] :
         {Case{onlyCall, {false, false, true}}, Case{pinAndCall, {true, false, true}},
          Case{twoLevelsDown, {false, false, true}}}) {
        EXPECT_EQ(director.Connected(), expected);
        const auto state = core::DirectorState(director.CPtr());
        EXPECT_TRUE(state.connected);
        EXPECT_EQ(state.pinEntry, expected.pin);
        EXPECT_EQ(state.unpinEntry, expected.unpin);
        EXPECT_EQ(state.callEntry, expected.call);
        EXPECT_TRUE(director.OwnsNative());
    }
    EXPECT_NE(onlyCall.CPtr(), pinAndCall.CPtr());
}

TEST_F(Directors, TheCoreReachesTheOverridesAndItsOwnPinAndUnpinStandInForTheOthers) {
    PinAndCall director;
    OnlyCall plain;
    void* first = CommonPINVOKE::Invoke<rows::new_StringCallback__SWIG_1>(director.CPtr());
    void* second = CommonPINVOKE::Invoke<rows::new_StringCallback__SWIG_1>(plain.CPtr());
    EXPECT_EQ(director.pins, 1);  // the first hold pins, inside the entry
    OnCoreThread<rows::StringCallback_call>(second, "to the override");
    EXPECT_EQ(plain.received, std::vector<std::string>{"to the override"});
    EXPECT_EQ(plain.thread, core::CoreThreadId());
    for (void* object : {first, second}) {
        CommonPINVOKE::Invoke<rows::delete_StringCallback>(object);
    }
    EXPECT_EQ(core::DirectorState(plain.CPtr()).pins, 1u);    // the core's own pin
    EXPECT_EQ(core::DirectorState(plain.CPtr()).unpins, 1u);  // and unpin
    EXPECT_TRUE(core::DirectorState(plain.CPtr()).alive);
}

TEST_F(Directors, TheCoreRefusesToDeleteADirectorItStillHolds) {
    core::ScopedMisuseRecorder misuse;
    OnlyCall director;
    void* object = CommonPINVOKE::Invoke<rows::new_StringCallback__SWIG_1>(director.CPtr());
    CommonPINVOKE::Invoke<rows::delete_StringCallbackImpl>(director.CPtr());
    ASSERT_EQ(misuse.Reports().size(), 1u);
    EXPECT_EQ(misuse.Reports()[0].entry, "delete_StringCallbackImpl");
    EXPECT_TRUE(core::DirectorState(director.CPtr()).alive);
    CommonPINVOKE::Invoke<rows::delete_StringCallback>(object);
}

// A bool director whose call fails on the core's thread.
class FailingRequest : public BoolRequestCallbackImpl {
public:
    FailingRequest()
        : BoolRequestCallbackImpl(
              OverridesOf(&FailingRequest::pin, &FailingRequest::unpin, &FailingRequest::call)) {}

protected:
    bool call() override { throw std::runtime_error("override failed"); }
};

TEST_F(Directors, AFailingOverrideReachesTheHookAndTheCoreGetsZero) {
    std::vector<std::exception_ptr> reported;
    plat::ScopedUnhandledExceptionHook hook(
        [&](std::exception_ptr failure) { reported.push_back(failure); });
    core::ScopedTrueValue two(2);
    FailingRequest director;
    void* object = CommonPINVOKE::Invoke<rows::new_BoolRequestCallback__SWIG_1>(director.CPtr());
    EXPECT_EQ(OnCoreThread<rows::BoolRequestCallback_call>(object), 0);
    CommonPINVOKE::Invoke<rows::delete_BoolRequestCallback>(object);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(reported[0]), std::runtime_error);
}

// An unpin that gives the native director to the core: the core deletes it.
class GivesItBack : public StringCallbackImpl {
public:
    GivesItBack()
        : StringCallbackImpl(
              OverridesOf(&GivesItBack::pin, &GivesItBack::unpin, &GivesItBack::call)) {}
    bool unpin() override {
        ClearOwnership();
        return true;
    }

protected:
    void call(Text) override {}
};

TEST_F(Directors, AnUnpinAnsweringTrueReachesTheCoreAsOneAndTheCoreDeletesTheDirector) {
    GivesItBack director;
    const void* address = director.CPtr();
    void* object = CommonPINVOKE::Invoke<rows::new_StringCallback__SWIG_1>(director.CPtr());
    CommonPINVOKE::Invoke<rows::delete_StringCallback>(object);
    EXPECT_FALSE(core::DirectorState(address).alive);
}

TEST_F(Directors, ReverseCallsConvertEachKind) {
    Natives natives;
    auto deliveries = std::make_shared<HandlerLog>();
    // A bool the core sends as 2 is true; owned values outlive the call; a borrowed error
    // code stays the core's.
    core::ScopedTrueValue two(2);
    auto flags =
        BoolCallback::makeNative(BoolCallback::FromFunction(Recording<BoolCallback>(deliveries)));
    OnCoreThread<rows::BoolCallback_call>(flags->CPtr(), 2);
    OnCoreThread<rows::BoolCallback_call>(flags->CPtr(), 0);

    std::shared_ptr<error_code> kept;
    auto owned = ErrorCodeCallback::makeNative(
        ErrorCodeCallback::FromFunction([&](std::shared_ptr<error_code> code) { kept = code; }));
    const auto codesBefore = core::Counts("error_code");
    OnCoreThread<rows::ErrorCodeCallback_call>(owned->CPtr(), natives.ErrorCode(11));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->OwnsNative());
    EXPECT_EQ(kept->value(), 11);
    kept.reset();
    EXPECT_EQ(core::Counts("error_code").deleted, codesBefore.deleted + 1);

    // A delivery through the UI thread gets its own copy, taken on the core's thread; a
    // synchronous one the core's borrowed code.
    std::vector<std::pair<bool, std::int32_t>> constRef;
    auto record = [&](std::shared_ptr<error_code> code) {
        constRef.emplace_back(code->OwnsNative(), code->value());
    };
    auto queued =
        ErrorCodeConstRefCallback::makeNative(ErrorCodeConstRefCallback::FromFunction(record));
    using Synchronous = Callback<SynchronousConstRefTag>;
    auto direct = Synchronous::makeNative(Synchronous::FromFunction(record));
    OnCoreThread<rows::ErrorCodeConstRefCallback_call>(queued->CPtr(), natives.ErrorCode(3));
    OnCoreThread<rows::ErrorCodeConstRefCallback_call>(direct->CPtr(), natives.ErrorCode(4));
    EXPECT_EQ(constRef, (std::vector<std::pair<bool, std::int32_t>>{{true, 3}, {false, 4}}));

    const auto got = deliveries->Deliveries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].values, std::vector<std::string>{"true"});
    EXPECT_EQ(got[1].values, std::vector<std::string>{"false"});
}

// ---- the private director's state table ---------------------------------------------------
struct PrivateState {
    bool lent;
    bool owns;
    bool hasAddress;
    friend bool operator==(const PrivateState&, const PrivateState&) = default;
};
PrivateState StateOf(const StringCallback::ImplPrivate& director) {
    return {director.Lent(), director.OwnsNative(), director.CPtr() != nullptr};
}
constexpr PrivateState kOwning{false, true, true};
constexpr PrivateState kLent{true, false, true};
constexpr PrivateState kReleasedWhileLent{true, false, false};
constexpr PrivateState kReleased{false, false, false};

TEST_F(Directors, ThePrivateDirectorMovesThroughOwningLentAndReleased) {
    auto object = StringCallback::FromFunction([](Text) {});
    auto& director = *object->wrapper();
    void* native = director.CPtr();
    const auto deletedBefore = core::Counts("StringCallbackImpl").deleted;

    EXPECT_EQ(StateOf(director), kOwning);
    EXPECT_FALSE(director.unpin()) << "unpin without a pin";
    EXPECT_EQ(StateOf(director), kOwning);
    director.pin();
    director.pin();  // pins are not counted
    EXPECT_EQ(StateOf(director), kLent);
    EXPECT_FALSE(director.unpin());
    EXPECT_EQ(StateOf(director), kOwning);
    EXPECT_FALSE(director.unpin());

    director.pin();
    director.Dispose();  // lent: deletes nothing
    EXPECT_EQ(StateOf(director), kReleasedWhileLent);
    EXPECT_EQ(core::Counts("StringCallbackImpl").deleted, deletedBefore);
    EXPECT_TRUE(director.unpin()) << "the core deletes what the program released while lent";
    EXPECT_EQ(StateOf(director), kReleased);
    EXPECT_FALSE(director.unpin());
    director.pin();
    EXPECT_EQ(StateOf(director), kReleasedWhileLent);
    EXPECT_TRUE(director.unpin());
    CommonPINVOKE::Invoke<rows::delete_StringCallbackImpl>(native);  // the core's delete
}

TEST_F(Directors, APrivateDirectorPinnedThenUnpinnedIsDeletedOnceByItsRelease) {
    const auto before = core::Counts("StringCallbackImpl");
    {
        auto object = StringCallback::FromFunction([](Text) {});
        object->wrapper()->pin();
        EXPECT_FALSE(object->wrapper()->unpin());
    }
    const auto after = core::Counts("StringCallbackImpl");
    EXPECT_EQ(after.created, before.created + 1);
    EXPECT_EQ(after.deleted, before.deleted + 1);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
