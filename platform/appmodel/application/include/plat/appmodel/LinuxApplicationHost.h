#pragma once

// The application host of the Linux program. `main`'s thread is the UI loop "MainThread"; the
// command line is one launch (its arguments joined by spaces, the previous state NotRunning).
// SIGTERM is the user's attempt to close the window: a close request and, when the app lets
// the window close, a suspension with a deadline (5 s), after which the process ends. A
// suspension still open at its deadline ends the process at once with status 1, as the
// platform would end an app that overran. SIGINT runs the handler the program set (by default
// the same as SIGTERM). Exit() ends the loop with status 0. Each declared app service is
// provided on the Unix transport, each connection delivered as a background activation.
//
// Signals never run code in a handler: both are blocked in every thread and waited for on a
// thread of the host's own, which posts to the UI loop. So the host must be made on `main`'s
// thread before any other thread starts (threads inherit the blocked set).

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "plat/EventLoop.h"
#include "plat/appmodel/ApplicationHost.h"
#include "plat/appmodel/UnixAppServiceTransport.h"

namespace plat::appmodel {

class LinuxApplicationHost final : public ApplicationHostBase {
public:
    // The app services the window process provides.
    static constexpr std::array<std::string_view, 3> kWindowAppServices = {
        "brindlewave.Linkdeck.pipeappservice", "brindlewave.Linkdeck.lcappservice",
        "brindlewave.linkdeck.appService"};
    static constexpr std::chrono::seconds kSuspensionDeadline{5};
    static constexpr int kOverranSuspensionStatus = 1;

    struct Options {
        // The command line after the program's name.
        std::vector<std::string> arguments;
        std::vector<std::string> appServiceNames{kWindowAppServices.begin(), kWindowAppServices.end()};
        Duration suspensionDeadline = kSuspensionDeadline;
        // Runs on the UI thread on SIGINT; none: as SIGTERM.
        std::function<void()> onInterrupt;
        // Runs on the UI thread on each stop signal, before what the signal does.
        std::function<void(int signal)> onStopSignal;
    };

    // Blocks SIGINT and SIGTERM for the calling thread and every thread started after.
    [[nodiscard]] static std::shared_ptr<LinuxApplicationHost> Create(Options options);
    // What Create does first, for a program that starts threads before it makes the host.
    static void BlockStopSignals();
    ~LinuxApplicationHost() override;

    // Where the app services are provided (none until set: no app services). Set before Run;
    // a transport's threads start after Create, so they inherit the blocked signals.
    void SetAppServices(std::shared_ptr<UnixAppServiceTransport> transport);

    // Routes the in-process background activations of the process's background-task
    // platform as it is at this moment: the host is made before start-up installs it.
    void Attach(std::shared_ptr<Application> application) override;

    // Runs the UI loop on the calling thread (main's) until the application ends; returns
    // the process's exit status.
    int Run(std::function<void()> start) override;
    void Exit() override;
    // No broker on Linux: every request is allowed; the deadline stays what it was.
    [[nodiscard]] Task<ExtendedExecutionResult> RequestExtension(
        std::shared_ptr<ExtendedExecutionSession> session) override;

    // The SIGTERM path, callable from any thread.
    void RequestCloseAndEnd();

    LinuxApplicationHost(Options options, std::unique_ptr<EventLoop> loop);

protected:
    // Closes the window as SIGTERM does, without asking the app: suspension, then the end.
    [[nodiscard]] Task<bool> Consolidate() override;

private:
    [[nodiscard]] Task<void> CloseAndEnd();
    [[nodiscard]] Task<void> SuspendAndEnd();
    void End(int status);
    void WatchSignals();
    void StopWatchingSignals();

    Options options_;
    std::shared_ptr<UnixAppServiceTransport> appServices_;
    std::unique_ptr<EventLoop> loop_;
    std::atomic<int> status_{0};
    std::atomic<bool> ending_{false};
    std::atomic<bool> watching_{false};
    std::thread signalWatcher_;
};

}  // namespace plat::appmodel
