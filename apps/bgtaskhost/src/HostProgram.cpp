#include "BgTaskHost/HostProgram.h"

#include <filesystem>

#include "BgTaskHost/AppServiceActivations.h"
#include "plat/ThreadPool.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/appmodel/BackgroundTaskHostMain.h"
#include "plat/appmodel/LocalSettings.h"

namespace BgTaskHost {

namespace appmodel = plat::appmodel;

int RunHostProgram(int argc, char** argv, std::shared_ptr<const EntryPointTable> table) {
    // The window process shares these files with the host.
    const auto data_root = appmodel::AppDataPaths::Root();
    appmodel::ApplicationData::SetLocalSettings(
        appmodel::ApplicationData::OpenLocalSettingsFile(data_root));
    auto platform = appmodel::BackgroundTaskPlatform::OpenFile(data_root);
    appmodel::BackgroundTaskPlatform::SetDefault(platform);
    (void)plat::ThreadPool::Default();

    appmodel::TaskHostSetup setup;
    setup.platform = platform;
    setup.io = plat::net::IoService::Start("bgtaskhost-io");
    setup.run = [table](const std::string& entry_point,
                        std::shared_ptr<appmodel::IBackgroundTaskInstance> instance) {
        table->Run(entry_point, instance);
    };
    std::shared_ptr<appmodel::UnixAppServiceTransport> transport;
    setup.listening = [&transport, io = setup.io,
                       table](const std::shared_ptr<appmodel::BackgroundTaskHostServer>& server) {
        const auto runtime = appmodel::UnixAppServiceTransport::DefaultRuntimeDirectory();
        std::error_code ignored;
        transport = appmodel::UnixAppServiceTransport::Create(
            {*runtime, std::string(kAppFamilyName),
             std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path(), io});
        ProvideBgAppService(*transport, server, table);
    };
    const int code = appmodel::RunTaskHost(argc, argv, std::move(setup));
    if (transport) {
        transport->Close();
    }
    return code;
}

}  // namespace BgTaskHost
