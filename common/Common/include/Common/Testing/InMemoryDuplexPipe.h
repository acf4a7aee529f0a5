#pragma once

// A request/response pipe that stays in the process: it records what is sent, answers each
// request with a function the test sets (which may throw to fail the request), and delivers
// the companion's unsolicited messages when the test says. Safe from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "Common/Ipc/IIpcDuplexPipe.h"

namespace Brindlewave::Testing {

class InMemoryDuplexPipe final : public Ipc::IIpcDuplexPipe {
public:
    using Answer = std::function<plat::ValueSet(const plat::ValueSet& request)>;

    // Without an answer every request gets an empty reply.
    explicit InMemoryDuplexPipe(Answer answer = {}) : answer_(std::move(answer)) {}

    plat::Task<void> SendMessage(plat::ValueSet message) override {
        Record(std::move(message));
        co_return;
    }
    plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet message) override {
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            answer = answer_;
        }
        Record(message);
        if (!answer) {
            co_return plat::ValueSet{};
        }
        co_return answer(message);
    }
    [[nodiscard]] MessageReceivedEvent& MessageReceived() override { return received_; }

    void SetAnswer(Answer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    // Raises MessageReceived on the calling thread; the answer function does nothing.
    void Deliver(const plat::ValueSet& message) {
        const Ipc::Respond ignore = [](plat::ValueSet) -> plat::Task<void> { co_return; };
        received_.Raise(message, ignore);
    }
    [[nodiscard]] std::vector<plat::ValueSet> Sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    // Waits until `count` messages were sent or `deadline` passed; whether they were.
    [[nodiscard]] bool WaitForSent(std::size_t count,
                                   std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return sent_.size() >= count; });
    }

private:
    void Record(plat::ValueSet message) {
        {
            std::lock_guard lock(mutex_);
            sent_.push_back(std::move(message));
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Answer answer_;
    std::vector<plat::ValueSet> sent_;
    MessageReceivedEvent received_;
};

}  // namespace Brindlewave::Testing
