// The background task host: runs the app's out-of-process background tasks, which the app's
// processes hand it over its control socket, and ends when the last of them has ended.

#include <memory>
#include <string>

#include "BackgroundWork/Tasks/PhoneTask.h"
#include "BackgroundWork/Tasks/PreinstallTask.h"
#include "BgTaskHost/EntryPointTable.h"
#include "BgTaskHost/HostProgram.h"
#include "plat/ioc/TypeName.h"

namespace {

// A task class the host runs: a fresh object per activation, named as the task controller
// registers it.
template <typename TaskClass>
void RegisterTaskClass(BgTaskHost::EntryPointTable& table) {
    table.Register(std::string(plat::ioc::TypeName<TaskClass>()),
                   [](std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> instance) {
                       std::make_shared<TaskClass>()->Run(instance);
                   });
}

}  // namespace

int main(int argc, char** argv) {
    // The worker's other task classes join the table as they are built.
    auto table = std::make_shared<BgTaskHost::EntryPointTable>();
    RegisterTaskClass<BackgroundWork::Tasks::PhoneTask>(*table);
    RegisterTaskClass<BackgroundWork::Tasks::PreinstallTask>(*table);
    return BgTaskHost::RunHostProgram(argc, argv, std::move(table));
}
