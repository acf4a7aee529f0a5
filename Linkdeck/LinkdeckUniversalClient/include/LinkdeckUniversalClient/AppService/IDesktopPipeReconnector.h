#pragma once

// Relaunches the desktop companion when its app-service connection drops.
//
// Threads: any; both calls return at once.

namespace LinkdeckUniversalClient::AppService {

class IDesktopPipeReconnector {
public:
    IDesktopPipeReconnector() = default;
    IDesktopPipeReconnector(const IDesktopPipeReconnector&) = delete;
    IDesktopPipeReconnector& operator=(const IDesktopPipeReconnector&) = delete;
    virtual ~IDesktopPipeReconnector() = default;

    // Cancels a relaunch waiting for its delay.
    virtual void Cancel() = 0;
    // Starts the companion now, without waiting for the launch to end.
    virtual void Reconnect() = 0;
};

}  // namespace LinkdeckUniversalClient::AppService
