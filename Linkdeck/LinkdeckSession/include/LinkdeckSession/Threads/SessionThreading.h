#pragma once

// The background task's wait for the session's dispatchers to run dry: before it starts and
// before it tears down, so that no posted work is still running when its deferral completes.
// It creates no thread: it waits for the Bluetooth dispatcher and then for the main
// dispatcher, as they are at the call; "BluetoothThread" and "MainThread" are only the labels
// of its log lines.
//
// Only dedicated dispatchers are waited for (the window process's UI dispatcher is not), and
// a wait asked for on a dispatcher's own thread is skipped, since it would wait for itself.
//
// Threads: any; holds no state.

#include <memory>
#include <string>
#include <string_view>

#include "Common/Threading/IDispatcher.h"
#include "plat/Task.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Threads {

class SessionThreading final {
public:
    static constexpr std::string_view kBluetoothThread = "BluetoothThread";
    static constexpr std::string_view kMainThread = "MainThread";

    [[nodiscard]] static std::shared_ptr<SessionThreading> Create(plat::ioc::Resolver& resolver);

    // The Bluetooth dispatcher, then the main one, strictly in turn. A failure of either
    // wait is logged (" failed waiting on idle: <message>") and ends the call normally.
    [[nodiscard]] plat::Task<void> WaitForIdle();

    // Completes when `dispatcher` has finished what was queued at the call; at once when it
    // is none or not a DedicatedDispatcher, or when called on its own thread.
    [[nodiscard]] static plat::Task<void> WaitOnDispatcher(
        std::string name, std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher);
};

}  // namespace LinkdeckSession::Threads
