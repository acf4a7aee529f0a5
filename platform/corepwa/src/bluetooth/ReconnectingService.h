#pragma once

// A session of the service base that connects again after a link loss it did not ask for:
// one retry per interval (milliseconds of the core's clock) in turn, each timer scheduling
// the next before its own attempt, which waits on the worker behind one still running; a
// session found connected or closing ends the series. retryConnect tries at once. The
// message-access and phonebook sessions share it; without intervals nothing is retried.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "CoreBluetoothService.h"

namespace plat::corepwa::bluetooth {

class ReconnectingService : public CoreBluetoothService {
public:
    explicit ReconnectingService(std::vector<std::uint32_t> retryIntervals);
    ~ReconnectingService() override;

    void OwnConnect(std::shared_ptr<PeerCore> peer, void* completion) override;
    void OwnDisconnect(void* completion) override;
    void OwnForceDisconnect(void* completion) override;

    // Connects again now to the last peer, when disconnected.
    void RetryConnect();

protected:
    // On the worker, when the phone dropped the link: schedules the retries, then reports the
    // loss (LinkLost) and closes what is left of the link.
    void LostLink();

private:
    void ScheduleRetry(std::size_t index);

    const std::vector<std::uint32_t> retryIntervals_;
    std::mutex mutex_;
    std::shared_ptr<PeerCore> peer_;  // the last peer connected, for retries
    std::optional<std::uint64_t> retryTimer_;
    bool closing_ = false;  // a disconnect asked for: no retry
};

}  // namespace plat::corepwa::bluetooth
