#pragma once

// Cooperative cancellation: a source cancels, tokens observe, registrations call back.
//
// - Callbacks registered before Cancel() run once, inside Cancel(), on the cancelling thread,
//   newest first. A callback registered after Cancel() runs at once, inside Register().
// - Ending a registration (its destructor or Dispose()) before its callback ran removes it.
//   While the callback runs on another thread, Dispose() waits for it to finish, so the
//   callback's captures stay valid; from inside the callback itself it does not wait.
// - Cancel() runs every callback even when some throw, then throws plat::AggregateException
//   of their failures.
// Sources and tokens are cheap copyable handles to one shared state; all of it is safe
// from any thread.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace plat {

class IClock;

namespace detail {
class CancellationState;
}

class CancellationRegistration {
public:
    CancellationRegistration() noexcept = default;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state,
                             std::uint64_t id) noexcept
        : state_(std::move(state)), id_(id) {}
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration() { Dispose(); }

    // Removes the callback (waiting for it if it is running on another thread). Idempotent.
    void Dispose() noexcept;
    // Removes the callback without waiting; true when it had not run and never will.
    bool Unregister() noexcept;

private:
    std::weak_ptr<detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

class CancellationToken {
public:
    // The token that is never canceled (CancellationToken::None()).
    CancellationToken() noexcept = default;
    [[nodiscard]] static CancellationToken None() noexcept { return {}; }

    [[nodiscard]] bool IsCancellationRequested() const noexcept;
    [[nodiscard]] bool CanBeCanceled() const noexcept { return state_ != nullptr; }
    // Throws plat::OperationCanceledException when cancellation was requested.
    void ThrowIfCancellationRequested() const;

    // See the header comment for when `callback` runs. A token that can never be canceled
    // returns an empty registration and never calls back.
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

    friend bool operator==(const CancellationToken&, const CancellationToken&) = default;

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) noexcept
        : state_(std::move(state)) {}

    std::shared_ptr<detail::CancellationState> state_;
};

class CancellationTokenSource {
public:
    CancellationTokenSource();

    [[nodiscard]] CancellationToken Token() const noexcept { return CancellationToken(state_); }
    [[nodiscard]] bool IsCancellationRequested() const noexcept;

    // Requests cancellation; only the first call runs the callbacks.
    void Cancel();
    // Cancels after `delay` measured by `clock` (the process's default clock when null).
    // A later call replaces the earlier schedule; once canceled it does nothing.
    void CancelAfter(std::chrono::nanoseconds delay, std::shared_ptr<IClock> clock = nullptr);

    // A source canceled when any of `tokens` is, or when it is canceled itself.
    [[nodiscard]] static CancellationTokenSource CreateLinked(
        std::initializer_list<CancellationToken> tokens);
    [[nodiscard]] static CancellationTokenSource CreateLinked(
        const std::vector<CancellationToken>& tokens);

private:
    std::shared_ptr<detail::CancellationState> state_;
};

}  // namespace plat
