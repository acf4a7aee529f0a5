// The app's entry point. It starts the kernel (the UI loop on the main thread and the
// thread pool), runs until SIGINT or SIGTERM and shuts down cleanly. The app's components
// are assembled here as they are built.

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "LinkdeckHosting/ProcessBackings.h"
#include "plat/EventLoop.h"
#include "plat/ThreadPool.h"
#include "ObexLib/Testing/PhoneMapService.h"
#include "plat/bluetooth/sim/SimScenario.h"

namespace {

// Blocks the stop signals in every thread (they inherit the mask) and hands them to one
// waiting thread, which asks the UI loop to finish: no work happens in a signal handler.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    }

    // Waits on its own thread; the first stop signal shuts `loop` down gracefully.
    std::thread WatchFor(plat::EventLoop& loop) {
        return std::thread([this, &loop] {
            int received = 0;
            sigwait(&signals_, &received);
            if (received != 0) {
                std::fprintf(stderr, "linkdeck: stopping (%s)\n",
                             received == SIGINT ? "SIGINT" : "SIGTERM");
                (void)loop.ShutdownGracefully();
            }
        });
    }

    // Wakes the watcher when the loop ended for another reason.
    void Release(std::thread& watcher) {
        pthread_kill(watcher.native_handle(), SIGTERM);
        watcher.join();
    }

private:
    sigset_t signals_{};
};

}  // namespace

int main() {
    StopSignals stop_signals;
    // The settings and background-task files shared with the background task host, the
    // package, the Bluetooth platform and the core's OBEX roles, for the whole run.
    LinkdeckHosting::ProcessBackings backings;
    auto ui_loop = plat::EventLoop::OnCurrentThread("MainThread");
    (void)plat::ThreadPool::Default();
    auto watcher = stop_signals.WatchFor(*ui_loop);

    // With LINKDECK_SIM_PHONE naming a fixture, a simulated phone stands in for the radio; the
    // simulator answers on a loop of its own, never on the UI thread.
    std::unique_ptr<plat::EventLoop> bluetooth_loop;
    std::shared_ptr<plat::bluetooth::sim::SimScenario> sim_phone;
    std::vector<std::shared_ptr<ObexLib::Testing::PhoneMapService>> message_access;
    if (const char* fixture = std::getenv(plat::bluetooth::sim::SimScenario::kEnvironmentVariable);
        fixture != nullptr && *fixture != '\0') {
        bluetooth_loop = plat::EventLoop::Start("BluetoothSim");
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = plat::DefaultClock();
        options.Context = bluetooth_loop->Context();
        try {
            sim_phone = plat::bluetooth::sim::SimScenario::InstallFromEnvironment(options);
        } catch (const plat::Exception& error) {
            std::fprintf(stderr, "linkdeck: the simulated phone cannot be loaded: %s\n",
                         error.what());
            stop_signals.Release(watcher);
            return 1;
        }
        try {
            message_access = ObexLib::Testing::PhoneMapService::FromScenario(*sim_phone);
        } catch (const plat::Exception& error) {
            std::fprintf(stderr, "linkdeck: the simulated phone's messages cannot be loaded: %s\n",
                         error.what());
            stop_signals.Release(watcher);
            return 1;
        }
        for (const auto& service : message_access) {
            (void)service->Offer();
        }
        std::printf("linkdeck: simulated Bluetooth with %zu phone(s), %zu with messages.\n",
                    sim_phone->Phones().size(), message_access.size());
    }

    ui_loop->Post([] {
        std::printf(
            "linkdeck: the kernel is running (UI loop on the main thread, thread pool started).\n"
            "linkdeck: the app's components are not assembled yet; press Ctrl+C to stop.\n");
        std::fflush(stdout);
    });
    ui_loop->Run();

    stop_signals.Release(watcher);
    for (const auto& service : message_access) {
        service->Stop();
    }
    message_access.clear();
    sim_phone.reset();
    if (bluetooth_loop) {
        bluetooth_loop->ShutdownGracefully().Wait();
    }
    std::printf("linkdeck: stopped cleanly.\n");
    return 0;
}
