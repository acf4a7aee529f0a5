#include "plat/appmodel/ExtendedExecutionSession.h"

#include <utility>

#include "plat/Exception.h"
#include "plat/appmodel/Application.h"
#include "plat/appmodel/ApplicationHost.h"

namespace plat::appmodel {

std::string ToString(ExtendedExecutionResult result) {
    switch (result) {
        case ExtendedExecutionResult::Allowed: return "Allowed";
        case ExtendedExecutionResult::Denied: return "Denied";
    }
    return std::to_string(static_cast<std::int32_t>(result));
}

std::string ToString(ExtendedExecutionRevokedReason reason) {
    switch (reason) {
        case ExtendedExecutionRevokedReason::Resumed: return "Resumed";
        case ExtendedExecutionRevokedReason::SystemPolicy: return "SystemPolicy";
    }
    return std::to_string(static_cast<std::int32_t>(reason));
}

ExtendedExecutionSession::ExtendedExecutionSession(std::shared_ptr<IApplicationHost> host)
    : host_(std::move(host)) {
    if (!host_) {
        throw InvalidOperationException("Extended execution needs a running application.");
    }
}

std::shared_ptr<ExtendedExecutionSession> ExtendedExecutionSession::Create() {
    return Create(Application::CurrentHost());
}

std::shared_ptr<ExtendedExecutionSession> ExtendedExecutionSession::Create(
    std::shared_ptr<IApplicationHost> host) {
    return std::make_shared<ExtendedExecutionSession>(std::move(host));
}

Task<ExtendedExecutionResult> ExtendedExecutionSession::RequestExtensionAsync() {
    return host_->RequestExtension(shared_from_this());
}

}  // namespace plat::appmodel
