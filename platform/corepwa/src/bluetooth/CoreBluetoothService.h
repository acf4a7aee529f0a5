#pragma once

// The service base of the core's sessions over a Bluetooth link (SMS, phonebook, HID input).
//
// States: disconnected, connecting, connected, disconnecting. Protocol work (opening and
// closing the link, the sessions' requests) runs on a FIFO worker of the service's own, which
// is never joined from itself. Every reverse call (a completion, a signal, a slot call) comes
// from the core's thread, in the order the work finished. Each request is answered exactly
// once: connect while connected 20001, any other request while not connected 20004,
// disconnect while disconnected 0. When the link is lost, the pending requests answer 20005,
// then dispatchOnDisconnected(20005) goes through the dispatching entry (a program override,
// or the core's own, which emits onDisconnected). The core's own forceDisconnect drops the
// link and answers 0.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BluetoothObjects.h"

namespace plat::corepwa::bluetooth {

inline constexpr std::int32_t kAlreadyConnected = 20001;
inline constexpr std::int32_t kNotConnected = 20004;
inline constexpr std::int32_t kLinkLost = 20005;

// One thread running posted work in order. Destroyed on its own thread (the last reference to
// its service went inside its own work), it lets the thread finish on its own.
class SerialWorker {
public:
    SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;
    ~SerialWorker();

    void Post(std::function<void()> work);

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> queue;
        bool stopping = false;
        // The worker is blocked on `wake`: only then does a post pay for waking it.
        bool sleeping = false;
    };
    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

class CoreBluetoothService : public ServiceCore {
public:
    enum class State { Disconnected, Connecting, Connected, Disconnecting };

    [[nodiscard]] bool HasOwnConnect() const noexcept override { return true; }
    void OwnConnect(std::shared_ptr<PeerCore> peer, void* completion) override;
    void OwnDisconnect(void* completion) override;
    void OwnForceDisconnect(void* completion) override;

    // A protocol request of a session: `work` on the worker once connected, its result the
    // answer; 20004 at once when not connected.
    void Request(void* completion, std::function<std::int32_t()> work);
    // The link went away (the phone, the radio): see above.
    void LinkLost();

    // Lock-free: events of a session ask on every raise, from the raising thread and the worker.
    [[nodiscard]] State CurrentState() const noexcept { return state_.load(std::memory_order_acquire); }

protected:
    // On the worker: opens the link to `peer`, 0 when connected.
    virtual std::int32_t OpenLink(const PeerCore& peer) = 0;
    // On the worker: closes the link.
    virtual void CloseLink() = 0;
    // On the worker, once a successful connect was answered (its answer queued first).
    virtual void LinkOpened() {}
    // Work of the session's own on the worker, in order with the protocol work.
    void PostWork(std::function<void()> work) { worker_.Post(std::move(work)); }

private:
    // Takes the pending completions (answered by the caller).
    [[nodiscard]] std::vector<void*> TakePendingLocked();
    [[nodiscard]] std::shared_ptr<CoreBluetoothService> Shared();

    mutable std::mutex mutex_;
    // Changed only under `mutex_`; read without it by CurrentState.
    std::atomic<State> state_{State::Disconnected};
    std::vector<void*> pending_;
    SerialWorker worker_;
};

}  // namespace plat::corepwa::bluetooth
