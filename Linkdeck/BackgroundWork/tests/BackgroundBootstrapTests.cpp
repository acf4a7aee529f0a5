/*
 * Tests how activations share one bootstrapped process: Init counts an activation in, Teardown
 * counts it out, the first builds the container and the last takes it down. The tests also cover
 * waiting for other activations to leave, a container build that fails, and an Init that arrives
 * during the last teardown. Effects are read from the installer's run count, the stored process
 * id, the current container and the recorded log texts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "BootstrapTestSupport.h"
#include "TaskTestSupport.h"

namespace {

using BackgroundWork::Testing::BootstrapFixture;
using BackgroundWork::Tasks::Testing::FakeTaskInstance;
using BackgroundWork::Tasks::Testing::kDeadline;
using Brindlewave::DI::ClassContainer;
using Brindlewave::Threading::MainThreadDispatcher;

class BackgroundBootstrapTest : public BootstrapFixture {
protected:
    static std::shared_ptr<FakeTaskInstance> Activation() { return std::make_shared<FakeTaskInstance>(nullptr); }

    // Awaits `task` within the deadline; true when it succeeded.
    static bool Succeeds(const plat::Task<void>& task) {
        // A late task is reported here; a faulted one only gives false, so the calling assertion
        // decides what that means.
        if (!task.WaitFor(kDeadline)) {
            ADD_FAILURE() << "did not complete";
            return false;
        }
        return task.IsCompletedSuccessfully();
    }
};

TEST_F(BackgroundBootstrapTest, TwoActivationsShareOneContainerAndTheLastTearsDown) {
    ASSERT_TRUE(Succeeds(bootstrap->Init(Activation())));
    const auto container = ClassContainer::Instance();
    ASSERT_TRUE(Succeeds(bootstrap->Init(Activation())));

    // Two Inits, one build: the container, the logger and the installer run are shared, while the
    // configure step runs for each activation.
    EXPECT_EQ(installer->runs, 1);
    EXPECT_EQ(ClassContainer::Instance(), container);
    EXPECT_EQ(configureRuns, 2);
    EXPECT_EQ(Loggers().size(), 1U);
    EXPECT_EQ(Count("joined"), 1);
    EXPECT_EQ(settings->BackgroundTaskPid(), kPid);
    EXPECT_EQ(bootstrap->RefCount(), 2);

    // The count goes from 2 to 1, so the container and the stored process id must survive.
    ASSERT_TRUE(Succeeds(bootstrap->Teardown()));
    EXPECT_EQ(Count("not last instance"), 1);
    EXPECT_NE(ClassContainer::Instance(), nullptr);
    EXPECT_EQ(settings->BackgroundTaskPid(), kPid);

    // From 1 to 0: now the container is gone, the id is back to -1 and the logger is disposed.
    ASSERT_TRUE(Succeeds(bootstrap->Teardown()));
    EXPECT_EQ(Count("tearing down started"), 1);
    EXPECT_EQ(ClassContainer::Instance(), nullptr);
    EXPECT_EQ(bootstrap->RefCount(), 0);
    EXPECT_EQ(settings->BackgroundTaskPid(), -1);
    EXPECT_TRUE(Loggers().front()->Disposed());

    // One teardown too many has nothing left to dispose.
    const Brindlewave::Testing::ScopedRecordingLogger after;
    ASSERT_TRUE(Succeeds(bootstrap->Teardown()));
    EXPECT_FALSE(after->Disposed());
    EXPECT_EQ(bootstrap->RefCount(), 0);
}

// The last teardown resets the stored id only if it is still this process's own. With kPid + 1
// stored, the value must remain.
TEST_F(BackgroundBootstrapTest, LastTeardownLeavesAnotherProcessesIdAlone) {
    ASSERT_TRUE(Succeeds(bootstrap->Init(Activation())));
    settings->SetBackgroundTaskPid(kPid + 1);  // a newer host took over meanwhile
    ASSERT_TRUE(Succeeds(bootstrap->Teardown()));
    EXPECT_EQ(settings->BackgroundTaskPid(), kPid + 1);
}

TEST_F(BackgroundBootstrapTest, WaitForTeardownAfterTheLastTeardownReturnsAtOnce) {
    ASSERT_TRUE(Succeeds(bootstrap->Init(Activation())));
    ASSERT_TRUE(Succeeds(bootstrap->Teardown()));
    const Brindlewave::Testing::ScopedRecordingLogger after;  // the teardown discarded the last
    const auto wait = bootstrap->WaitForTeardown();
    // Checked without waiting: the task has to be complete when the call returns.
    EXPECT_TRUE(wait.IsCompletedSuccessfully());
    // Asserted first because back() on an empty vector is undefined behavior.
    ASSERT_FALSE(after->Texts().empty());
    EXPECT_NE(after->Texts().back().find("already toredown"), std::string::npos);
}

TEST_F(BackgroundBootstrapTest, WaitForTeardownEndsWhenEveryOtherActivationHasLeft) {
    ASSERT_TRUE(Succeeds(bootstrap->Init(Activation())));
    ASSERT_TRUE(Succeeds(bootstrap->Init(Activation())));
    ASSERT_TRUE(Succeeds(bootstrap->Init(Activation())));

    // The caller's own activation stays counted: it answers its peer, then tears down last.
    const auto wait = bootstrap->WaitForTeardown();
    // Three are counted in. This leaves two, the waiter and one other, so the wait stays open; the
    // next teardown leaves the waiter alone and ends it.
    ASSERT_TRUE(Succeeds(bootstrap->Teardown()));
    EXPECT_FALSE(wait.IsCompleted());
    ASSERT_TRUE(Succeeds(bootstrap->Teardown()));
    ASSERT_TRUE(Succeeds(wait));
    // The waiter still counts, so the container lives until the third teardown.
    EXPECT_NE(ClassContainer::Instance(), nullptr);

    ASSERT_TRUE(Succeeds(bootstrap->Teardown()));
    EXPECT_EQ(ClassContainer::Instance(), nullptr);
}

TEST_F(BackgroundBootstrapTest, ActivationsThatAllWaitForTeardownReleaseEachOther) {
    ASSERT_TRUE(Succeeds(bootstrap->Init(Activation())));
    ASSERT_TRUE(Succeeds(bootstrap->Init(Activation())));
    // Neither activation tears down, so the count stays at 2. If each wait needed the other to
    // leave first, both would hang; activations that are waiting must not hold each other up.
    const auto first = bootstrap->WaitForTeardown();
    const auto second = bootstrap->WaitForTeardown();
    EXPECT_TRUE(Succeeds(first));
    EXPECT_TRUE(Succeeds(second));
}

TEST_F(BackgroundBootstrapTest, AFailingContainerBuildFailsEveryWaitingActivation) {
    installer->fail = true;
    const auto first = bootstrap->Init(Activation());
    const auto second = bootstrap->Init(Activation());
    ASSERT_TRUE(first.WaitFor(kDeadline));
    ASSERT_TRUE(second.WaitFor(kDeadline));
    EXPECT_TRUE(first.IsFaulted());
    EXPECT_TRUE(second.IsFaulted());
    // Two Inits failed but one error was logged: the second shared the first one's build and did
    // not start its own.
    EXPECT_EQ(Count("Error during session start: "), 1);

    // Both stay counted until they tear down; then a new activation builds afresh.
    ASSERT_TRUE(Succeeds(bootstrap->Teardown()));
    ASSERT_TRUE(Succeeds(bootstrap->Teardown()));
    installer->fail = false;
    EXPECT_TRUE(Succeeds(bootstrap->Init(Activation())));
    // One failed run plus one fresh run; the failure must not be kept for later activations.
    EXPECT_EQ(installer->runs, 2);
}

TEST_F(BackgroundBootstrapTest, AnActivationDuringASlowLastTeardownWaitsAndGetsAFreshProcess) {
    ASSERT_TRUE(Succeeds(bootstrap->Init(Activation())));
    const auto firstContainer = ClassContainer::Instance();

    // Work still running on the main dispatcher holds the teardown in its first idle wait.
    plat::TaskCompletionSource<void> gate;
    // The closure is a named local because a coroutine lambda's captures live in the closure, not
    // in the coroutine; it has to outlast the wait on the gate.
    auto busy = [gate]() -> plat::Task<void> { co_await gate.GetTask(); };
    (void)MainThreadDispatcher::Dispatcher()->InvokeAsync(busy);

    const auto teardown = bootstrap->Teardown();
    // Init comes while the teardown is held up, so neither may finish until the gate opens.
    const auto joining = bootstrap->Init(Activation());
    EXPECT_FALSE(teardown.IsCompleted());
    EXPECT_FALSE(joining.IsCompleted());
    gate.SetResult();

    ASSERT_TRUE(Succeeds(teardown));
    ASSERT_TRUE(Succeeds(joining));
    // The joining activation must not reuse the container being taken down: a second install run
    // gives it a new one.
    EXPECT_EQ(installer->runs, 2);
    const auto container = ClassContainer::Instance();
    ASSERT_NE(container, nullptr);
    EXPECT_NE(container, firstContainer);
    const auto loggers = Loggers();
    // One logger for each process life: the first was disposed with the teardown, the second is
    // current.
    ASSERT_EQ(loggers.size(), 2U);
    EXPECT_TRUE(loggers[0]->Disposed());
    EXPECT_FALSE(loggers[1]->Disposed());
    EXPECT_EQ(Brindlewave::UiCommon::Logger::LoggerImpl(), loggers[1]);
    EXPECT_EQ(settings->BackgroundTaskPid(), kPid);
    // Only the joining activation is counted; the first one has left.
    EXPECT_EQ(bootstrap->RefCount(), 1);
}

}  // namespace
