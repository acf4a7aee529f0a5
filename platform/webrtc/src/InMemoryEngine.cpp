/*
 * Runs the engine's three event loops and the data channels that stand in for a transport within
 * one process. Send only queues a message at its own end; Drain, called directly or by a timer at
 * a set rate, takes whole messages off the queue and raises them at the linked end. Each end
 * guards its state with its own mutex, and Notify posts events to the signaling loop, so observers
 * run without that mutex held. Opening and closing act on both ends of a pair, one after the
 * other.
 */
#include "plat/webrtc/InMemoryEngine.h"

#include <algorithm>
#include <limits>

namespace plat::webrtc {

InMemoryEngine::InMemoryEngine(std::shared_ptr<IClock> clock)
    : clock_(std::move(clock)),
      network_(EventLoop::Start(kNetworkThreadName)),
      worker_(EventLoop::Start(kWorkerThreadName)),
      signaling_(EventLoop::Start(kSignalingThreadName)) {}

InMemoryEngine::~InMemoryEngine() {
    // Signaling last: drain ticks running on the network thread may still post to it.
    network_.reset();
    worker_.reset();
    signaling_.reset();
}

std::pair<std::shared_ptr<InMemoryDataChannel>, std::shared_ptr<InMemoryDataChannel>>
InMemoryEngine::CreateChannelPair(const std::string& label, const std::string& protocol) {
    auto make = [&] {
        // Both ends notify on the signaling loop and run their drain timers on the network loop.
        return std::make_shared<InMemoryDataChannel>(label, protocol, signaling_->Context(),
                                                     network_->Context(), clock_);
    };
    auto a = make();
    auto b = make();
    InMemoryDataChannel::Link(a, b);
    return {std::move(a), std::move(b)};
}

InMemoryDataChannel::InMemoryDataChannel(std::string label, std::string protocol,
                                         std::shared_ptr<SyncContext> notifications,
                                         std::shared_ptr<SyncContext> timers,
                                         std::shared_ptr<IClock> clock)
    : label_(std::move(label)),
      protocol_(std::move(protocol)),
      notifications_(std::move(notifications)),
      timers_(std::move(timers)),
      clock_(std::move(clock)) {}

InMemoryDataChannel::~InMemoryDataChannel() = default;

// The ends refer to each other weakly, so a pair does not keep itself alive. The two mutexes are
// taken in turn and never together, so no lock order between ends is needed.
void InMemoryDataChannel::Link(const std::shared_ptr<InMemoryDataChannel>& a,
                               const std::shared_ptr<InMemoryDataChannel>& b) {
    {
        std::lock_guard lock(a->mutex_);
        a->peer_ = b;
    }
    std::lock_guard lock(b->mutex_);
    b->peer_ = a;
}

DataState InMemoryDataChannel::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::string InMemoryDataChannel::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::uint64_t InMemoryDataChannel::BufferedAmount() const {
    std::lock_guard lock(mutex_);
    return buffered_;
}

std::uint64_t InMemoryDataChannel::PeakBufferedAmount() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

bool InMemoryDataChannel::Send(DataBuffer buffer) {
    std::lock_guard lock(mutex_);
    if (state_ != DataState::Open) {
        return false;
    }
    // With RefuseSends(2, 1) the next send is taken, the two after it are refused, and later ones
    // are taken again. Sends on an end that is not open use up neither count.
    if (accept_before_refusing_ > 0) {
        --accept_before_refusing_;
    } else if (sends_to_refuse_ > 0) {
        --sends_to_refuse_;
        return false;
    }
    // The size must be read before the buffer is moved into the queue.
    buffered_ += buffer.data.size();
    queue_.push_back(std::move(buffer));
    peak_ = std::max(peak_, buffered_);
    return true;
}

void InMemoryDataChannel::RegisterObserver(std::shared_ptr<DataChannelObserver> observer) {
    if (!observer) {
        return;
    }
    std::lock_guard lock(mutex_);
    // An observer registered twice is still told once.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(std::move(observer));
    }
}

void InMemoryDataChannel::UnregisterObserver(const std::shared_ptr<DataChannelObserver>& observer) {
    std::lock_guard lock(mutex_);
    std::erase(observers_, observer);
}

std::shared_ptr<InMemoryDataChannel> InMemoryDataChannel::Peer() const {
    std::lock_guard lock(mutex_);
    return peer_.lock();
}

// Posts a notification for the observers of this end. The weak pointer lets the end be destroyed
// while the post waits. The list is copied at delivery, so observers registered since the post are
// included, and a handler may register, unregister or send without blocking on the mutex.
template <typename Raise>
void InMemoryDataChannel::Notify(Raise raise) {
    std::weak_ptr<InMemoryDataChannel> weak = weak_from_this();
    // Refused once the engine has stopped: nobody is notified any more.
    (void)notifications_->TryPost([weak, raise = std::move(raise)]() mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::vector<std::shared_ptr<DataChannelObserver>> observers;
        {
            std::lock_guard lock(self->mutex_);
            observers = self->observers_;
        }
        for (const auto& observer : observers) {
            raise(*observer);
        }
    });
}

void InMemoryDataChannel::OpenThisEnd() {
    {
        std::lock_guard lock(mutex_);
        // Only a connecting end can open, so a repeated Open is silent and a closed end stays
        // closed.
        if (state_ != DataState::Connecting) {
            return;
        }
        state_ = DataState::Open;
    }
    Notify([](DataChannelObserver& observer) { observer.StateChange.Raise(); });
}

void InMemoryDataChannel::CloseThisEnd(const std::string& errorText) {
    std::unique_ptr<ITimer> stopped;  // destroyed outside the lock
    {
        std::lock_guard lock(mutex_);
        // The first close wins and keeps its error text; a later one neither changes it nor
        // notifies again.
        if (state_ == DataState::Closed) {
            return;
        }
        state_ = DataState::Closed;
        error_ = errorText;
        // Messages still queued are dropped and will not reach the peer.
        queue_.clear();
        buffered_ = 0;
        stopped = std::move(drain_timer_);
    }
    Notify([](DataChannelObserver& observer) { observer.StateChange.Raise(); });
}

void InMemoryDataChannel::Open() {
    OpenThisEnd();
    if (auto peer = Peer()) {
        peer->OpenThisEnd();
    }
}

void InMemoryDataChannel::Close(const std::string& errorText) {
    CloseThisEnd(errorText);
    if (auto peer = Peer()) {
        peer->CloseThisEnd(errorText);
    }
}

std::uint64_t InMemoryDataChannel::Drain(std::uint64_t maxBytes) {
    // Held until the messages are posted, so that a timer tick and a direct call cannot interleave
    // and deliver messages out of order. It is taken before mutex_, never after it.
    std::lock_guard drain_lock(drain_mutex_);
    std::vector<DataBuffer> moved;
    std::uint64_t moved_bytes = 0;
    std::shared_ptr<InMemoryDataChannel> peer;
    {
        std::lock_guard lock(mutex_);
        // Messages move whole: with a limit of 100 and 60 and 50 bytes queued, the first goes and
        // the second waits, as only 40 remain. The subtraction cannot wrap, because moved_bytes
        // never passes maxBytes.
        while (!queue_.empty() && queue_.front().data.size() <= maxBytes - moved_bytes) {
            moved_bytes += queue_.front().data.size();
            moved.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        buffered_ -= moved_bytes;
        peer = peer_.lock();
    }
    // Tests the list and not the byte count, since empty messages must be delivered too.
    if (moved.empty()) {
        return 0;
    }
    Notify([moved_bytes](DataChannelObserver& observer) {
        observer.BufferedAmountChange.Raise(moved_bytes);
    });
    if (peer) {
        for (auto& message : moved) {
            peer->Notify([message = std::move(message)](DataChannelObserver& observer) {
                observer.Message.Raise(message);
            });
        }
    }
    return moved_bytes;
}

std::uint64_t InMemoryDataChannel::DrainAll() {
    return Drain(std::numeric_limits<std::uint64_t>::max());
}

void InMemoryDataChannel::SetDrainRate(std::uint64_t bytesPerSecond) {
    std::unique_ptr<ITimer> replaced;  // destroyed after the lock is released
    std::lock_guard lock(mutex_);
    drain_rate_ = bytesPerSecond;
    // Credit earned at the old rate does not carry over.
    drain_credit_ = 0;
    replaced = std::move(drain_timer_);
    if (bytesPerSecond == 0) {
        return;
    }
    // The end owns the timer, so a strong pointer in its callback would keep the end alive for as
    // long as the timer exists.
    std::weak_ptr<InMemoryDataChannel> weak = weak_from_this();
    drain_timer_ = clock_->CreateTimer(
        [weak] {
            if (auto self = weak.lock()) {
                self->DrainTick();
            }
        },
        kDrainTick, kDrainTick, timers_);
}

void InMemoryDataChannel::DrainTick() {
    std::uint64_t budget = 0;
    {
        std::lock_guard lock(mutex_);
        if (drain_rate_ == 0) {
            return;
        }
        // At 1000 bytes a second, a tick of 10 ms would give 10 bytes. A rate too low for one byte
        // per tick rounds down to 0 and is raised to 1 below, so it still makes progress.
        const auto per_tick =
            drain_rate_ * static_cast<std::uint64_t>(kDrainTick.count()) / 1'000'000'000ULL;
        // Credit builds up only while something waits, so an idle channel does not burst.
        drain_credit_ = queue_.empty() ? 0 : drain_credit_ + std::max<std::uint64_t>(per_tick, 1);
        // Credit carries over for messages larger than one tick's share: at 10 a tick, a message
        // of 25 bytes goes on the third tick and leaves 5.
        budget = drain_credit_;
    }
    const auto moved = Drain(budget);
    std::lock_guard lock(mutex_);
    // The lock was free during Drain, so SetDrainRate may have reset the credit meanwhile; the min
    // keeps the subtraction from wrapping below zero.
    drain_credit_ -= std::min(drain_credit_, moved);
}

void InMemoryDataChannel::RefuseSends(std::uint32_t count, std::uint32_t after) {
    std::lock_guard lock(mutex_);
    sends_to_refuse_ = count;
    accept_before_refusing_ = after;
}

}  // namespace plat::webrtc
