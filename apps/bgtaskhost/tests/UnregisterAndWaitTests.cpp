#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CommonUniversal/Background/TaskController.h"
#include "plat/Clock.h"
#include "plat/appmodel/BackgroundTaskHostClient.h"

namespace BgTaskHost {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace appmodel = plat::appmodel;

template <typename T>
T AwaitWithin(const plat::Task<T>& task, std::chrono::seconds deadline) {
    if (!task.WaitFor(deadline)) {
        throw plat::TimeoutException("no completion in time");
    }
    return task.Get();
}

// A task in the host that ignores its cancellation: the host is killed after the grace, and
// that is what lets an unbounded wait for the task's end return.
TEST(UnregisterAndWaitTest, AnUnboundedWaitEndsWhenTheHostOfAStubbornTaskIsKilled) {
    std::string pattern = "/tmp/ldwait-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path runtime = pattern;
    {
        auto platform = appmodel::BackgroundTaskPlatform::OpenFile(runtime / "data");
        auto link = appmodel::BackgroundTaskHostClient::Create({runtime, LINKDECK_STUB_TASK_HOST});
        platform->SetOutOfProcessHost(link);
        Brindlewave::Background::TaskController controller(platform, plat::DefaultClock());
        AwaitWithin(controller.InitAsync(), 20s);
        auto trigger = std::make_shared<appmodel::ApplicationTrigger>();
        auto builder = controller.CreateOutProcTaskBuilder("Stubborn", "Stub.IgnoreCancel");
        builder.SetTrigger(trigger);
        ASSERT_NE(builder.Register(), nullptr);
        ASSERT_EQ(AwaitWithin(trigger->RequestAsync(), 20s),
                  appmodel::ApplicationTriggerResult::Allowed);
        AwaitWithin(link->SyncWithHost(), 20s);

        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(AwaitWithin(controller.UnregisterTaskAndWait("Stubborn", 0), 20s));
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_GE(waited, 5s);
        EXPECT_LT(waited, 15s);
    }
    std::error_code ignored;
    fs::remove_all(runtime, ignored);
}

}  // namespace
}  // namespace BgTaskHost
