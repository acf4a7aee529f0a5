#include "CommonUniversal/AppService/AppServiceCreator.h"

#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"

namespace Brindlewave::AppService {

using Errors::ExceptionUtils;
using plat::appmodel::AppServiceConnectionStatus;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

plat::Task<AppServiceConnectionStatus> Open(
    std::shared_ptr<IAppServicePipe> pipe,
    std::shared_ptr<plat::appmodel::IAppServiceConnectionFactory> connections,
    std::string serviceName, std::string packageFamilyName) {
    std::exception_ptr failure;
    try {
        Logger::Log("serviceName: " + serviceName + ", packageFamilyName: " + packageFamilyName,
                    "CreateAppService");
        auto connection = connections->CreateConnection();
        connection->SetAppServiceName(serviceName);
        connection->SetPackageFamilyName(packageFamilyName);
        const auto status = co_await connection->OpenAsync();
        Logger::Log(fmt::format("Open status={0}", plat::appmodel::ToString(status)),
                    "CreateAppService");
        if (status == AppServiceConnectionStatus::Success) {
            pipe->ReleaseConnection();
            pipe->AssociateConnection(std::move(connection));
        }
        co_return status;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(failure),
                "CreateAppService");
    co_return AppServiceConnectionStatus::Unknown;
}

}  // namespace

AppServiceCreator::AppServiceCreator(
    std::shared_ptr<IAppServicePipe> appServicePipe,
    std::shared_ptr<plat::appmodel::IAppServiceConnectionFactory> connections)
    : _appServicePipe(std::move(appServicePipe)), _connections(std::move(connections)) {}

std::shared_ptr<AppServiceCreator> AppServiceCreator::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<AppServiceCreator>(
        resolver.Component<IAppServicePipe>("appServicePipe"),
        resolver.Component<plat::appmodel::IAppServiceConnectionFactory>("connections"));
}

plat::Task<AppServiceConnectionStatus> AppServiceCreator::CreateAppService(
    std::string serviceName, std::string packageFamilyName) {
    return Open(_appServicePipe, _connections, std::move(serviceName),
                std::move(packageFamilyName));
}

void AppServiceCreator::ReleaseAppService() {
    Logger::LogFunction("ReleaseAppService");
    _appServicePipe->ReleaseConnection();
}

}  // namespace Brindlewave::AppService
