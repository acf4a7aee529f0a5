#pragma once

// Two connected in-memory connectable duplex pipes for tests. Every event of either end is
// raised on the pair's one delivery thread, in send order, never inside the sender's call.
// A message nobody subscribes to is answered with an empty set. Controls: connect and
// disconnect (raising ConnectionStateChanged on both ends), hold one end's answers until
// released, fail the next send, and a record of what each end sent.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "Common/Ipc/IpcExceptions.h"
#include "plat/EventLoop.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Testing {

class MemoryDuplexPipe final : public Ipc::IIpcConnectableDuplexPipe {
public:
    struct Shared {
        std::unique_ptr<plat::EventLoop> loop = plat::EventLoop::Start("MemoryDuplexPipe");
        std::mutex mutex;
        bool connected = true;
    };

    static std::pair<std::shared_ptr<MemoryDuplexPipe>, std::shared_ptr<MemoryDuplexPipe>>
    CreatePair() {
        auto shared = std::make_shared<Shared>();
        auto a = std::make_shared<MemoryDuplexPipe>(shared);
        auto b = std::make_shared<MemoryDuplexPipe>(shared);
        a->_peer = b;
        b->_peer = a;
        return {a, b};
    }

    explicit MemoryDuplexPipe(std::shared_ptr<Shared> shared) : _shared(std::move(shared)) {}

    plat::Task<void> SendMessage(plat::ValueSet message) override {
        return Discard(SendMessageWithResult(std::move(message)));
    }

    plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet message) override {
        plat::TaskCompletionSource<plat::ValueSet> answered(
            plat::TaskCreationOptions::RunContinuationsAsynchronously);
        {
            std::lock_guard lock(_mutex);
            _sent.push_back(message);
            if (_failNext) {
                auto failure = std::exchange(_failNext, nullptr);
                answered.TrySetException(failure);
                return answered.GetTask();
            }
        }
        const auto peer = _peer.lock();
        if (!peer || !IsConnected()) {
            answered.TrySetException(Ipc::IpcException("not connected"));
            return answered.GetTask();
        }
        _shared->loop->Post(
            [peer, message = std::move(message), answered] { peer->Deliver(message, answered); });
        return answered.GetTask();
    }

    MessageReceivedEvent& MessageReceived() override { return _messageReceived; }
    ConnectionStateChangedEvent& ConnectionStateChanged() override { return _stateChanged; }
    bool IsConnected() const override {
        std::lock_guard lock(_shared->mutex);
        return _shared->connected;
    }

    // ---- controls ----
    // Changes the pair's state and raises it on both ends (on the delivery thread).
    void SetConnected(bool connected) {
        {
            std::lock_guard lock(_shared->mutex);
            _shared->connected = connected;
        }
        _shared->loop->Post([self = Self(), peer = _peer.lock(), connected] {
            self->_stateChanged.Raise(connected);
            if (peer) {
                peer->_stateChanged.Raise(connected);
            }
        });
    }
    // This end's answers wait until ReleaseAnswers, then go in order.
    void HoldAnswers() {
        std::lock_guard lock(_mutex);
        _holding = true;
    }
    // As HoldAnswers, and this end's sending of each answer stays under way until then too, as
    // on a transport that completes a send once the peer has it.
    void HoldAnswerSends() {
        std::lock_guard lock(_mutex);
        _holding = true;
        _holdingSends = true;
    }
    void ReleaseAnswers() {
        std::deque<HeldAnswer> held;
        {
            std::lock_guard lock(_mutex);
            _holding = false;
            _holdingSends = false;
            held = std::move(_held);
            _held.clear();
        }
        for (auto& answer : held) {
            _shared->loop->Post([answer] {
                answer.answered.TrySetResult(answer.answer);
                if (answer.sent) {
                    answer.sent->TrySetResult();
                }
            });
        }
    }
    void FailNextSend(std::exception_ptr failure) {
        std::lock_guard lock(_mutex);
        _failNext = std::move(failure);
    }
    [[nodiscard]] std::vector<plat::ValueSet> Sent() const {
        std::lock_guard lock(_mutex);
        return _sent;
    }
    // The answers this end gave to what it received, in order.
    [[nodiscard]] std::vector<plat::ValueSet> Answers() const {
        std::lock_guard lock(_mutex);
        return _answers;
    }
    // Completes once everything posted before has been delivered.
    [[nodiscard]] plat::Task<void> Flush() const {
        plat::TaskCompletionSource<void> flushed(
            plat::TaskCreationOptions::RunContinuationsAsynchronously);
        _shared->loop->Post([flushed] { flushed.TrySetResult(); });
        return flushed.GetTask();
    }
    [[nodiscard]] bool OnDeliveryThread() const { return _shared->loop->HasThreadAccess(); }

private:
    static plat::Task<void> Discard(plat::Task<plat::ValueSet> answered) {
        (void)co_await answered;
    }

    std::shared_ptr<MemoryDuplexPipe> Self() { return _peer.lock()->_peer.lock(); }

    // Delivery thread: raises the message with the function that answers it.
    void Deliver(const plat::ValueSet& message,
                 const plat::TaskCompletionSource<plat::ValueSet>& answered) {
        if (!_messageReceived.HasHandlers()) {
            answered.TrySetResult(plat::ValueSet{});
            return;
        }
        auto self = Self();
        _messageReceived.Raise(message, [self, answered](plat::ValueSet answer) {
            {
                std::lock_guard lock(self->_mutex);
                self->_answers.push_back(answer);
                if (self->_holding) {
                    if (!self->_holdingSends) {
                        self->_held.push_back({answered, std::move(answer), std::nullopt});
                        return plat::CompletedTask();
                    }
                    plat::TaskCompletionSource<void> sent(
                        plat::TaskCreationOptions::RunContinuationsAsynchronously);
                    self->_held.push_back({answered, std::move(answer), sent});
                    return sent.GetTask();
                }
            }
            answered.TrySetResult(std::move(answer));
            return plat::CompletedTask();
        });
    }

    std::shared_ptr<Shared> _shared;
    std::weak_ptr<MemoryDuplexPipe> _peer;
    MessageReceivedEvent _messageReceived;
    ConnectionStateChangedEvent _stateChanged;
    mutable std::mutex _mutex;
    std::vector<plat::ValueSet> _sent;
    std::vector<plat::ValueSet> _answers;
    std::exception_ptr _failNext;
    struct HeldAnswer {
        plat::TaskCompletionSource<plat::ValueSet> answered;
        plat::ValueSet answer;
        std::optional<plat::TaskCompletionSource<void>> sent;
    };
    bool _holding = false;
    bool _holdingSends = false;
    std::deque<HeldAnswer> _held;
};

}  // namespace Brindlewave::Testing
