// A background task host for the tests: the real host's body with entry points that behave
// in the ways the platform must cope with.
//   "Stub.Quick"         ends at once
//   "Stub.UntilCanceled" runs until canceled
//   "Stub.IgnoreCancel"  runs on, whatever happens
//   "Stub.Exit"          the host exits at once, mid-task

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "plat/appmodel/BackgroundTaskHostMain.h"

namespace {

using plat::appmodel::BackgroundTaskDeferral;
using plat::appmodel::IBackgroundTaskInstance;

// Deferrals nobody will complete.
std::mutex ignored_mutex;
std::vector<std::shared_ptr<BackgroundTaskDeferral>> ignored;

void Run(const std::string& entry_point, std::shared_ptr<IBackgroundTaskInstance> instance) {
    if (entry_point == "Stub.Quick") {
        return;
    }
    if (entry_point == "Stub.UntilCanceled") {
        auto deferral = instance->GetDeferral();
        (void)instance->Canceled().Add(
            [deferral](const IBackgroundTaskInstance&, plat::appmodel::BackgroundTaskCancellationReason) {
                deferral->Complete();
            });
        return;
    }
    if (entry_point == "Stub.IgnoreCancel") {
        std::lock_guard lock(ignored_mutex);
        ignored.push_back(instance->GetDeferral());
        return;
    }
    if (entry_point == "Stub.Exit") {
        std::_Exit(3);
    }
    std::fprintf(stderr, "bgtaskhost_stub: unknown entry point %s\n", entry_point.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    plat::appmodel::TaskHostSetup setup;
    setup.platform = plat::appmodel::BackgroundTaskPlatform::CreateInMemory();
    setup.io = plat::net::IoService::Start("stubhost-io");
    setup.run = Run;
    return plat::appmodel::RunTaskHost(argc, argv, std::move(setup));
}
