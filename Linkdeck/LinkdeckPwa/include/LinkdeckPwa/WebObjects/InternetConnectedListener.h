#pragma once

// Tells the page that the PC has reached the internet: the host calls OnInternetConnected when
// the app's internet-available background trigger fires. Unlike the other subscribable web
// objects it starts switched off (IsInvocable false), so nothing is raised until the session
// has set the page up. InternetConnected is raised on the caller's thread.

#include <atomic>
#include <functional>

#include <plat/Event.h>

#include "Common/CommonComponent/ISubscribable.h"

namespace LinkdeckPwa::WebObjects {

using InternetConnectedDelegate = std::function<void()>;

class IInternetConnectedListener {
public:
    IInternetConnectedListener() = default;
    IInternetConnectedListener(const IInternetConnectedListener&) = delete;
    IInternetConnectedListener& operator=(const IInternetConnectedListener&) = delete;
    virtual ~IInternetConnectedListener() = default;

    virtual void OnInternetConnected() = 0;
};

class InternetConnectedListener final : public IInternetConnectedListener, public CommonComponent::ISubscribable {
public:
    // Raises InternetConnected while invocable; with handlers but switched off, logs
    // "not invoking: InternetConnected due to policy" and raises nothing. A handler's failure
    // reaches the caller.
    void OnInternetConnected() override;

    [[nodiscard]] bool IsInvocable() const noexcept override { return _isInvocable.load(std::memory_order_acquire); }
    void SetIsInvocable(bool value) noexcept override { _isInvocable.store(value, std::memory_order_release); }

    plat::EventToken add_InternetConnected(InternetConnectedDelegate handler) {
        return _internetConnected.Add(std::move(handler));
    }
    void remove_InternetConnected(plat::EventToken token) { _internetConnected.Remove(token); }

private:
    plat::Event<> _internetConnected;
    std::atomic<bool> _isInvocable{false};
};

}  // namespace LinkdeckPwa::WebObjects
