#pragma once

// The core's Bluetooth HID link with the phone: the PC is the HID input device, and the client
// sends the phone what the program raises through the input context it was given. A service
// of the Bluetooth module (its onDisconnected and onEventError come from there) whose own
// level is a share of its own; nothing of it is overridable, so the core never calls the
// program through it.
//
// Outcomes of connect, disconnect and forceDisconnect and the signals' listeners run on the
// UI thread, after the call that started them returned; an error code of 0 is success.
// Every operation checks for a failure the core raised during its call; Dispose releases the
// client's own share, then the base part's. The context stays shared with the core: the
// program keeps its proxy for as long as the client may call it.

#include <cstdint>
#include <memory>

#include "CoreSwigUwp/SharedLevel.h"
#include "CoreSwigUwp/bluetooth/IBluetoothService.h"
#include "CoreSwigUwp/common/KVStore.h"
#include "CoreSwigUwp/input/IInputContext.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"

namespace Brindlewave::Swig::input {

class HidInputClient : private SharedLevel<InputPINVOKE, rows::delete_HidInputClient>,
                       public bluetooth::IBluetoothService {
public:
    // Configuration keys: "hint" ("ios" or "android") and "apple" (bool).
    static constexpr const char* kHintKey = "hint";
    static constexpr const char* kAppleKey = "apple";

    // A new core client from `config` (null passes a null handle, which the core refuses);
    // the store stays the caller's.
    explicit HidInputClient(const common::KVStore* config);
    // A proxy over an existing core client; the base part owns the share its upcast makes.
    HidInputClient(void* cPtr, bool cMemoryOwn);
    ~HidInputClient() override;

    [[nodiscard]] static void* getCPtr(const HidInputClient* client) noexcept {
        return client == nullptr ? nullptr : client->LevelHandle();
    }

    // Borrowed signals: a new proxy per read, none for a null handle.
    [[nodiscard]] std::shared_ptr<common::SignalErrorCodeCallback> onHidSdpRefresh() const;
    [[nodiscard]] std::shared_ptr<common::SignalVoidCallback> onConnected() const;

    void connect(Peer peer, Completion callback) override;
    void disconnect(Completion callback) override;
    void forceDisconnect(Completion callback) override;
    void setInputContext(const IInputContext* context);
    void setHidRemoteSdpRefresh(bool refresh);
    void setIdleTimeout(std::uint64_t ms);
    void resumeConnection();
    void pauseConnection();

    void Dispose() override;

private:
    [[nodiscard]] void* Own() const noexcept { return LevelHandle(); }
};

}  // namespace Brindlewave::Swig::input
