#include "ReconnectingService.h"

#include <chrono>
#include <utility>

#include "CoreClock.h"

namespace plat::corepwa::bluetooth {

ReconnectingService::ReconnectingService(std::vector<std::uint32_t> retryIntervals)
    : retryIntervals_(std::move(retryIntervals)) {}

ReconnectingService::~ReconnectingService() {
    std::optional<std::uint64_t> timer;
    {
        std::lock_guard lock(mutex_);
        timer = std::exchange(retryTimer_, std::nullopt);
    }
    if (timer) {
        (void)CoreClock::Instance().Cancel(*timer);
    }
}

void ReconnectingService::OwnConnect(std::shared_ptr<PeerCore> peer, void* completion) {
    {
        std::lock_guard lock(mutex_);
        if (peer) {
            peer_ = peer;
        }
        closing_ = false;
    }
    CoreBluetoothService::OwnConnect(std::move(peer), completion);
}

void ReconnectingService::OwnDisconnect(void* completion) {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    CoreBluetoothService::OwnDisconnect(completion);
}

void ReconnectingService::OwnForceDisconnect(void* completion) {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    CoreBluetoothService::OwnForceDisconnect(completion);
}

void ReconnectingService::LostLink() {
    bool retry = false;
    {
        std::lock_guard lock(mutex_);
        retry = !closing_ && peer_ && !retryIntervals_.empty();
    }
    // The first retry counts from the loss the program hears of.
    if (retry) {
        ScheduleRetry(0);
    }
    LinkLost();
    CloseLink();
}

void ReconnectingService::ScheduleRetry(std::size_t index) {
    if (index >= retryIntervals_.size()) {
        return;
    }
    std::weak_ptr<ReconnectingService> weak =
        std::static_pointer_cast<ReconnectingService>(shared_from_this());
    const auto after = std::chrono::milliseconds(retryIntervals_[index]);
    std::lock_guard lock(mutex_);
    if (retryTimer_) {
        (void)CoreClock::Instance().Cancel(*retryTimer_);
    }
    retryTimer_ = CoreClock::Instance().Schedule(after, [weak, index] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        std::shared_ptr<PeerCore> peer;
        {
            std::lock_guard lock(self->mutex_);
            self->retryTimer_.reset();
            if (self->closing_) {
                return;
            }
            peer = self->peer_;
        }
        if (!peer || self->CurrentState() == State::Connected) {
            return;
        }
        self->ScheduleRetry(index + 1);
        // Behind an attempt still running on the worker.
        self->PostWork([self, peer] {
            if (self->CurrentState() == State::Disconnected) {
                self->CoreBluetoothService::OwnConnect(peer, nullptr);
            }
        });
    });
}

void ReconnectingService::RetryConnect() {
    std::shared_ptr<PeerCore> peer;
    {
        std::lock_guard lock(mutex_);
        peer = peer_;
        closing_ = false;
    }
    if (peer && CurrentState() == State::Disconnected) {
        CoreBluetoothService::OwnConnect(std::move(peer), nullptr);
    }
}

}  // namespace plat::corepwa::bluetooth
