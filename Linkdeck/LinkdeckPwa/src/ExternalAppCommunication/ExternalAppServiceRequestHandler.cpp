#include "LinkdeckPwa/ExternalAppCommunication/ExternalAppServiceRequestHandler.h"

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/ExternalAppCommunication/AppServiceApi.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::ExternalAppCommunication {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
namespace Api = AppServiceApi;

namespace {

// An answer of one or two text entries.
plat::ValueSet Reply(const char* key, std::string value, const char* secondKey = nullptr,
                     std::string second = {}) {
    plat::ValueSet reply;
    reply.Insert(key, plat::Value(std::move(value)));
    if (secondKey) reply.Insert(secondKey, plat::Value(std::move(second)));
    return reply;
}

}  // namespace

std::shared_ptr<WebObjects::ObjectDictionary> AppServiceRequestWrapper::GetMessage() const {
    return std::make_shared<WebObjects::ObjectDictionary>(message_);
}

plat::Task<bool> AppServiceRequestWrapper::SendResponse(
    std::shared_ptr<WebObjects::ObjectDictionary> response) {
    if (!response) throw plat::ArgumentNullException("response");
    return SendResponse(response->ToValueSet());
}

plat::Task<bool> AppServiceRequestWrapper::SendResponse(plat::ValueSet response) {
    std::exception_ptr failure;
    try {
        co_await respond_(std::move(response));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log("ex=" + Brindlewave::Errors::ExceptionUtils::ToStringNoStack(failure));
    co_return false;
}

ExternalAppServiceRequestHandler::~ExternalAppServiceRequestHandler() {
    if (pipe_) pipe_->MessageReceived().Remove(messageToken_);
}

void ExternalAppServiceRequestHandler::Init(
    const std::shared_ptr<Brindlewave::Factory::IClassFactory>& classFactory,
    std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe, std::string apiVersion) {
    if (!classFactory) throw plat::ArgumentNullException("classFactory");
    if (!pipe) throw plat::ArgumentNullException("pipe");
    downloadsFolderPathProvider_ =
        classFactory->Resolve<WebObjects::Disk::UserSelectedDownloadsFolderPathProvider>();
    apiVersion_ = std::move(apiVersion);
    if (pipe_) pipe_->MessageReceived().Remove(messageToken_);
    pipe_ = std::move(pipe);
    std::weak_ptr<ExternalAppServiceRequestHandler> weak = weak_from_this();
    messageToken_ = pipe_->MessageReceived().Add(
        [weak](const plat::ValueSet& message, const Brindlewave::Ipc::Respond& respond) {
            Handle(weak, std::make_shared<AppServiceRequestWrapper>(message, respond));
        });
}

plat::FireAndForget ExternalAppServiceRequestHandler::Handle(
    std::weak_ptr<ExternalAppServiceRequestHandler> weak,
    std::shared_ptr<AppServiceRequestWrapper> request) {
    const auto self = weak.lock();
    if (!self) co_return;
    const auto* value = request->Message().Find(Api::MessageKeys::Command);
    const auto* text = value ? value->TryGet<std::string>() : nullptr;
    const std::string command = text ? *text : std::string();
    Logger::Log("Command=" + command);
    if (text && command == Api::AppServiceCommands::GetTargetFolder) {
        Logger::Log("GetTargetFolder()");
        const auto path = self->downloadsFolderPathProvider_->GetPath();
        if (!path) {
            Logger::Log(
                "Path not found, app should be launched at least once for path to be accessible");
            (void)co_await request->SendResponse(
                Reply(Api::MessageKeys::Status, Api::StatusValues::Fail, Api::MessageKeys::Error,
                      Api::ErrorValues::PathNotFound));
        } else {
            Logger::LogPrivate("Target folder path=" + *path);
            (void)co_await request->SendResponse(Reply(Api::MessageKeys::Status,
                                                       Api::StatusValues::Success,
                                                       Api::MessageKeys::TargetFolderPath, *path));
        }
    } else if (text && command == Api::AppServiceCommands::Handshake) {
        Logger::Log("apiVersion=" + self->apiVersion_);
        (void)co_await request->SendResponse(Reply(Api::MessageKeys::Status,
                                                   Api::StatusValues::Success,
                                                   Api::MessageKeys::Version, self->apiVersion_));
    } else if (text && (command == Api::AppServiceCommands::SendFiles ||
                        command == Api::AppServiceCommands::SendNote)) {
        co_await self->Delegate(request, command);
    } else {
        Logger::Log(level_enum::warn, "Unknown command");
        (void)co_await request->SendResponse(
            Reply(Api::MessageKeys::Error, Api::ErrorValues::UnknownAction));
    }
}

plat::Task<void> ExternalAppServiceRequestHandler::Delegate(
    std::shared_ptr<AppServiceRequestWrapper> request, const std::string& command) {
    Logger::Log(fmt::format("Command={0}", command));
    if (!DelegatedRequestReceived.HasHandlers()) {
        Logger::Log(level_enum::err, "Error: Delegation requests are not subscribed");
        (void)co_await request->SendResponse(Reply(Api::MessageKeys::Status,
                                                   Api::StatusValues::Fail, Api::MessageKeys::Error,
                                                   Api::ErrorValues::InternalError));
        co_return;
    }
    // The page answers later, through the wrapper.
    DelegatedRequestReceived.Raise(request);
}

}  // namespace LinkdeckPwa::ExternalAppCommunication
