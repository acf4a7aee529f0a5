#pragma once

// Starts the desktop companion through the full-trust process launcher, on the main (UI)
// thread, and waits up to 3,000 ms on the injected clock for the companion to connect back
// (OnLaunched). One launch waits at a time: a launch asked for meanwhile only logs. However a
// launch ends (connected, timed out, failed to start) it leaves no pending launch behind; a
// failure to start reaches the caller.
//
// Threads: any; the launch and OnLaunched run on the main dispatcher. Own it by a
// std::shared_ptr (posted work holds it).

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "plat/Clock.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/FullTrustProcessLauncher.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::DesktopProcess {

class DesktopProcessLauncher final : public IDesktopProcessLauncher,
                                     public std::enable_shared_from_this<DesktopProcessLauncher> {
public:
    static constexpr std::string_view APPSERVICE_CONNECTIVITY = "connectivity";
    static constexpr std::string_view PARAMETER_GROUPID_STARTUP = "startup";
    static constexpr std::string_view PARAMETER_GROUPID_QUIT = "quit";
    static constexpr std::string_view PARAMETER_GROUPID_PREINSTALL = "preinstall";
    static constexpr std::chrono::milliseconds kConnectTimeout{3000};

    explicit DesktopProcessLauncher(std::shared_ptr<plat::appmodel::IFullTrustProcessLauncher> launcher,
                                    std::shared_ptr<plat::IClock> clock = plat::DefaultClock());
    // For the container: takes the IFullTrustProcessLauncher.
    [[nodiscard]] static std::shared_ptr<DesktopProcessLauncher> Create(plat::ioc::Resolver& resolver);

    // Completes when the launch has ended (or was skipped); fails as the start failed.
    [[nodiscard]] plat::Task<void> LaunchAsync(std::optional<std::string> groupId) override;
    // The start alone.
    [[nodiscard]] plat::Task<void> Launch(std::optional<std::string> groupId);
    void OnLaunched(bool result) override;

    // Whether a launch is waiting for the companion (tests).
    [[nodiscard]] bool IsLaunching() const;

private:
    [[nodiscard]] plat::Task<void> RunLaunch(std::optional<std::string> groupId);

    const std::shared_ptr<plat::appmodel::IFullTrustProcessLauncher> launcher_;
    const std::shared_ptr<plat::IClock> clock_;
    mutable std::mutex mutex_;
    std::optional<plat::TaskCompletionSource<bool>> _desktopProcessConnectedTaskSource;
};

}  // namespace LinkdeckSession::DesktopProcess
