#pragma once

// An object whose script events may be switched off: while `IsInvocable` is false, events it
// raises through DelegateExtensions::InvokeConditionally reach no handler. The session
// teardown switches it off and on again from its own thread while events are raised on
// others, so implementations read and write it atomically.

#include <atomic>

namespace CommonComponent {

class ISubscribable {
public:
    ISubscribable() = default;
    ISubscribable(const ISubscribable&) = delete;
    ISubscribable& operator=(const ISubscribable&) = delete;
    virtual ~ISubscribable() = default;

    [[nodiscard]] virtual bool IsInvocable() const noexcept = 0;
    virtual void SetIsInvocable(bool value) noexcept = 0;
};

// The usual implementation: initially true, atomic. The base is virtual so that an object may
// also implement an interface that extends ISubscribable and still have one gate.
class Subscribable : public virtual ISubscribable {
public:
    [[nodiscard]] bool IsInvocable() const noexcept override {
        return _isInvocable.load(std::memory_order_acquire);
    }
    void SetIsInvocable(bool value) noexcept override {
        _isInvocable.store(value, std::memory_order_release);
    }

private:
    std::atomic<bool> _isInvocable{true};
};

}  // namespace CommonComponent
