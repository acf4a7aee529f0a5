#pragma once

// Tells script whether the PC has a Bluetooth radio and in which state it is, and signals
// every change of that state (the event carries nothing; script asks GetBtState again).
//
// Threads: the work of both operations starts on the synchronization context current at
// construction (inline on the caller without one); the radio lookup runs on the Bluetooth
// thread. The platform raises the radio's change on a thread of its own, where only the log
// line is written; the event is raised on the UI thread, gated by IsInvocable. A failing radio
// query fails the operation (logged at err). The radio found and the one-time subscription
// sit under a small mutex; the radio's handler holds this object weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Common/CommonComponent/ISubscribable.h"
#include "plat/Event.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/Radio.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Connectivity {

class RadioStateProvider final : public CommonComponent::Subscribable,
                                 public std::enable_shared_from_this<RadioStateProvider> {
public:
    RadioStateProvider();
    [[nodiscard]] static std::shared_ptr<RadioStateProvider> Create();
    [[nodiscard]] static std::shared_ptr<RadioStateProvider> Create(plat::ioc::Resolver& resolver);

    // The radio's state (RadioState's value), none without a Bluetooth radio.
    [[nodiscard]] plat::Task<std::optional<std::int32_t>> GetBtState();
    // Whether a Bluetooth radio exists; the first call that finds one subscribes to its
    // changes, and no later call subscribes again.
    [[nodiscard]] plat::Task<bool> TryRegisterBtStateChange();

    [[nodiscard]] plat::Event<>& BtStateChanged() noexcept { return _btStateChanged; }
    plat::EventToken add_BtStateChanged(std::function<void()> handler);
    void remove_BtStateChanged(plat::EventToken token);

private:
    using Radio = plat::bluetooth::IRadio;

    [[nodiscard]] static plat::Task<std::shared_ptr<Radio>> FindBtRadio();
    static plat::FireAndForget RunGetBtState(std::shared_ptr<RadioStateProvider> self,
                                             plat::TaskCompletionSource<std::optional<std::int32_t>> done);
    static plat::FireAndForget RunRegister(std::shared_ptr<RadioStateProvider> self,
                                           plat::TaskCompletionSource<bool> done);
    void OnStateChanged(const std::shared_ptr<Radio>& radio);

    const std::shared_ptr<plat::SyncContext> _syncContext;
    plat::Event<> _btStateChanged;
    std::mutex _mutex;
    // guarded by _mutex: the radio object subscribed to, once ever; kept so its subscription
    // lives as long as this object, whatever a later lookup finds
    std::shared_ptr<Radio> _btListener;
    std::shared_ptr<Radio> mRadio;  // guarded by _mutex
};

}  // namespace LinkdeckBtPwa::WebObjects::Connectivity
