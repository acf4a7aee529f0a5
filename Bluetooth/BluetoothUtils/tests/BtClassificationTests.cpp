/*
 * Checks how Bluetooth failures are sorted into non-fatal ones, fatal RPC ones and unknown ones,
 * and how a decorator around posted work uses such a test. A failure its predicate accepts becomes
 * a default result plus an event; a rejected one reaches the caller unchanged. The last test runs
 * the ready-made combination from the factory, which also logs and calls a crash handler.
 */
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Threading/BtThreadingExceptionMonitorDecorator.h"
#include "BluetoothUtils/Threading/BtThreadingFrameworkFailureMonitorFactory.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "plat/Exception.h"

namespace Brindlewave::Bluetooth {
namespace {

using namespace std::chrono_literals;

// Takes the code unsigned because literals such as 0x80004005 exceed the largest int32; the cast
// gives the negative value with the same bits.
std::exception_ptr Code(std::uint32_t hresult) {
    return std::make_exception_ptr(plat::PlatformException(static_cast<std::int32_t>(hresult)));
}

// A template, so that the exception keeps its own type: make_exception_ptr stores the static type
// of its argument, and a base-class parameter would slice off the subclass.
template <typename E>
std::exception_ptr Make(E failure) {
    return std::make_exception_ptr(std::move(failure));
}

TEST(BtExceptionExtenstionsTest, ClassifiesFailures) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool nonFatal;
        bool fatal;
    };
    // Shared by two rows with opposite results: held in an aggregate it makes the whole non-fatal,
    // but as the inner exception of a timeout it is ignored.
    const auto io = Make(plat::IOException("radio gone"));
    // Both ranges include their ends, 0x80650001 to 0x80651000 for ATT and 0x800706A4 to
    // 0x800707CF for RPC, and rows sit on each end and one step outside. Aggregates are searched
    // to any depth shown here, and a null pointer falls in neither class.
    const std::vector<Case> cases{
        {"object disposed", Make(plat::ObjectDisposedException()), true, false},
        {"argument null (a subclass)", Make(plat::ArgumentNullException()), true, false},
        {"I/O (end of stream)", Make(plat::EndOfStreamException()), true, false},
        {"invalid operation", Make(plat::InvalidOperationException()), true, false},
        {"access denied, by its code", Make(plat::UnauthorizedAccessException()), true, false},
        {"E_FAIL", Code(0x80004005), true, false},
        {"device not available", Code(0x800710DF), true, false},
        {"RPC disconnected", Code(0x80010108), true, false},
        {"first ATT code", Code(0x80650001), true, false},
        {"E_BLUETOOTH_END", Code(0x80651000), true, false},
        {"just above the ATT range", Code(0x80651001), false, false},
        {"just below the ATT range", Code(0x80650000), false, false},
        {"E_RPC_START", Code(0x800706A4), false, true},
        {"RPC server unavailable", Code(0x800706BA), false, true},
        {"E_RPC_END", Code(0x800707CF), false, true},
        {"just below the RPC range", Code(0x800706A3), false, false},
        {"just above the RPC range", Code(0x800707D0), false, false},
        {"null reference", Make(plat::NullReferenceException()), false, false},
        {"timeout", Make(plat::TimeoutException()), false, false},
        {"aggregate holding I/O",
         Make(plat::AggregateException({Make(plat::TimeoutException()), io})), true, false},
        {"nested aggregate holding an RPC failure",
         Make(plat::AggregateException({Make(plat::AggregateException({Code(0x800706BA)}))})),
         false, true},
        {"wrapping I/O as inner", Make(plat::TimeoutException("wrapped", io)), false, false},
        {"null", nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BtExceptionExtenstions::IsNonFatalBluetoothException(c.failure), c.nonFatal);
        EXPECT_EQ(BtExceptionExtenstions::IsFatalRpcException(c.failure), c.fatal);
        // Known means either class, so a failure in neither, such as a timeout, is unknown.
        EXPECT_EQ(BtExceptionExtenstions::IsKnownBluetoothException(c.failure),
                  c.nonFatal || c.fatal);
    }
}

class DecoratorTest : public ::testing::Test {
protected:
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> dispatcher =
        std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("DecoratorTest", true);
    Threading::ScopedBtDispatcher installed{dispatcher};

    // Quits while the dispatcher is still installed, since the body of a destructor runs before
    // the members are destroyed.
    ~DecoratorTest() override { (void)dispatcher->Quit().WaitFor(30s); }

    template <typename T>
    static T Await(const plat::Task<T>& task) {
        // The time limit turns a post that hangs into a failing test; Get then returns the result
        // or throws the task's own failure.
        if (!task.WaitFor(30s)) {
            throw plat::TimeoutException("the post did not complete in time");
        }
        return task.Get();
    }
};

// The work does not throw when called but returns a task that has already failed, so the decorator
// has to look at the task's outcome.
template <typename T>
Threading::BtWork<T> Failing(std::exception_ptr failure) {
    return [failure] {
        return plat::FromException<T>(failure);
    };
}

// The default is the empty value of the result type: 0, false or a null pointer. A void post
// simply completes.
TEST_F(DecoratorTest, AnAcceptedFailureGivesTheDefaultAndOneEvent) {
    Threading::BtThreadingExceptionMonitorDecorator decorator([](const std::exception_ptr& ex) {
        return BtExceptionExtenstions::IsFatalRpcException(ex);
    });
    // Used for each failing post, because two exception_ptrs compare equal only when they refer to
    // the same exception object. That lets the test show that the event passes on the original.
    const auto rpc = Code(0x800706BA);

    // No handler yet: the default all the same.
    EXPECT_EQ(Await(decorator.PostAsync<int>(Failing<int>(rpc))), 0);

    std::vector<std::exception_ptr> seen;
    (void)decorator.ExceptionOccured().Add(
        [&seen](const std::exception_ptr& ex) { seen.push_back(ex); });
    EXPECT_EQ(Await(decorator.PostAsync<int>(Failing<int>(rpc))), 0);
    EXPECT_FALSE(Await(decorator.PostOrRunAsync<bool>(Failing<bool>(rpc))));
    EXPECT_EQ(Await(decorator.PostAsync<std::shared_ptr<std::string>>(
                  Failing<std::shared_ptr<std::string>>(rpc))),
              nullptr);
    Await(decorator.PostAsync([rpc] { return plat::FromException<void>(rpc); }));
    // Four and not five: the first post failed before the handler was added, and that event is not
    // kept for later.
    ASSERT_EQ(seen.size(), 4U);
    for (const auto& ex : seen) {
        EXPECT_EQ(ex, rpc);
    }
    EXPECT_EQ(Await(decorator.PostAsync<int>([] { return plat::FromResult(9); })), 9);
}

// IOException is a known Bluetooth failure too, but this predicate accepts fatal RPC codes alone,
// so the caller sees it with its type intact.
TEST_F(DecoratorTest, ARejectedFailurePropagatesWithoutTheEvent) {
    Threading::BtThreadingExceptionMonitorDecorator decorator([](const std::exception_ptr& ex) {
        return BtExceptionExtenstions::IsFatalRpcException(ex);
    });
    int raised = 0;
    (void)decorator.ExceptionOccured().Add([&raised](const std::exception_ptr&) { ++raised; });
    EXPECT_THROW((void)Await(decorator.PostAsync<int>(Failing<int>(Make(plat::IOException())))),
                 plat::IOException);
    EXPECT_THROW(
        (void)Await(decorator.PostOrRunAsync<int>(Failing<int>(Make(plat::TimeoutException())))),
        plat::TimeoutException);
    EXPECT_EQ(raised, 0);
}

TEST_F(DecoratorTest, TheFrameworkMonitorLogsCallsTheHandlerAndSwallows) {
    Testing::ScopedRecordingLogger log;
    // Atomic, as the handler may run on the dispatcher's thread while the test reads here.
    std::atomic<int> crashes{0};
    auto threading =
        Threading::BtThreadingFrameworkFailureMonitorFactory::Create([&crashes] { ++crashes; });
    EXPECT_EQ(Await(threading->PostAsync<int>(Failing<int>(Code(0x800706BA)))), 0);
    // The non-fatal code passes through to the caller, which is why the crash count and the log
    // count below both stay at 1.
    EXPECT_THROW((void)Await(threading->PostAsync<int>(Failing<int>(Code(0x80004005)))),
                 plat::PlatformException);
    EXPECT_EQ(crashes.load(), 1);
    const auto texts = log->Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) {
                                return text.find("Got exception: ") != std::string::npos;
                            }),
              1);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth
