/*
 * Fills a TaskHostSetup with callbacks and lets RunTaskHost drive them: one runs an activation
 * through the entry-point table, the other starts the app service once the host's server exists.
 */
#include "BgTaskHost/HostProgram.h"

#include "BgTaskHost/AppServiceActivations.h"
#include "plat/ThreadPool.h"
#include "plat/appmodel/BackgroundTaskHostMain.h"
#include "plat/appmodel/PackageFacts.h"
#include "plat/appmodel/UnixAppServiceTransport.h"

namespace BgTaskHost {

namespace appmodel = plat::appmodel;

int RunHostProgram(int argc, char** argv, HostProgramParts parts) {
    (void)plat::ThreadPool::Default();

    appmodel::TaskHostSetup setup;
    setup.platform = parts.platform;
    setup.io = parts.io;
    setup.run = [table = parts.table](const std::string& entry_point,
                                      std::shared_ptr<appmodel::IBackgroundTaskInstance> instance) {
        table->Run(entry_point, instance);
    };
    // Lives outside the callback so that it can be closed after the run. It stays null when the
    // listening callback was not called, hence the check below.
    std::shared_ptr<appmodel::UnixAppServiceTransport> transport;
    // Capturing by reference works because both locals outlive the RunTaskHost call that uses the
    // setup.
    setup.listening = [&transport, &parts](const std::shared_ptr<appmodel::BackgroundTaskHostServer>& server) {
        // The host listens under this directory, so it is known here.
        const auto runtime = appmodel::UnixAppServiceTransport::DefaultRuntimeDirectory();
        transport = appmodel::UnixAppServiceTransport::Create(
            {*runtime, std::string(appmodel::PackageFamilyName()), parts.binaryDirectory, parts.io});
        ProvideBgAppService(*transport, server, parts.table);
    };
    const int code = appmodel::RunTaskHost(argc, argv, std::move(setup));
    if (transport) {
        transport->Close();
    }
    return code;
}

}  // namespace BgTaskHost
