/*
 * Follows the phone task from its trigger to the end of the activation: handing calls to
 * hands-free calling, and answering requests for a caller's identity. A test starts the task on a
 * fake instance, then plays the other side by raising caller details, moving a manual clock or
 * cancelling. What happened is read from the consumer double's calls, the origins recorded on the
 * phone lines, the counts of deferrals taken and completed, and the log. A request for identity
 * needs a call to exist, so tests that expect a lookup ring first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "BackgroundWork/Tasks/PhoneTask.h"
#include "TaskTestSupport.h"
#include "TempFolder.h"
#include "plat/Clock.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/phoneline/PhoneTrigger.h"
#include "plat/storage/StorageEnvironment.h"
#include "plat/storage/StorageItems.h"

namespace BackgroundWork::Tasks::Testing {
namespace {

using namespace std::chrono_literals;
using plat::ValueSet;
using namespace plat::phoneline;
using Reason = PhoneIncomingCallDismissedReason;

// Members are built in the order they are declared: the storage environment needs the folder's
// path, and the task needs the clock. They are destroyed in reverse, so the folder outlives the
// storage that points into it.
class PhoneTaskTest : public TaskFixture {
protected:
    PhoneTaskTest() {
        const auto local = folder.Path() / "data" / "LocalState" / "photos";
        std::filesystem::create_directories(local);
        std::ofstream(local / "ann.jpg") << "picture";
    }

    // Runs the task for `details` on the test thread.
    std::shared_ptr<FakeTaskInstance> Start(std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details) {
        auto instance = std::make_shared<FakeTaskInstance>(std::move(details));
        // The consumer has to know the instance before Run, because a call may be handed over
        // while Run is still going and is then checked against the open activation.
        consumer->Track(instance);
        task->Run(instance);
        return instance;
    }

    // The id "origin-1" ties the parts together: a reply has to carry it to reach this request,
    // and the resulting origin is stored under it.
    std::shared_ptr<FakeTaskInstance> RequestOrigin() {
        return Start(std::make_shared<PhoneCallOriginDataRequestTriggerDetails>("origin-1", "+15550100"));
    }

    // Builds caller details with string values. Leaving a pair out gives a missing key, which the
    // task treats differently from a key with an empty value.
    static ValueSet Reply(std::vector<std::pair<std::string, std::string>> entries) {
        ValueSet info;
        for (auto& [key, value] : entries) {
            info.Insert(key, value);
        }
        return info;
    }

    // Blocks until the count is known, so tests can compare it as a plain number.
    [[nodiscard]] std::size_t Pending() { return task->PendingRequestCount().Get(); }

    plat::appmodel::testing::TempFolder folder;
    plat::storage::ScopedStorageEnvironment storage{folder.Path() / "data"};
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    std::shared_ptr<PhoneTask> task = std::make_shared<PhoneTask>(clock);
};

TEST_F(PhoneTaskTest, EachTriggerReachesHandsfreeCallingOnTheBluetoothThreadBeforeTheActivationEnds) {
    // An empty `calls` means that nothing may reach hands-free calling; `logged` is the text that
    // shows which branch the task took.
    struct Case {
        const char* name;
        std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details;
        std::vector<std::string> calls;
        std::string logged;
    };
    // The dismissed cases differ in the reason alone, so the reason must decide the outcome: a
    // text reply is handed on, while a rejected call, a lost connection and an unknown reason are
    // just logged.
    const auto dismissed = [](Reason reason) {
        return std::make_shared<PhoneIncomingCallDismissedTriggerDetails>(reason, "Ann", "+15550100", "On my way");
    };
    const std::vector<Case> cases{
        {"incoming call", std::make_shared<PhoneIncomingCallNotificationTriggerDetails>("call-7", plat::Guid()),
         {"incoming call-7"}, "CallId=call-7, LineId=" + plat::Guid().ToString()},
        {"dismissed with a text reply", dismissed(Reason::TextReply), {"dismissed +15550100,Ann"},
         "Reason=TextReply"},
        {"rejected", dismissed(Reason::CallRejected), {}, "Reason=CallRejected"},
        {"connection lost", dismissed(Reason::ConnectionLost), {}, "Reason=ConnectionLost"},
        {"unknown reason", dismissed(Reason::Unknown), {}, "Reason=Unknown"},
        {"another trigger", std::make_shared<plat::appmodel::ApplicationTriggerDetails>(ValueSet{}), {},
         "Task trigger unknown"},
        {"no details", nullptr, {}, "Task trigger unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh consumer starts with no calls, so calls from one case cannot count in the next.
        // It needs the fixture's Bluetooth thread for the thread check, and the old registration
        // has to go before the new double is registered for the next task.
        consumer = std::make_shared<ConsumerDouble>();
        consumer->bluetooth = bluetooth;
        Brindlewave::DI::ClassContainer::Unregister();
        Brindlewave::DI::ClassContainer::Register({std::make_shared<DoublesInstaller>(consumer, launcher)});
        task = std::make_shared<PhoneTask>(clock);

        const auto instance = Start(c.details);
        ASSERT_TRUE(instance->WaitCompleted());
        // One deferral taken and one completed: a missing completion would keep the activation
        // open, and a second one would show as 2.
        EXPECT_EQ(instance->Taken(), 1);
        EXPECT_EQ(instance->Completed(), 1);
        // The texts are gathered first so that one comparison catches missing, extra and reordered
        // calls alike.
        std::vector<std::string> calls;
        for (const auto& call : consumer->Calls()) {
            calls.push_back(call.text);
            EXPECT_TRUE(call.onBluetoothThread) << call.text;
            EXPECT_TRUE(call.activationOpen) << call.text << ": the activation ended before the call was handed on";
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(Logged(c.logged));
        // The task runs inside the test process, so the id it logs must be our own.
        EXPECT_TRUE(Logged("PID=" + std::to_string(::getpid()) + ", "));
        EXPECT_TRUE(KeptPrivate("+15550100"));
        EXPECT_TRUE(KeptPrivate("On my way"));
    }
}

TEST_F(PhoneTaskTest, AFailingHandOverIsLoggedAndTheActivationStillEnds) {
    Brindlewave::DI::ClassContainer::Unregister();  // no hands-free calling to resolve
    const auto instance = Start(std::make_shared<PhoneIncomingCallNotificationTriggerDetails>("call-7", plat::Guid()));
    ASSERT_TRUE(instance->WaitCompleted());
    // The text after the colon is the error itself and is left open here.
    EXPECT_TRUE(Logged("The incoming call did not reach hands-free calling: "));
}

TEST_F(PhoneTaskTest, ACallerIdentityRequestWithoutACallSetsNothingAndEnds) {
    // No call was rung beforehand, which is the condition under test.
    const auto instance = RequestOrigin();
    ASSERT_TRUE(instance->WaitCompleted());
    EXPECT_TRUE(Logged("No indication of active or incoming call, so ignoring"));
    // A removal line would mean that the request had been put in the list first. Together with the
    // zero count and the absent handler below, this shows the task gave up before setting anything
    // up.
    EXPECT_FALSE(Logged("Removing id"));
    EXPECT_TRUE(consumer->Calls().empty());
    EXPECT_EQ(Pending(), 0U);
    EXPECT_FALSE(consumer->CallerInfoReceived().HasHandlers());
    EXPECT_TRUE(lines->CallOrigins().empty());
}

TEST_F(PhoneTaskTest, CallerDetailsInTimeBecomeTheCallsOrigin) {
    (void)Ring();
    const auto instance = RequestOrigin();
    // The lookup is made on the Bluetooth thread, so the test has to wait for it before reading
    // the first call.
    ASSERT_TRUE(consumer->WaitFirstCall());
    EXPECT_EQ(consumer->Calls().at(0).text, "lookup origin-1,+15550100");
    EXPECT_TRUE(consumer->Calls().at(0).onBluetoothThread);
    EXPECT_EQ(Pending(), 1U);
    // The id selects the waiting request. Name and type combine into "Ann (mobile)", and the path
    // leads to the file the fixture wrote.
    consumer->CallerInfoReceived().Raise(Reply(
        {{"id", "origin-1"}, {"name", "Ann"}, {"type", "mobile"}, {"pathPhoto", "ms-appdata:///local/photos/ann.jpg"}}));
    ASSERT_TRUE(instance->WaitCompleted());

    const auto origins = lines->CallOrigins();
    ASSERT_EQ(origins.size(), 1U);
    EXPECT_EQ(origins[0].RequestId, "origin-1");
    EXPECT_EQ(origins[0].Origin.DisplayName, "Ann (mobile)");
    ASSERT_NE(origins[0].Origin.DisplayPicture, nullptr);
    EXPECT_EQ(origins[0].Origin.DisplayPicture->Name(), "ann.jpg");
    EXPECT_EQ(Pending(), 0U);
    // The subscription must end with the request, or later replies would still be delivered to a
    // finished task.
    EXPECT_FALSE(consumer->CallerInfoReceived().HasHandlers());
    for (const auto* line : {"call id = origin-1", "Got caller info for call origin-1", "Call origin set",
                             "Removing id origin-1 from call list", "Call id origin-1 was removed"}) {
        EXPECT_TRUE(Logged(line)) << line;
    }
    EXPECT_TRUE(KeptPrivate("Ann"));
    EXPECT_TRUE(KeptPrivate("+15550100"));
    EXPECT_EQ(instance->Completed(), 1);
}

TEST_F(PhoneTaskTest, BadCallerDetailsSetNoOrigin) {
    struct Case {
        const char* name;
        ValueSet reply;
        std::string logged;
    };
    // The cases fail at two different points. Without "pathPhoto" the reply is refused for its
    // missing key; the other two have the full set of keys but a picture address that is rejected.
    // The path local/../../etc/passwd climbs out of the local folder, and file: is a different
    // scheme altogether.
    const std::vector<Case> cases{
        {"no picture", Reply({{"id", "origin-1"}, {"name", "Ann"}, {"type", "mobile"}}),
         "missing keys. Canceling task for call id origin-1"},
        {"a picture outside the local folder",
         Reply({{"id", "origin-1"}, {"name", "Ann"}, {"type", "mobile"},
                {"pathPhoto", "ms-appdata:///local/../../etc/passwd"}}),
         "Unable to set call origin, error: System.ArgumentException"},
        {"a file URI", Reply({{"id", "origin-1"}, {"name", "Ann"}, {"type", "mobile"}, {"pathPhoto", "file:///etc/passwd"}}),
         "Unable to set call origin, error: System.ArgumentException"},
    };
    (void)Ring();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call rung above serves the whole loop, while a new task per case starts with an
        // empty request list.
        task = std::make_shared<PhoneTask>(clock);
        const auto instance = RequestOrigin();
        consumer->CallerInfoReceived().Raise(c.reply);
        ASSERT_TRUE(instance->WaitCompleted());
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_TRUE(Logged("Call id origin-1 was removed"));
        // A bad picture spoils the whole answer: the name is not set as an origin without it.
        EXPECT_TRUE(lines->CallOrigins().empty());
        EXPECT_EQ(Pending(), 0U);
    }
    // This one comes from the reply with the missing key, where the wait for the details is
    // cancelled rather than given a result.
    EXPECT_TRUE(Logged("Unable to set call origin, error: System.Threading.Tasks.TaskCanceledException"));
}

TEST_F(PhoneTaskTest, WithoutAnAnswerTheRequestEndsAfterTenSecondsAndALateAnswerChangesNothing) {
    (void)Ring();
    const auto instance = RequestOrigin();
    // Stops one millisecond short of the limit: at 9999 ms the request is still pending, and the
    // next step reaches 10000 ms and ends it.
    clock->Advance(9999ms);
    EXPECT_EQ(instance->Completed(), 0);
    EXPECT_EQ(Pending(), 1U);
    clock->Advance(1ms);
    ASSERT_TRUE(instance->WaitCompleted());
    EXPECT_TRUE(Logged("Obtaining caller info task was not completed"));
    EXPECT_TRUE(Logged("Details not obtained after 10000 ms"));
    EXPECT_EQ(Pending(), 0U);
    EXPECT_FALSE(consumer->CallerInfoReceived().HasHandlers());

    // Called directly because the task has already dropped its event handler, so raising the event
    // would reach nobody. Get waits until the answer has been dealt with, so the log can be read
    // straight after.
    task->HandsfreeSvc_CallerInfoReceived(
            Reply({{"id", "origin-1"}, {"name", "Ann"}, {"type", "mobile"}, {"pathPhoto", ""}}))
        .Get();
    EXPECT_TRUE(Logged("id origin-1 does not exist in call list"));
    // Without an id there is no request to look for, so the reply is reported as such and not as
    // an unknown id.
    task->HandsfreeSvc_CallerInfoReceived(Reply({{"name", "Ann"}})).Get();
    EXPECT_TRUE(Logged("missing id"));
    EXPECT_TRUE(lines->CallOrigins().empty());
}

TEST_F(PhoneTaskTest, ASecondAnswerIsTooLate) {
    (void)Ring();
    // The request runs on a loop the test drains, so both answers arrive before it resumes.
    const auto loop = plat::ManualLoop::Create();
    // Captured by reference in the posted callback, so it is null until the loop has run once.
    std::shared_ptr<FakeTaskInstance> instance;
    (void)loop->TryPost([&] { instance = RequestOrigin(); });
    // Takes the request as far as its wait for the details. Its continuation belongs to this loop,
    // so it stays parked until the loop is run again.
    loop->RunUntilIdle();
    // Empty "type" and "pathPhoto" count as present: the answer is accepted, with no bracketed
    // type and no picture.
    task->HandsfreeSvc_CallerInfoReceived(Reply({{"id", "origin-1"}, {"name", "Ann"}, {"type", ""}, {"pathPhoto", ""}}))
        .Get();
    task->HandsfreeSvc_CallerInfoReceived(Reply({{"id", "origin-1"}, {"name", "Bob"}, {"type", ""}, {"pathPhoto", ""}}))
        .Get();
    EXPECT_TRUE(Logged("Too late"));
    // Now the request resumes with the first answer. Bob came second and was turned away, so one
    // origin with the name Ann is expected.
    loop->RunUntilIdle();
    ASSERT_TRUE(instance->WaitCompleted());
    const auto origins = lines->CallOrigins();
    ASSERT_EQ(origins.size(), 1U);
    EXPECT_EQ(origins[0].Origin.DisplayName, "Ann");  // no type: the name alone
    EXPECT_EQ(origins[0].Origin.DisplayPicture, nullptr);
}

TEST_F(PhoneTaskTest, CancellationCompletesTheDeferralOnce) {
    // Before Run there is no deferral to complete.
    auto early = std::make_shared<FakeTaskInstance>(nullptr);
    // Cancelling at this point must neither take a deferral nor fail on the absent one.
    task->OnCanceled(*early, plat::appmodel::BackgroundTaskCancellationReason::Abort);
    EXPECT_EQ(early->Taken(), 0);

    (void)Ring();
    const auto instance = RequestOrigin();
    // The count is read without a wait, so the cancellation handler has to complete the deferral
    // before Raise returns.
    instance->Canceled().Raise(*instance, plat::appmodel::BackgroundTaskCancellationReason::Terminating);
    EXPECT_EQ(instance->Completed(), 1);
    EXPECT_TRUE(Logged("PhoneTask.OnCancel, task Terminating"));
    // Running out the timeout brings the request to its ordinary end after the cancellation. That
    // path would complete the deferral too, so the count staying at 1 shows the second completion
    // is held back.
    clock->Advance(PhoneTask::kCallerInfoTimeout);
    EXPECT_TRUE(Logged("Call id origin-1 was removed"));
    EXPECT_EQ(instance->Taken(), 1);
    EXPECT_EQ(instance->Completed(), 1);
}

// The whole road on the simulated phone line: a call rings on the app's line, the platform
// starts the in-process task registered for incoming calls, and the phone task (run as the
// app's task activator would) hands the call to hands-free calling.
TEST_F(PhoneTaskTest, ASimulatedIncomingCallReachesHandsfreeCallingThroughTheRegisteredTask) {
    const auto tasks = plat::appmodel::BackgroundTaskPlatform::CreateInMemory();
    plat::appmodel::BackgroundTaskBuilder builder(tasks);
    builder.Name("CallIncomingTaskName");
    builder.SetTrigger(std::make_shared<PhoneTrigger>(PhoneTriggerType::IncomingCallNotification, false));
    const auto registration = builder.Register();
    ASSERT_NE(registration, nullptr);
    // The handler keeps a copy of the source, and setting the result there must complete the task
    // waited on below.
    plat::TaskCompletionSource<void> ended;
    (void)registration->Completed().Add(
        [ended](const auto&, const auto&) { (void)ended.TrySetResult(); });
    // The clock is copied into the closure, which therefore does not depend on the fixture
    // pointer. A new task is made for an activation, and this handler keeps no reference to it.
    tasks->SetActivationHandler([clock = clock](std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> instance) {
        std::make_shared<PhoneTask>(clock)->Run(instance);
    });
    // The lines must know the task platform before the call rings, otherwise the ring would start
    // no task.
    lines->FireTriggerTasksOn(tasks);

    const auto device = lines->AddTransportDevice(plat::Guid::NewGuid());
    lines->TransportDeviceFromId(device)->RegisterApp();
    // The line has to be registered and connected before a call can arrive on it. Running the loop
    // then delivers these changes ahead of the ring.
    lines->SetConnected(device, true);
    lineLoop->RunUntilIdle();
    const auto callId = Ring();
    lineLoop->RunUntilIdle();

    ASSERT_TRUE(consumer->WaitFirstCall());
    // The hand-over happens before the activation ends, so both are waited for; after that the
    // number of calls can be checked.
    ASSERT_TRUE(ended.GetTask().WaitFor(kDeadline));
    ASSERT_EQ(consumer->Calls().size(), 1U);
    EXPECT_EQ(consumer->Calls()[0].text, "incoming " + callId);
    EXPECT_TRUE(consumer->Calls()[0].onBluetoothThread);
    EXPECT_TRUE(Logged("CallId=" + callId));
}

}  // namespace
}  // namespace BackgroundWork::Tasks::Testing
