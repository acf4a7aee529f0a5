#pragma once

// The WebRTC engine as this system runs it: channels live in memory, and a test (or the
// in-process peer) decides when queued bytes reach the other end. There is no other backing
// on Linux.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plat/Clock.h"
#include "plat/EventLoop.h"
#include "plat/webrtc/DataChannel.h"

namespace plat::webrtc {

class InMemoryDataChannel;

// Owns the engine's three threads, made in this order: "pc_network_thread",
// "pc_worker_thread", "pc_signaling_thread". Every observer notification is posted to the
// signaling thread; drain-rate timers fire on the network thread. Destroying the engine stops
// its threads: channels that outlive it keep working as values but notify nobody.
class InMemoryEngine {
public:
    static constexpr const char* kNetworkThreadName = "pc_network_thread";
    static constexpr const char* kWorkerThreadName = "pc_worker_thread";
    static constexpr const char* kSignalingThreadName = "pc_signaling_thread";

    explicit InMemoryEngine(std::shared_ptr<IClock> clock = DefaultClock());
    InMemoryEngine(const InMemoryEngine&) = delete;
    InMemoryEngine& operator=(const InMemoryEngine&) = delete;
    ~InMemoryEngine();

    [[nodiscard]] EventLoop& NetworkThread() const noexcept { return *network_; }
    [[nodiscard]] EventLoop& WorkerThread() const noexcept { return *worker_; }
    [[nodiscard]] EventLoop& SignalingThread() const noexcept { return *signaling_; }
    [[nodiscard]] const std::shared_ptr<IClock>& Clock() const noexcept { return clock_; }

    // Two ends of one channel, both Connecting, each delivering what the other sends.
    [[nodiscard]] std::pair<std::shared_ptr<InMemoryDataChannel>,
                            std::shared_ptr<InMemoryDataChannel>>
    CreateChannelPair(const std::string& label, const std::string& protocol);

private:
    std::shared_ptr<IClock> clock_;
    std::unique_ptr<EventLoop> network_;
    std::unique_ptr<EventLoop> worker_;
    std::unique_ptr<EventLoop> signaling_;
};

// One end of an in-memory channel. Sent messages wait in this end's queue (counted by
// BufferedAmount) until a drain moves them to the peer. Safe from any thread.
class InMemoryDataChannel final : public DataChannel,
                                  public std::enable_shared_from_this<InMemoryDataChannel> {
public:
    // How often a drain rate is applied.
    static constexpr Duration kDrainTick = std::chrono::milliseconds(10);

    // Made by InMemoryEngine::CreateChannelPair.
    InMemoryDataChannel(std::string label, std::string protocol,
                        std::shared_ptr<SyncContext> notifications,
                        std::shared_ptr<SyncContext> timers, std::shared_ptr<IClock> clock);
    ~InMemoryDataChannel() override;

    [[nodiscard]] std::string Label() const override { return label_; }
    [[nodiscard]] std::string Protocol() const override { return protocol_; }
    [[nodiscard]] DataState State() const override;
    [[nodiscard]] std::string Error() const override;
    [[nodiscard]] std::uint64_t BufferedAmount() const override;

    // Accepted only while Open and not refused (RefuseSends); grows BufferedAmount by the
    // payload size.
    [[nodiscard]] bool Send(DataBuffer buffer) override;

    void RegisterObserver(std::shared_ptr<DataChannelObserver> observer) override;
    void UnregisterObserver(const std::shared_ptr<DataChannelObserver>& observer) override;

    // --- Test controls ---

    // Both ends go from Connecting to Open and notify their observers.
    void Open();
    // Both ends become Closed with `errorText` as their error, drop what they still queue
    // (BufferedAmount 0) and notify. A closed end stays closed.
    void Close(const std::string& errorText = {});

    // Moves whole queued messages, front to back while the next one fits in what is left of
    // `maxBytes`, to the peer. BufferedAmount drops at once; then one buffered-amount change
    // (the moved size) is posted to this end's observers and one message notification per
    // message to the peer's. Returns the bytes moved.
    std::uint64_t Drain(std::uint64_t maxBytes);
    std::uint64_t DrainAll();
    // Drains at about `bytesPerSecond` on the engine clock, every kDrainTick; 0 (the default)
    // leaves draining to the test.
    void SetDrainRate(std::uint64_t bytesPerSecond);
    // After `after` more accepted sends, the next `count` sends return false.
    void RefuseSends(std::uint32_t count, std::uint32_t after = 0);
    // The largest BufferedAmount this end has reached.
    [[nodiscard]] std::uint64_t PeakBufferedAmount() const;

    // Internal: joins two fresh ends.
    static void Link(const std::shared_ptr<InMemoryDataChannel>& a,
                     const std::shared_ptr<InMemoryDataChannel>& b);

private:
    [[nodiscard]] std::shared_ptr<InMemoryDataChannel> Peer() const;
    void OpenThisEnd();
    void CloseThisEnd(const std::string& errorText);
    void DrainTick();
    // Posts to the engine's signaling thread a raise on the observers registered then.
    template <typename Raise>
    void Notify(Raise raise);

    const std::string label_;
    const std::string protocol_;
    const std::shared_ptr<SyncContext> notifications_;
    const std::shared_ptr<SyncContext> timers_;
    const std::shared_ptr<IClock> clock_;

    mutable std::mutex mutex_;
    DataState state_ = DataState::Connecting;
    std::string error_;
    std::deque<DataBuffer> queue_;
    std::uint64_t buffered_ = 0;
    std::uint64_t peak_ = 0;
    std::uint32_t accept_before_refusing_ = 0;
    std::uint32_t sends_to_refuse_ = 0;
    std::uint64_t drain_rate_ = 0;
    std::uint64_t drain_credit_ = 0;
    std::unique_ptr<ITimer> drain_timer_;
    std::weak_ptr<InMemoryDataChannel> peer_;
    std::vector<std::shared_ptr<DataChannelObserver>> observers_;
    // Serializes drains end to end, so messages reach the peer in queue order.
    std::mutex drain_mutex_;
};

}  // namespace plat::webrtc
