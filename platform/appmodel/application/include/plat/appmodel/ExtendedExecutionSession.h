#pragma once

// A request for more time before the app is suspended, answered by the application host.
//
// Threads: made and requested on the UI thread; Revoked is raised on the host's UI thread.

#include <cstdint>
#include <memory>
#include <string>

#include "plat/Event.h"
#include "plat/Task.h"

namespace plat::appmodel {

class IApplicationHost;

enum class ExtendedExecutionReason : std::int32_t { Unspecified = 0, LocationTracking = 1, SavingData = 2 };
enum class ExtendedExecutionResult : std::int32_t { Allowed = 0, Denied = 1 };
enum class ExtendedExecutionRevokedReason : std::int32_t { Resumed = 0, SystemPolicy = 1 };

[[nodiscard]] std::string ToString(ExtendedExecutionResult result);
[[nodiscard]] std::string ToString(ExtendedExecutionRevokedReason reason);

class ExtendedExecutionSession final : public std::enable_shared_from_this<ExtendedExecutionSession> {
public:
    // Over the current application's host; throws plat::InvalidOperationException without one.
    [[nodiscard]] static std::shared_ptr<ExtendedExecutionSession> Create();
    [[nodiscard]] static std::shared_ptr<ExtendedExecutionSession> Create(
        std::shared_ptr<IApplicationHost> host);

    [[nodiscard]] const std::string& Description() const noexcept { return description_; }
    void SetDescription(std::string description) { description_ = std::move(description); }
    [[nodiscard]] ExtendedExecutionReason Reason() const noexcept { return reason_; }
    void SetReason(ExtendedExecutionReason reason) noexcept { reason_ = reason; }

    // The host's answer.
    [[nodiscard]] Task<ExtendedExecutionResult> RequestExtensionAsync();

    Event<ExtendedExecutionRevokedReason> Revoked;

    explicit ExtendedExecutionSession(std::shared_ptr<IApplicationHost> host);

private:
    std::shared_ptr<IApplicationHost> host_;
    std::string description_;
    ExtendedExecutionReason reason_ = ExtendedExecutionReason::Unspecified;
};

}  // namespace plat::appmodel
