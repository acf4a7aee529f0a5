#include "plat/devices/DevicePairing.h"

#include <atomic>
#include <mutex>

#include "plat/TaskCompletionSource.h"

namespace plat::devices {
namespace detail {

// The holds on one prompt: the raise itself and each deferral. The answer stands when the
// last one is released; later acceptances and deferrals change nothing.
class PairingRequestState {
public:
    void Accept(std::optional<std::string> pin) {
        std::lock_guard lock(mutex_);
        if (!settled_) {
            answer_ = {true, std::move(pin)};
        }
    }

    [[nodiscard]] bool AddHold() {
        std::lock_guard lock(mutex_);
        if (settled_) {
            return false;
        }
        ++holds_;
        return true;
    }

    void Release() {
        PairingRequestAnswer answer;
        {
            std::lock_guard lock(mutex_);
            if (settled_ || --holds_ > 0) {
                return;
            }
            settled_ = true;
            answer = answer_;
        }
        settled_answer_.TrySetResult(std::move(answer));
    }

    [[nodiscard]] Task<PairingRequestAnswer> Answer() const { return settled_answer_.GetTask(); }

private:
    std::mutex mutex_;
    int holds_ = 1;  // the raise
    bool settled_ = false;
    PairingRequestAnswer answer_;
    TaskCompletionSource<PairingRequestAnswer> settled_answer_{
        TaskCreationOptions::RunContinuationsAsynchronously};
};

}  // namespace detail

class Deferral::Hold {
public:
    explicit Hold(std::shared_ptr<detail::PairingRequestState> state) : state_(std::move(state)) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { Complete(); }

    void Complete() {
        if (state_ && !completed_.exchange(true)) {
            state_->Release();
        }
    }

private:
    std::shared_ptr<detail::PairingRequestState> state_;
    std::atomic<bool> completed_{false};
};

void Deferral::Complete() {
    if (hold_) {
        hold_->Complete();
    }
}

std::shared_ptr<DevicePairingRequestedEventArgs> DevicePairingRequestedEventArgs::Create(
    DevicePairingKinds kind, std::string pin) {
    return std::shared_ptr<DevicePairingRequestedEventArgs>(
        new DevicePairingRequestedEventArgs(kind, std::move(pin)));
}

DevicePairingRequestedEventArgs::DevicePairingRequestedEventArgs(DevicePairingKinds kind,
                                                                 std::string pin)
    : kind_(kind), pin_(std::move(pin)), state_(std::make_shared<detail::PairingRequestState>()) {}

void DevicePairingRequestedEventArgs::Accept() { state_->Accept(std::nullopt); }

void DevicePairingRequestedEventArgs::Accept(std::string pin) { state_->Accept(std::move(pin)); }

Deferral DevicePairingRequestedEventArgs::GetDeferral() {
    return Deferral(std::make_shared<Deferral::Hold>(state_->AddHold() ? state_ : nullptr));
}

Task<PairingRequestAnswer> DevicePairingRequestedEventArgs::AnswerAsync() {
    if (!raise_released_.exchange(true)) {
        state_->Release();
    }
    return state_->Answer();
}

}  // namespace plat::devices
