// The background task host: runs the app's out-of-process background tasks, which the app's
// processes hand it over its control socket, and ends when the last of them has ended.

#include <memory>
#include <utility>

#include "BgTaskHost/EntryPointTable.h"
#include "BgTaskHost/HostProgram.h"
#include "BgTaskHost/WorkerComposition.h"
#include "LinkdeckBtPwa/ScriptClasses.h"
#include "LinkdeckHosting/ProcessBackings.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "plat/jsengine/ClassRegistry.h"

int main(int argc, char** argv) {
    // The background script sees the web objects through these declarations.
    auto& scriptClasses = plat::jsengine::ClassRegistry::Instance();
    LinkdeckPwa::RegisterScriptClasses(scriptClasses);
    LinkdeckBtPwa::RegisterScriptClasses(scriptClasses);

    // The host runs the tasks handed to it: none of them goes out of process again.
    LinkdeckHosting::ProcessBackingsOptions options;
    options.outOfProcessTasks = false;
    const LinkdeckHosting::ProcessBackings backings(std::move(options));
    auto io = plat::net::IoService::Start("bgtaskhost-io");

    // The worker's pipe listener lives as long as the host; without a runtime directory the
    // host cannot listen at all, and RunTaskHost says so.
    auto pipe = std::make_shared<BgTaskHost::PipeListenerInstaller>(io, backings.PipeSettings().socketPath);
    auto bootstrap =
        BackgroundWork::BackgroundBootstrap::Create(BgTaskHost::WorkerBootstrapSetup({backings.Installer(), pipe}));
    auto table = std::make_shared<BgTaskHost::EntryPointTable>();
    BgTaskHost::RegisterWorkerTasks(*table, bootstrap);
    return BgTaskHost::RunHostProgram(argc, argv, {backings.BackgroundTasks(), io, std::move(table),
                                                   backings.BinaryDirectory()});
}
