#pragma once

// An app process's link to the background task host, the program that runs the app's
// out-of-process background tasks (one per user). It is the platform's IOutOfProcessTaskHost
// on Linux.
//
// Activating connects to the host's control socket, <runtime dir>/linkdeck/bgtaskhost; when
// nobody answers there, it starts the host program (posix_spawn, a fixed argument vector, no
// shell; only one process of the user starts a host at a time) and waits, bounded, until the
// host reports that it listens, then sends the activation (the protocol is in
// BackgroundTaskHostFrames.h). The host must run as the same user. Canceling reaches a running
// host only; an instance still running `cancelGrace` after its cancellation gets the host
// killed, as the platform ends a task that ignores cancellation, and a host that exits or dies
// ends every instance the link knows of.
//
// Threads: every member is safe from any thread and returns at once; the link works on a
// thread of its own, which is also where the ended handler is called.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/Task.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"

namespace plat::appmodel {

class BackgroundTaskHostClient final : public IOutOfProcessTaskHost {
public:
    struct Options {
        // $XDG_RUNTIME_DIR in production; the host started gets it as its own.
        std::filesystem::path runtimeDirectory;
        // The host program; production uses DefaultHostExecutable().
        std::filesystem::path hostExecutable;
        // How long a started host may take until it listens.
        std::chrono::milliseconds startTimeout{10'000};
        // How long a canceled instance may keep running before its host is killed.
        std::chrono::milliseconds cancelGrace{5'000};
    };

    static constexpr std::string_view kSocketName = "linkdeck/bgtaskhost";
    static constexpr std::string_view kSpawnLockName = "linkdeck/bgtaskhost.spawn.lock";
    static constexpr std::string_view kExecutableName = "bgtaskhost";
    // The host's one argument: it reports that it listens by writing a byte to this
    // descriptor and closing it.
    static constexpr std::string_view kReadyArgument = "--ready-fd=3";
    static constexpr int kReadyDescriptor = 3;

    // The control socket under `runtimeDirectory`.
    [[nodiscard]] static std::filesystem::path SocketPath(
        const std::filesystem::path& runtimeDirectory);
    // "bgtaskhost" in the directory of the running executable (the app's binary directory).
    [[nodiscard]] static std::filesystem::path DefaultHostExecutable();

    // Throws plat::ArgumentException for an empty or relative runtime directory or host path.
    [[nodiscard]] static std::shared_ptr<BackgroundTaskHostClient> Create(Options options);
    BackgroundTaskHostClient(const BackgroundTaskHostClient&) = delete;
    BackgroundTaskHostClient& operator=(const BackgroundTaskHostClient&) = delete;
    // Stops the link's thread and closes the connection (the host then ends nothing: it
    // keeps running its instances). Reports no further ends.
    ~BackgroundTaskHostClient() override;

    void SetEndedHandler(EndedHandler handler) override;
    void Activate(const hostframes::Activate& activation) override;
    void CancelTask(const Guid& task, BackgroundTaskCancellationReason reason) override;

    // ---- Test controls ----
    // Every connection to a host ("connected <pid>"), frame sent ("sent <json>") and received
    // ("received <json>"), and each kill of the host ("killed <pid>"), in order.
    [[nodiscard]] std::vector<std::string> FrameRecord() const;
    // Completes once the host has handled everything the link sent before (it answers a
    // cancel of no instance); at once when no host runs.
    [[nodiscard]] Task<void> SyncWithHost();
    // The process id of the host the link is connected to; none while unconnected.
    [[nodiscard]] std::optional<pid_t> HostPid() const;

    class Impl;
    explicit BackgroundTaskHostClient(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat::appmodel
