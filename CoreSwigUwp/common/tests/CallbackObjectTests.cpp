// Callback function objects: the two forms, road 1 and road 2, forward calls, pending
// failures, and the calls that find nothing to call.

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>

#include "CallbackTestSupport.h"
#include "Common/Testing/RecordingLogger.h"

namespace Brindlewave::Swig::testing {
namespace {

class CallbackObjects : public BridgeTest {};

TEST_F(CallbackObjects, HandlerBackedAndNativeBackedForms) {
    auto log = std::make_shared<HandlerLog>();
    auto handler = StringCallback::FromFunction(Recording<StringCallback>(log));
    // A handler-backed object has no native function object of its own; one exists only on what
    // makeNative returns.
    EXPECT_EQ(StringCallback::getCPtr(handler.get()), nullptr);
    EXPECT_NE(handler->wrapper(), nullptr);
    EXPECT_NE(handler->del(), nullptr);

    auto first = StringCallback::makeNative(handler);
    auto second = StringCallback::makeNative(handler);
    // Each call makes a separate owning object with its own address, even for the same handler.
    EXPECT_NE(first, second);
    EXPECT_NE(first->CPtr(), nullptr);
    EXPECT_NE(first->CPtr(), second->CPtr());
    EXPECT_TRUE(first->OwnsNative());
    EXPECT_EQ(first->wrapper(), nullptr);
    EXPECT_EQ(first->del(), nullptr);
    EXPECT_EQ(StringCallback::makeNative(first), first) << "a native-backed object is itself";

    // Both native objects call the one private director.
    OnCoreThread<rows::StringCallback_call>(first->CPtr(), "one");
    OnCoreThread<rows::StringCallback_call>(second->CPtr(), "two");
    const auto got = log->Deliveries();
    // Nothing was drained, so both deliveries must be logged by the time the core calls return.
    // The assertion also ends the test before a short list is indexed.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].values[0], "one");
    EXPECT_EQ(got[1].values[0], "two");

    // Having no handler does not mean having no director: `wrapper` is still set, while `del` and
    // the native address are empty.
    auto bare = StringCallback::WithoutHandler();
    EXPECT_EQ(bare->del(), nullptr);
    EXPECT_NE(bare->wrapper(), nullptr);
    EXPECT_EQ(bare->CPtr(), nullptr);
}

TEST_F(CallbackObjects, MissingFunctionsAndTargetsAreArgumentErrors) {
    EXPECT_THROW((void)StringCallback::FromFunction({}), plat::ArgumentNullException);
    EXPECT_THROW((void)StringCallback::makeNative(nullptr), plat::ArgumentNullException);
}

TEST_F(CallbackObjects, ACopyChecksAfterTheCoreAndReleasesWhatItGotWhenThatThrows) {
    Natives natives;
    auto recorder = natives.Recorder<StringCallback>();
    auto original = StringCallback::Wrap(recorder.functionObject, false);
    auto copy = StringCallback::Copy(original.get());
    // The copy has its own address, yet calling it reaches the same recorder, as the count of one
    // shows.
    EXPECT_NE(copy->CPtr(), original->CPtr());
    copy->call(Text("through the copy"));
    EXPECT_EQ(recorder.log->Count(), 1u);

    // A handler-backed object has no native function object: the core's argument-null.
    auto handler = StringCallback::FromFunction([](Text) {});
    // The handler's address is null, as in the first test, so the core records a failure and Copy
    // throws it after the call.
    const auto failure = Thrown([&] { (void)StringCallback::Copy(handler.get()); });
    EXPECT_EQ(TypeOf(failure), "System.ArgumentNullException");
}

TEST_F(CallbackObjects, AsDelegateKeepsTheNativeFunctionObjectAndDeletesItOnce) {
    auto recorder = core::MakeRecorder("IntCallback");
    // The recorder's object already exists here and is still undeleted, so any rise in the deleted
    // count comes from the steps below.
    const auto before = core::Counts("IntCallback");
    IntCallback::Function first;
    {
        auto object = IntCallback::Wrap(recorder.functionObject, true);
        // The delegate shares the native object instead of copying it. When the block ends,
        // `object` and `second` are gone and `first` alone keeps it alive.
        first = object->AsDelegate();
        auto second = object->AsDelegate();
        second(1);
    }
    first(2);
    EXPECT_EQ(core::Counts("IntCallback").deleted, before.deleted);
    // Releasing the last delegate triggers the one delete; the two calls, 1 and then 2, must both
    // have arrived before it.
    first = nullptr;
    EXPECT_EQ(core::Counts("IntCallback").deleted, before.deleted + 1);
    const auto calls = recorder.log->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].values[0], "1");
    EXPECT_EQ(calls[1].values[0], "2");
}

TEST_F(CallbackObjects, ACarriedCallbackIsHeldByTheHandlerAndCalledLaterFromAWorker) {
    Natives natives;
    auto target = natives.Recorder<IntCallback>();
    std::promise<IntCallback::Function> delivered;
    auto handler = IntCallbackEvent::FromFunction(
        [&](IntCallback::Function callback) { delivered.set_value(std::move(callback)); });
    auto native = IntCallbackEvent::makeNative(handler);
    OnCoreThread<rows::IntCallbackEvent_call>(native->CPtr(), target.functionObject);

    // Waits until the handler has handed the callback over, whichever thread ran it.
    auto callback = delivered.get_future().get();
    std::thread::id worker;
    // The join makes `worker` and the recorded call visible to this thread before they are
    // compared. The call must have run on the worker itself, with no hop to another thread.
    std::thread([&] {
        worker = std::this_thread::get_id();
        callback(42);
    }).join();
    callback = nullptr;
    const auto calls = target.log->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].values, std::vector<std::string>{"42"});
    EXPECT_EQ(calls[0].thread, worker);
}

TEST_F(CallbackObjects, ANullCallbackFromTheCoreArrivesAsAnEmptyFunction) {
    // An optional tells three outcomes apart: no value if the handler never ran, false if it got a
    // callable function, true if it got an empty one.
    std::optional<bool> empty;
    auto native = IntWithIntCallback::makeNative(IntWithIntCallback::FromFunction(
        [&](std::int32_t, IntCallback::Function callback) { empty = !callback; }));
    OnCoreThread<rows::IntWithIntCallback_call>(native->CPtr(), 1, nullptr);
    EXPECT_EQ(empty, true);
}

TEST_F(CallbackObjects, AProgramFunctionArgumentTakesRoadOneAndNoneGoesAsNull) {
    Natives natives;
    auto recorder = natives.Recorder<IntCallbackFunction>();
    auto object = IntCallbackFunction::Wrap(recorder.functionObject, false);
    const auto directors = core::Counts("ErrorCodeCallbackImpl");

    // An empty function creates no director and reaches the core as null, which the recorder logs
    // as "<null>".
    object->call(7, {});
    EXPECT_EQ(core::Counts("ErrorCodeCallbackImpl").created, directors.created);

    auto log = std::make_shared<HandlerLog>();
    // A real function costs one new director, so the created count rises by exactly one from the
    // start of the test.
    object->call(8, Recording<ErrorCodeCallback>(log));
    EXPECT_EQ(core::Counts("ErrorCodeCallbackImpl").created, directors.created + 1);

    auto calls = recorder.log->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].values, (std::vector<std::string>{"7", "<null>"}));
    EXPECT_EQ(calls[1].values, (std::vector<std::string>{"8", "callback"}));
    // The core kept its own copy: it still reaches the program's function.
    Natives codes;
    // Index 1 on both sides: the second recorded call, and its second argument, where the recorder
    // keeps the callback it was given.
    OnCoreThread<rows::ErrorCodeCallback_call>(calls[1].callbacks[1].get(), codes.ErrorCode(12));
    ASSERT_EQ(log->Count(), 1u);
    EXPECT_EQ(log->Deliveries()[0].values[0], "error_code(12)");
    // `calls` is a copy of the records and holds the callback too, so it must be emptied along
    // with the log before the live count can fall back.
    calls.clear();
    recorder.log->Clear();  // the core lets go: the group goes
    EXPECT_EQ(core::Counts("ErrorCodeCallbackImpl").live, directors.live);
}

TEST_F(CallbackObjects, OnlyTheConstReferenceCallThrowsThePendingFailure) {
    Natives natives;
    auto constRef = natives.Recorder<ErrorCodeConstRefCallback>();
    const auto failure = Thrown(
        [&] { ErrorCodeConstRefCallback::Wrap(constRef.functionObject, false)->call(nullptr); });
    // The core's failure for the null reference is thrown by the call itself, and it names the
    // argument.
    EXPECT_EQ(TypeOf(failure), "System.ArgumentNullException");
    EXPECT_EQ(As<plat::ArgumentNullException>(failure).ParamName(), "arg0");

    auto owned = natives.Recorder<ErrorCodeCallback>();
    // The injected failure is raised inside the core's call. This signature returns normally and
    // leaves it pending, so the test must retrieve it before it surfaces in an unrelated check.
    core::InjectFaults("ErrorCodeCallback_call", {{core::FaultKind::InvalidOperation, "late", ""}});
    ErrorCodeCallback::Wrap(owned.functionObject, false)->call(ErrorCodeOf(1));
    EXPECT_TRUE(CommonPINVOKE::SWIGPendingException::Pending()) << "left for the next check";
    (void)CommonPINVOKE::SWIGPendingException::Retrieve();
}

TEST_F(CallbackObjects, BoolResultsCrossAsOneOrZeroAndAnyNonZeroIsTrue) {
    Natives natives;
    // Forward direction: the core's answers 2, 1 and 0 must read as true, true and false.
    for (const std::int32_t answer : {2, 1, 0}) {
        auto recorder = natives.Recorder<TwoUIntReturnBoolCallback>(answer);
        EXPECT_EQ(TwoUIntReturnBoolCallback::Wrap(recorder.functionObject, false)->call(1, 2),
                  answer != 0);
    }
    // Reverse direction: the handler's bool must reach the core as exactly 1 or 0.
    for (const bool answer : {true, false}) {
        auto handler = TwoUIntOneIntReturnBoolCallback::makeNative(
            TwoUIntOneIntReturnBoolCallback::FromFunction(
                [answer](std::uint32_t, std::uint32_t, std::int32_t) { return answer; }));
        std::thread::id ranOn;
        auto request = BoolRequestCallback::makeNative(BoolRequestCallback::FromFunction([&] {
            ranOn = std::this_thread::get_id();
            return answer;
        }));
        EXPECT_EQ(
            OnCoreThread<rows::TwoUIntOneIntReturnBoolCallback_call>(handler->CPtr(), 1u, 2u, 3),
            answer ? 1 : 0);
        EXPECT_EQ(OnCoreThread<rows::BoolRequestCallback_call>(request->CPtr()), answer ? 1 : 0);
        // The core needs the answer before its call can return, so the handler runs on the core's
        // own thread instead of being queued.
        EXPECT_EQ(ranOn, core::CoreThreadId());
    }
}

TEST_F(CallbackObjects, ACallWithNothingToCallIsDroppedWithAWarning) {
    auto logger = std::make_shared<Brindlewave::Testing::RecordingLogger>();
    // The logger is shared state, so the old one is kept and put back before the assertions, one
    // of which can end the test early.
    auto previous = UiCommon::Logger::SetLoggerImpl(logger);
    // Without a handler the core's call goes to the object's own call, which has no native
    // function object; a released object has none either.
    auto bare = BoolRequestCallback::WithoutHandler();
    auto native = BoolRequestCallback::makeNative(bare);
    // A dropped call still has to answer the core, and it answers 0, which reads as false.
    EXPECT_EQ(OnCoreThread<rows::BoolRequestCallback_call>(native->CPtr()), 0);
    auto released = StringCallback::Wrap(core::MakeRecorder("StringCallback").functionObject, true);
    released->Dispose();
    // Calling a released object must not throw; the warning is its only trace.
    released->call(Text("nowhere"));
    UiCommon::Logger::SetLoggerImpl(previous);

    const auto lines = logger->Lines();
    // One line from the object without a handler and one from the released object.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, UiCommon::level_enum::warn);
        EXPECT_NE(line.line.find("has no handler and no native function object"), std::string::npos)
            << line.line;
    }
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
