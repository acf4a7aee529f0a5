#pragma once

// Starts the app's full-trust desktop companion, plainly or with a named parameter group.
//
// Threads: any.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/Task.h"

namespace plat::appmodel {

class IFullTrustProcessLauncher {
public:
    IFullTrustProcessLauncher() = default;
    IFullTrustProcessLauncher(const IFullTrustProcessLauncher&) = delete;
    IFullTrustProcessLauncher& operator=(const IFullTrustProcessLauncher&) = delete;
    virtual ~IFullTrustProcessLauncher() = default;

    // Completes once the companion was started; fails with plat::PlatformException when it
    // could not be.
    [[nodiscard]] virtual Task<void> LaunchFullTrustProcessForCurrentAppAsync() = 0;
    [[nodiscard]] virtual Task<void> LaunchFullTrustProcessForCurrentAppAsync(std::string parameterGroupId) = 0;
};

// Records the launches (none: no parameter group); a test may fail the next one and run a
// hook with each launch (to bring up a companion end, or nothing).
class InMemoryFullTrustProcessLauncher final : public IFullTrustProcessLauncher {
public:
    using LaunchHook = std::function<void(const std::optional<std::string>& parameterGroupId)>;

    [[nodiscard]] Task<void> LaunchFullTrustProcessForCurrentAppAsync() override;
    [[nodiscard]] Task<void> LaunchFullTrustProcessForCurrentAppAsync(std::string parameterGroupId) override;

    // The next launch fails with plat::PlatformException(hresult) and records nothing.
    void FailNext(std::int32_t hresult);
    // Runs inside each successful launch, on the caller's thread.
    void SetLaunchHook(LaunchHook hook);
    [[nodiscard]] std::vector<std::optional<std::string>> Launches() const;

private:
    Task<void> Record(std::optional<std::string> parameterGroupId);

    mutable std::mutex mutex_;
    std::optional<std::int32_t> failNext_;
    LaunchHook hook_;
    std::vector<std::optional<std::string>> launches_;
};

// Starts the companion executable from the app's binary directory with posix_spawn (no
// shell), the parameter group as its one argument, and reaps it when it ends.
class LinuxFullTrustProcessLauncher final : public IFullTrustProcessLauncher {
public:
    static constexpr const char* kDefaultCompanion = "linkdeck-companion";

    explicit LinuxFullTrustProcessLauncher(std::filesystem::path binaryDirectory,
                                           std::string companionName = kDefaultCompanion);

    [[nodiscard]] Task<void> LaunchFullTrustProcessForCurrentAppAsync() override;
    [[nodiscard]] Task<void> LaunchFullTrustProcessForCurrentAppAsync(std::string parameterGroupId) override;

    // The process id of the last companion started (0 before any).
    [[nodiscard]] pid_t LastPid() const;
    // Completes with the wait status of companion `pid` once it was reaped.
    [[nodiscard]] Task<int> Exited(pid_t pid) const;

private:
    Task<void> Spawn(std::optional<std::string> parameterGroupId);

    const std::filesystem::path executable_;
    struct Children;
    std::shared_ptr<Children> children_;
};

}  // namespace plat::appmodel
