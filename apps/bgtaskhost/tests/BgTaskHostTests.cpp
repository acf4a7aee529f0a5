/*
 * Exercises the entry-point table, the app service and the host program. The first two tests run
 * inside this process over an in-memory platform, while the last has a client start the host
 * executable on demand. Results arrive through callbacks, so the tests store them in completion
 * sources and block on those with a deadline.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BgTaskHost/AppServiceActivations.h"
#include "BgTaskHost/EntryPointTable.h"
#include "TempFolder.h"

#include "BgTaskHost/HostProgram.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/PosixFile.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/AppServiceTaskInstance.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskHostClient.h"
#include "plat/appmodel/BackgroundTaskHostFrames.h"
#include "plat/appmodel/BackgroundTaskHostServer.h"
#include "plat/appmodel/PackageFacts.h"

namespace BgTaskHost {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace appmodel = plat::appmodel;
using appmodel::IBackgroundTaskInstance;

// Applies to each wait separately, so a test with several waits can take longer than this before
// it fails.
constexpr auto kDeadline = 20s;

// Turns a completion that does not come into a TimeoutException, so the test fails instead of
// hanging.
template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw plat::TimeoutException("no completion in time");
    }
    return task.Get();
}

using plat::appmodel::testing::TempFolder;

TEST(EntryPointTableTest, RunsTheNamedTaskClassAndEndsAnUnknownOneAtOnceWithAnErrLine) {
    auto logger = std::make_shared<Brindlewave::Testing::RecordingLogger>();
    // Installed before the table is used, so that the recorder receives the line logged for the
    // unknown name.
    Brindlewave::Testing::ScopedLoggerImpl scoped(logger);
    auto platform = appmodel::BackgroundTaskPlatform::CreateInMemory();
    EntryPointTable table;
    plat::TaskCompletionSource<std::shared_ptr<IBackgroundTaskInstance>> ran;
    table.Register(std::string(EntryPointTable::kBackgroundTask),
                   [ran](std::shared_ptr<IBackgroundTaskInstance> instance) {
                       (void)ran.TrySetResult(std::move(instance));
                   });
    EXPECT_TRUE(table.Contains(EntryPointTable::kBackgroundTask));
    EXPECT_FALSE(table.Contains(EntryPointTable::kPhoneTask));

    // Completed by RunHosted's end callback. Its exception argument is ignored, as only the fact
    // that the instance ended matters here.
    plat::TaskCompletionSource<void> unknown_ended;
    const auto activation = appmodel::hostframes::Activate{
        plat::Guid::NewGuid(), plat::Guid::NewGuid(), "Worker", "BackgroundWork.Tasks.Missing",
        std::nullopt};
    (void)platform->RunHosted(
        activation,
        [&table](std::shared_ptr<IBackgroundTaskInstance> instance) {
            table.Run("BackgroundWork.Tasks.Missing", instance);
        },
        [unknown_ended](std::exception_ptr) { (void)unknown_ended.TrySetResult(); });
    // Run logs before it returns and the instance ends after that, so the line is already recorded
    // once this wait is over.
    Await(unknown_ended.GetTask());
    const auto lines = logger->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Brindlewave::UiCommon::level_enum::err);
    EXPECT_NE(lines[0].line.find("BackgroundWork.Tasks.Missing"), std::string::npos);

    // The copied activation still names the missing class. The run callback picks the registered
    // entry point itself, and the fresh instance id lets the last check tell this run from the
    // first.
    auto second = activation;
    second.instance = plat::Guid::NewGuid();
    (void)platform->RunHosted(
        second,
        [&table](std::shared_ptr<IBackgroundTaskInstance> instance) {
            table.Run(std::string(EntryPointTable::kBackgroundTask), instance);
        },
        {});
    EXPECT_EQ(Await(ran.GetTask())->InstanceId(), second.instance);
}

TEST(BgAppServiceTest, EachConnectionIsAnAppServiceTaskTheHostCountsUntilItEnds) {
    TempFolder runtime;
    auto io = plat::net::IoService::Start("bgapp-io");
    auto platform = appmodel::BackgroundTaskPlatform::CreateInMemory();
    auto server = appmodel::BackgroundTaskHostServer::Start({runtime.Path(), io, platform, {}});
    auto table = std::make_shared<EntryPointTable>();
    // Carries the deferral out of the entry point, so the test decides when the connection's task
    // ends.
    plat::TaskCompletionSource<std::shared_ptr<appmodel::BackgroundTaskDeferral>> served;
    table->Register(std::string(EntryPointTable::kAppServiceTask),
                    [served](std::shared_ptr<IBackgroundTaskInstance> instance) {
                        const auto details =
                            std::dynamic_pointer_cast<const appmodel::AppServiceTriggerDetails>(
                                instance->TriggerDetails());
                        // The deferral is taken only if the trigger details name this service, so
                        // a wrong name shows up as a timeout in the wait for served. Holding it
                        // keeps the instance running after the entry point has returned.
                        if (details && details->Name() == kBgAppServiceName) {
                            (void)served.TrySetResult(instance->GetDeferral());
                        }
                    });
    // The test is both the provider and the caller, so the directory whose programs the transport
    // accepts has to be the one this test binary runs from.
    const auto own_directory = fs::read_symlink("/proc/self/exe").parent_path();
    auto transport = appmodel::UnixAppServiceTransport::Create(
        {runtime.Path(), std::string(appmodel::PackageFamilyName()), own_directory, io});
    ProvideBgAppService(*transport, server, table);

    auto connection = transport->CreateConnection();
    connection->SetAppServiceName(std::string(kBgAppServiceName));
    connection->SetPackageFamilyName(std::string(appmodel::PackageFamilyName()));
    ASSERT_EQ(Await(connection->OpenAsync()), appmodel::AppServiceConnectionStatus::Success);
    auto deferral = Await(served.GetTask());
    // ProvideBgAppService tracked the instance before running the entry point, so once served has
    // completed the server already counts it.
    EXPECT_FALSE(server->AllEnded().IsCompleted()) << "the connection's task still runs";
    // Completing the only deferral ends the instance, which raises Ended. The handler then calls
    // Untrack, the count drops from one to zero and AllEnded completes.
    deferral->Complete();
    Await(server->AllEnded());
    transport->Close();
}

// Waits for the process `pid` to exit (a zombie counts); true when it did in time.
bool Exits(pid_t pid) {
    // A pidfd becomes readable when its process terminates. Unlike waitpid, it works for a process
    // that is not a child of the caller and does not reap it.
    plat::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd.Valid()) {
        return true;  // gone already
    }
    pollfd exited{pidfd.Get(), POLLIN, 0};
    // The 20 s deadline becomes 20000 ms. poll returns 1 once the process has exited and 0 on a
    // timeout, which gives false.
    return ::poll(&exited, 1, static_cast<int>(std::chrono::milliseconds(kDeadline).count())) == 1;
}

TEST(BgTaskHostProgramTest, StartsOnDemandEndsAnUnknownEntryPointAndExitsAfterItsLastTask) {
    TempFolder runtime;
    auto platform = appmodel::BackgroundTaskPlatform::OpenFile(runtime.Path() / "data");
    auto link = appmodel::BackgroundTaskHostClient::Create({runtime.Path(), LINKDECK_BGTASKHOST});
    // Set before the trigger is requested, so that the activation goes to the host process.
    platform->SetOutOfProcessHost(link);
    auto trigger = std::make_shared<appmodel::ApplicationTrigger>();
    appmodel::BackgroundTaskBuilder builder(platform);
    builder.Name("Worker");
    // RegisterWorkerTasks adds no class of this name, so the host logs the miss and ends the
    // instance without running any worker code.
    builder.TaskEntryPoint("BackgroundWork.Tasks.Missing");
    builder.SetTrigger(trigger);
    auto registration = builder.Register();
    plat::TaskCompletionSource<appmodel::BackgroundTaskCompletedEventArgs> completed;
    (void)registration->Completed().Add(
        [completed](const appmodel::BackgroundTaskRegistration&,
                    const appmodel::BackgroundTaskCompletedEventArgs& args) {
            (void)completed.TrySetResult(args);
        });
    EXPECT_EQ(Await(trigger->RequestAsync()), appmodel::ApplicationTriggerResult::Allowed);
    // An unknown entry point is not a failure to the platform: Run returns normally, so the
    // completion arrives with a null Failure.
    EXPECT_EQ(Await(completed.GetTask()).Failure, nullptr) << "the host reported its end";
    const auto record = link->FrameRecord();
    ASSERT_FALSE(record.empty());
    // rfind with position 0 tests for a prefix. "connected " is 10 characters long, so substr(10)
    // starts at the process id: "connected 4321" gives 4321.
    ASSERT_EQ(record.front().rfind("connected ", 0), 0u);
    const auto pid = static_cast<pid_t>(std::stoi(record.front().substr(10)));
    EXPECT_TRUE(Exits(pid)) << "the host exits once its last task has ended";
}

}  // namespace
}  // namespace BgTaskHost
