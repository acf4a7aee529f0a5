#pragma once

// A multicast event: handlers are added and removed by token and called in the order they
// were added. Safe from any thread.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace plat {

// Identifies one handler of one event. Zero is never handed out.
struct EventToken {
    std::int64_t value = 0;
    [[nodiscard]] explicit operator bool() const noexcept { return value != 0; }
    friend bool operator==(EventToken, EventToken) = default;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds `handler`; an empty function is ignored and gets the zero token.
    EventToken Add(Handler handler) {
        if (!handler) {
            return {};
        }
        std::lock_guard lock(mutex_);
        const EventToken token{++last_token_};
        handlers_.push_back({token, std::make_shared<const Handler>(std::move(handler))});
        return token;
    }

    // Removes the handler of `token`; unknown or zero tokens are ignored. A raise already in
    // progress on another thread may still call the removed handler once.
    void Remove(EventToken token) {
        std::lock_guard lock(mutex_);
        std::erase_if(handlers_, [token](const Entry& entry) { return entry.token == token; });
    }

    // Calls every handler registered when the raise began, in order, outside the lock, so
    // handlers may add or remove handlers (of this event too). A handler that throws ends the
    // raise; the exception reaches the raiser.
    void Raise(Args... args) const {
        for (const auto& handler : Snapshot()) {
            (*handler)(args...);
        }
    }

    [[nodiscard]] bool HasHandlers() const {
        std::lock_guard lock(mutex_);
        return !handlers_.empty();
    }

    [[nodiscard]] std::size_t HandlerCount() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

private:
    struct Entry {
        EventToken token;
        std::shared_ptr<const Handler> handler;
    };

    [[nodiscard]] std::vector<std::shared_ptr<const Handler>> Snapshot() const {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<const Handler>> snapshot;
        snapshot.reserve(handlers_.size());
        for (const auto& entry : handlers_) {
            snapshot.push_back(entry.handler);
        }
        return snapshot;
    }

    mutable std::mutex mutex_;
    std::vector<Entry> handlers_;
    std::int64_t last_token_ = 0;
};

// Removes a handler from its event when the registration ends. The event must outlive it.
template <typename... Args>
class EventRegistration {
public:
    EventRegistration() = default;
    EventRegistration(Event<Args...>& event, typename Event<Args...>::Handler handler)
        : event_(&event), token_(event.Add(std::move(handler))) {}
    EventRegistration(EventRegistration&& other) noexcept
        : event_(std::exchange(other.event_, nullptr)), token_(std::exchange(other.token_, {})) {}
    EventRegistration& operator=(EventRegistration&& other) noexcept {
        if (this != &other) {
            Reset();
            event_ = std::exchange(other.event_, nullptr);
            token_ = std::exchange(other.token_, {});
        }
        return *this;
    }
    ~EventRegistration() { Reset(); }

    void Reset() {
        if (event_ != nullptr) {
            event_->Remove(token_);
            event_ = nullptr;
            token_ = {};
        }
    }

private:
    Event<Args...>* event_ = nullptr;
    EventToken token_;
};

}  // namespace plat
