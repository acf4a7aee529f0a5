/*
 * Asks the platform to let the app go on running and holds the granted session until it is
 * revoked. Request stores a session only after an Allowed result and then subscribes to its
 * revocation. OnRevoked drops the session again, which makes a new Request possible.
 */
#include "LinkdeckUniversalClient/LifeCycle/ExtendedExecution.h"

#include <exception>
#include <string>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckUniversalClient::LifeCycle {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using plat::appmodel::ExtendedExecutionResult;
using plat::appmodel::ExtendedExecutionRevokedReason;
using plat::appmodel::ExtendedExecutionSession;

ExtendedExecution::ExtendedExecution(std::shared_ptr<plat::appmodel::IApplicationHost> host) : _host(std::move(host)) {}

plat::Task<void> ExtendedExecution::Request() {
    constexpr const char* kMember = "Request";
    // Keeps this object alive while the coroutine is suspended in the request below.
    const auto self = shared_from_this();
    // A session is already held, so asking again would gain nothing.
    if (_session) {
        co_return;
    }
    std::shared_ptr<ExtendedExecutionSession> session;
    ExtendedExecutionResult result = ExtendedExecutionResult::Denied;
    std::exception_ptr failure;
    try {
        // Without a host, the session is created through the overload that takes none.
        session = _host ? ExtendedExecutionSession::Create(_host) : ExtendedExecutionSession::Create();
        session->SetDescription(kDescription);
        session->SetReason(plat::appmodel::ExtendedExecutionReason::Unspecified);
        result = co_await session->RequestExtensionAsync();
    } catch (const std::exception&) {
        // A failed request is logged as a warning and not passed on, so the caller goes on without
        // an extension.
        failure = std::current_exception();
    }
    if (failure) {
        Logger::Log(level_enum::warn, "extension request failed, ex=" + ExceptionUtils::ToStringNoStack(failure),
                    kMember);
        co_return;
    }
    Logger::Log("extension request result=" + plat::appmodel::ToString(result), kMember);
    if (result != ExtendedExecutionResult::Allowed) {
        co_return;
    }
    // Reached for Allowed alone; after any other result the local session is released on return
    // and _session stays null.
    _session = std::move(session);
    // This object owns the session, and the session owns the handler; a strong pointer in the
    // handler would close a cycle and neither would be freed.
    std::weak_ptr<ExtendedExecution> weak = weak_from_this();
    _revokedToken = _session->Revoked.Add([weak](ExtendedExecutionRevokedReason reason) {
        if (auto owner = weak.lock()) {
            owner->OnRevoked(reason);
        }
    });
}

void ExtendedExecution::OnRevoked(ExtendedExecutionRevokedReason reason) {
    Logger::Log("extension revoked, reason=" + plat::appmodel::ToString(reason), "OnRevoked");
    if (_session) {
        // Unsubscribe while the session still exists, then release it.
        _session->Revoked.Remove(_revokedToken);
        _session.reset();
    }
}

}  // namespace LinkdeckUniversalClient::LifeCycle
