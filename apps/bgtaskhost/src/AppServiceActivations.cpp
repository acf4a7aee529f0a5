/*
 * Wraps each connection to the app service in a Track and Untrack pair on the host server and runs
 * it through the table's app-service entry point in between.
 */
#include "BgTaskHost/AppServiceActivations.h"

#include "plat/appmodel/AppServiceTaskInstance.h"

namespace BgTaskHost {

using plat::appmodel::AppServiceTaskInstance;
using plat::appmodel::IBackgroundTaskInstance;

void ProvideBgAppService(plat::appmodel::UnixAppServiceTransport& transport,
                         std::shared_ptr<plat::appmodel::BackgroundTaskHostServer> server,
                         std::shared_ptr<const EntryPointTable> table) {
    // The callback holds its own references to the server and the table.
    transport.Provide(
        std::string(kBgAppServiceName),
        [server, table](std::shared_ptr<IBackgroundTaskInstance> instance) {
            const auto id = instance->InstanceId();
            server->Track(id);
            // Subscribed before the task runs, so an end that comes during Run still reaches
            // Untrack. The handler holds the server weakly, so it does not keep the server alive.
            if (auto app_service = std::dynamic_pointer_cast<AppServiceTaskInstance>(instance)) {
                (void)app_service->Ended().Add(
                    [weak = std::weak_ptr(server), id] {
                        if (auto alive = weak.lock()) {
                            alive->Untrack(id);
                        }
                    });
            }
            table->Run(std::string(EntryPointTable::kAppServiceTask), instance);
            if (!std::dynamic_pointer_cast<AppServiceTaskInstance>(instance)) {
                server->Untrack(id);  // nothing tells of its end
            }
        });
}

}  // namespace BgTaskHost
