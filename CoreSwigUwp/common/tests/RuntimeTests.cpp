// The module runtime: registration, the pending-failure protocol, chaining and checks.

#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/common/error_code.h"

namespace Brindlewave::Swig::testing {
namespace {

using common::error_code;
using Pending = CommonPINVOKE::SWIGPendingException;
using FaultKind = core::FaultKind;

// ---- registration ------------------------------------------------------------------------

// A module whose registration entries record what they were given and when.
struct RecordingModule {
    // Note appends under this mutex and the test's threads read the log's size under it, as
    // several of them may be here at once.
    static inline std::mutex mutex;
    static inline std::vector<std::string> log;
    static void Note(std::string what) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(what));
    }
    // The callbacks are ignored, since the test is only about when and how often each registration
    // entry is called.
    static void RegisterExceptionCallbacks(CoreExceptionCallback, CoreExceptionCallback,
                                           CoreExceptionCallback, CoreExceptionCallback,
                                           CoreExceptionCallback, CoreExceptionCallback,
                                           CoreExceptionCallback, CoreExceptionCallback,
                                           CoreExceptionCallback, CoreExceptionCallback,
                                           CoreExceptionCallback) {
        // Let the other first callers pile up behind the registration.
        std::this_thread::yield();
        Note("exceptions");
    }
    static void RegisterExceptionArgumentCallbacks(CoreExceptionArgumentCallback,
                                                   CoreExceptionArgumentCallback,
                                                   CoreExceptionArgumentCallback) {
        Note("arguments");
    }
    static void RegisterStringCallback(CoreStringCallback) { Note("string"); }
    static void RegisterWStringCallback(CoreWStringCallback) { Note("wstring"); }
};

TEST(ModuleRegistration, RunsOnceInOrderBeforeAnyOfEightConcurrentFirstCallsGoesOn) {
    using Runtime = ModuleRuntime<RecordingModule>;
    constexpr int kThreads = 8;
    // The latch holds all eight threads until the last one arrives, so that their first calls
    // compete for the registration.
    std::latch start(kThreads);
    std::vector<std::size_t> seenOnReturn(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            Runtime::EnsureRegistered();
            // The size is taken only after EnsureRegistered has returned. A thread let through
            // while another was still registering would see fewer than four entries here, and the
            // lock keeps that read from racing with Note.
            std::lock_guard lock(RecordingModule::mutex);
            // The vector has its full size before the threads start and each thread writes only
            // its own element, so these writes don't conflict.
            seenOnReturn[i] = RecordingModule::log.size();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Comparing the whole log checks both order and count: if each of the eight callers had
    // registered, it would hold 32 entries. No lock is needed once the threads are joined.
    EXPECT_EQ(RecordingModule::log,
              (std::vector<std::string>{"exceptions", "arguments", "string", "wstring"}));
    for (auto seen : seenOnReturn) {
        EXPECT_EQ(seen, 4u) << "a first call went on before the registrations were done";
    }
}

TEST(ModuleRegistration, CommonRegistersItsFourCallbacksOnceBeforeItsFirstEntry) {
    // Calling this first lets the test pass on its own as well as after other tests that have
    // already used the module.
    CommonPINVOKE::EnsureRegistered();
    std::vector<core::Registration> common;
    for (auto& registration : core::Registrations()) {
        // Only names with this suffix are kept, so registrations recorded under other suffixes
        // don't upset the count of four.
        if (registration.name.ends_with("_Common")) {
            common.push_back(registration);
        }
    }
    ASSERT_EQ(common.size(), 4u);
    EXPECT_EQ(common[0].name, "SWIGRegisterExceptionCallbacks_Common");
    EXPECT_EQ(common[1].name, "SWIGRegisterExceptionArgumentCallbacks_Common");
    EXPECT_EQ(common[2].name, "SWIGRegisterStringCallback_Common");
    EXPECT_EQ(common[3].name, "SWIGRegisterWStringCallback_Common");
    for (auto name : rows::kAllNames) {
        const auto first = core::FirstCallSequence(name);
        // A sequence of 0 is taken to mean that the entry hasn't been called, which leaves nothing
        // to compare. How many entries are checked therefore depends on what ran earlier in the
        // process.
        if (first != 0) {
            EXPECT_GT(first, common[3].sequence) << name << " ran before the registrations";
        }
    }
}

// ---- the pending-failure protocol -------------------------------------------------------

struct KindInfo {
    FaultKind kind;
    std::string_view typeName;
    std::int32_t hresult;
};

// NullReference and ArgumentNull share one result code, so the code alone can't tell the kinds
// apart and the tests compare the type name too. The argument kinds stand last, as they do in the
// order that IsArgumentKind relies on.
const KindInfo kKinds[] = {
    {FaultKind::Application, "System.ApplicationException", -2146232832},
    {FaultKind::Arithmetic, "System.ArithmeticException", -2147024362},
    {FaultKind::DivideByZero, "System.DivideByZeroException", -2147352558},
    {FaultKind::IndexOutOfRange, "System.IndexOutOfRangeException", -2146233080},
    {FaultKind::InvalidCast, "System.InvalidCastException", -2147467262},
    {FaultKind::InvalidOperation, "System.InvalidOperationException", -2146233079},
    {FaultKind::IO, "System.IO.IOException", -2146232800},
    {FaultKind::NullReference, "System.NullReferenceException", -2147467261},
    {FaultKind::OutOfMemory, "System.OutOfMemoryException", -2147024882},
    {FaultKind::Overflow, "System.OverflowException", -2146233066},
    {FaultKind::System, "System.SystemException", -2146233087},
    {FaultKind::Argument, "System.ArgumentException", -2147024809},
    {FaultKind::ArgumentNull, "System.ArgumentNullException", -2147467261},
    {FaultKind::ArgumentOutOfRange, "System.ArgumentOutOfRangeException", -2146233086},
};

bool IsArgumentKind(FaultKind kind) {
    // This depends on the order of the enum: the three argument kinds must have the highest
    // values. A new kind placed after them would be taken for one that carries a parameter name.
    return kind >= FaultKind::Argument;
}
bool FoldsInner(FaultKind kind) {
    // For these two kinds an earlier failure is written into the message text instead of being
    // kept as the inner exception. Plain Argument isn't one of them and keeps its inner exception.
    return kind == FaultKind::ArgumentNull || kind == FaultKind::ArgumentOutOfRange;
}

class PendingProtocol : public BridgeTest {};

// A checking call (the copy constructor of error_code) over which the core raised `faults`.
std::exception_ptr RaiseDuringCheckedCall(std::vector<core::Fault> faults) {
    // The source is built before the faults are set up, so only the copy below runs into them.
    error_code source;
    core::InjectFaults("new_error_code__SWIG_2", std::move(faults));
    // The faults don't throw by themselves. They leave a failure pending, and the check after the
    // copy constructor's core call throws it, which Thrown catches and returns.
    return Thrown([&] { error_code copy(&source); });
}

TEST_F(PendingProtocol, EachKindArrivesWithItsTypeResultCodeMessageAndParameter) {
    for (const auto& info : kKinds) {
        SCOPED_TRACE(std::string(info.typeName));
        auto thrown = RaiseDuringCheckedCall({{info.kind, "from the core", "arg"}});
        // A null pointer means that nothing was thrown, and the test must stop before As looks
        // inside it.
        ASSERT_TRUE(thrown);
        const auto& error = As<plat::Exception>(thrown);
        EXPECT_EQ(error.TypeName(), info.typeName);
        EXPECT_EQ(error.HResult(), info.hresult);
        EXPECT_EQ(error.Message(), "from the core");
        EXPECT_FALSE(error.InnerException());
        if (IsArgumentKind(info.kind)) {
            EXPECT_EQ(As<plat::ArgumentException>(thrown).ParamName(), "arg");
        }
        // Throwing must also take the failure out of the pending state, or the next kind in the
        // loop would be chained to this one.
        EXPECT_FALSE(Pending::Pending());
    }
}

TEST_F(PendingProtocol, ASecondRaiseChainsTheFirstForEveryPairOfKinds) {
    for (const auto& first : kKinds) {
        // All ordered pairs are tried, a kind with itself included: 14 kinds give 196 pairs.
        for (const auto& second : kKinds) {
            SCOPED_TRACE(std::string(first.typeName) + " then " + std::string(second.typeName));
            // Both faults are raised within one core call, so the second finds the first still
            // pending and has to absorb it before the check throws.
            auto thrown = RaiseDuringCheckedCall(
                {{first.kind, "first", "p1"}, {second.kind, "second", "p2"}});
            ASSERT_TRUE(thrown);
            const auto& error = As<plat::Exception>(thrown);
            EXPECT_EQ(error.TypeName(), second.typeName);
            // With IO then ArgumentNull, the message becomes "second Inner Exception: first" and
            // there is no inner exception. With ArgumentNull then IO, the message stays "second"
            // and the first failure is the inner exception.
            if (FoldsInner(second.kind)) {
                EXPECT_EQ(error.Message(), "second Inner Exception: first");
                EXPECT_FALSE(error.InnerException());
            } else {
                EXPECT_EQ(error.Message(), "second");
                ASSERT_TRUE(error.InnerException());
                EXPECT_EQ(TypeOf(error.InnerException()), first.typeName);
                EXPECT_EQ(Errors::ExceptionUtils::Message(error.InnerException()), "first");
            }
            if (IsArgumentKind(second.kind)) {
                EXPECT_EQ(As<plat::ArgumentException>(thrown).ParamName(), "p2");
            }
            EXPECT_FALSE(Pending::Pending());
            // Two raises end in one thrown exception, so the count must be back at zero and not
            // left at one for the absorbed failure.
            EXPECT_EQ(Pending::PendingCount(), 0);
        }
    }
}

TEST_F(PendingProtocol, ADirectSecondSetThrowsFatalAndKeepsTheFirst) {
    const auto countBefore = Pending::PendingCount();
    Pending::Set(std::make_exception_ptr(plat::IOException("first")));
    auto second = std::make_exception_ptr(plat::TimeoutException("second"));
    // Unlike a raise from the core, which chains, a direct Set over a pending failure throws at
    // once. The message describes the failure that was missed, and the inner exception is the one
    // that couldn't be stored.
    auto fatal = Thrown([&] { Pending::Set(second); });
    const auto& error = As<plat::ApplicationException>(fatal);
    EXPECT_EQ(error.Message(),
              "FATAL: An earlier pending exception from unmanaged code was missed and thus not "
              "thrown (System.IO.IOException - first HResult=-2146232800)");
    EXPECT_EQ(error.InnerException(), second);
    // The refused Set must not be counted: only the first failure is pending.
    EXPECT_EQ(Pending::PendingCount(), countBefore + 1);
    // Retrieve takes the first failure out and lowers the count, which also leaves this thread
    // with nothing pending for the tests after it.
    auto kept = Pending::Retrieve();
    EXPECT_EQ(Errors::ExceptionUtils::Message(kept), "first");
    EXPECT_EQ(Pending::PendingCount(), countBefore);
}

TEST_F(PendingProtocol, AFailureOfAnUncheckedCallStaysForTheNextCheckingCall) {
    error_code code;
    core::InjectFaults("error_code_value", {{FaultKind::InvalidOperation, "late", ""}});
    EXPECT_EQ(code.value(), 0);  // no check here
    EXPECT_TRUE(Pending::Pending());
    error_code fresh;  // no check either: succeeds while a failure is pending
    EXPECT_EQ(fresh.value(), 0);
    // The copy itself succeeds in the core. What it throws is the failure left by the earlier
    // value() call, so an exception can surface at a call that didn't cause it.
    auto thrown = Thrown([&] { error_code copy(&code); });
    EXPECT_EQ(TypeOf(thrown), "System.InvalidOperationException");
    EXPECT_FALSE(Pending::Pending());
}

TEST_F(PendingProtocol, AFailureIsPendingOnlyOnTheThreadThatRaisedIt) {
    error_code code;
    // The two promises fix the order: the other thread raises, this thread checks, and only then
    // does the other thread check. Without them the failure might be gone before this thread
    // looks.
    std::promise<void> raised;
    std::promise<void> checkedElsewhere;
    std::exception_ptr thrownThere;
    std::thread other([&] {
        core::InjectFaults("error_code_value", {{FaultKind::IO, "there", ""}});
        (void)code.value();
        raised.set_value();
        checkedElsewhere.get_future().wait();
        thrownThere = Thrown([&] { error_code copy(&code); });
    });
    raised.get_future().wait();
    // The count covers all threads and so includes the other thread's failure, whereas Pending
    // answers for the calling thread alone.
    EXPECT_GE(Pending::PendingCount(), 1);
    EXPECT_FALSE(Pending::Pending());
    // A checking call here must neither throw nor use up the other thread's failure, which is
    // expected there after the join.
    EXPECT_NO_THROW(error_code copy(&code));
    checkedElsewhere.set_value();
    other.join();
    EXPECT_EQ(Errors::ExceptionUtils::Message(thrownThere), "there");
}

TEST_F(PendingProtocol, AThreadEndingWithAFailurePendingLowersTheCount) {
    const auto before = Pending::PendingCount();
    // The thread ends without any checking call, so only its own exit can take the failure off the
    // shared count. The join makes sure that this has happened before the count is read.
    std::thread([] {
        error_code code;
        core::InjectFaults("error_code_value", {{FaultKind::IO, "left behind", ""}});
        (void)code.value();
        EXPECT_TRUE(Pending::Pending());
    }).join();
    EXPECT_EQ(Pending::PendingCount(), before);
}

TEST_F(PendingProtocol, ANullArgumentIsTheCoresArgumentNullFailure) {
    // No fault is injected: the null address reaches the core, which raises the failure itself and
    // supplies the parameter name "ec".
    auto thrown = Thrown([] { error_code copy(static_cast<const error_code*>(nullptr)); });
    EXPECT_EQ(TypeOf(thrown), "System.ArgumentNullException");
    EXPECT_EQ(As<plat::ArgumentNullException>(thrown).ParamName(), "ec");
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
