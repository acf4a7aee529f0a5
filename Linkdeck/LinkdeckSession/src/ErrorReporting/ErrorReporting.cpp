#include "LinkdeckSession/ErrorReporting.h"

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/UnhandledExceptionsHandler.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckSession/Utils/EnvironmentPropertiesProvider.h"
#include "Utils/Errors/RemoteErrorReportingImpl.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/errorreport/OutboxErrorReportClient.h"

namespace LinkdeckSession {

void ErrorReporting::Init(bool runningHeadless, Teardown teardown,
                          std::shared_ptr<plat::errorreport::IErrorReportClient> client,
                          std::shared_ptr<plat::appmodel::IFailureSources> sources) {
    auto properties = Utils::EnvironmentPropertiesProvider::GetProperties();
    // The client key is a credential: read afresh from the package, handed to the client only.
    auto key = ResourcesFixed::GetString(kClientKeyResource);
    if (!client) {
        client = std::make_shared<plat::errorreport::OutboxErrorReportClient>(
            plat::appmodel::AppDataPaths::LocalCacheFolder() / kOutboxFileName);
    }
    auto reporting = std::make_shared<::Utils::Errors::RemoteErrorReportingImpl>(
        std::move(key), std::move(properties), std::move(client));
    Brindlewave::Errors::ErrorReporter::Init(reporting->Init());

    Brindlewave::Errors::UnhandledExceptionsHandler::Init(
        !runningHeadless,
        [teardown = std::move(teardown)] {
            if (teardown) {
                plat::Detach(teardown());
            }
        },
        std::move(sources));
}

}  // namespace LinkdeckSession
