#pragma once

// Tells the desktop companion the log settings each time the pipe to it connects:
// {"class": "log", "LogLevel": <Int32>, "Private": <Bool, private values may be logged>}.
// Nothing is sent on a disconnection. The message is built and sent on the main dispatcher
// (the UI thread).
//
// Threads: SetPipe and SendSettings from any thread; the connection handler runs on whatever
// thread the pipe raises it. Must be owned by a std::shared_ptr (the handler holds it weakly).

#include <memory>
#include <mutex>
#include <string_view>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "Common/Logging/Logger.h"
#include "plat/Event.h"

namespace LinkdeckSession::Log {

class LogLevelNotifier : public std::enable_shared_from_this<LogLevelNotifier> {
public:
    static constexpr std::string_view kClassKey = "class";
    static constexpr std::string_view kClassValue = "log";
    static constexpr std::string_view kLogLevelKey = "LogLevel";
    static constexpr std::string_view kPrivateKey = "Private";

    LogLevelNotifier() = default;
    ~LogLevelNotifier();
    LogLevelNotifier(const LogLevelNotifier&) = delete;
    LogLevelNotifier& operator=(const LogLevelNotifier&) = delete;

    // Keeps `pipe` (null: none) and subscribes its connection changes, after unsubscribing
    // the pipe held before; the same pipe twice stays subscribed once.
    void SetPipe(std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe);

    // On a connection: sends the settings of the external configuration.
    void OnConnectionStateChanged(bool connected);

    // Without a pipe, logs "Pipe not set" at err. Otherwise posts the sending to the main
    // dispatcher and returns; a failure there is logged at err as "ex=<text>".
    void SendSettings(Brindlewave::UiCommon::level_enum level, bool privateEnabled);

private:
    void Unsubscribe();

    std::mutex mutex_;
    std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe_;
    plat::EventToken token_{};
};

}  // namespace LinkdeckSession::Log
