#pragma once

// One simulated phone: its identity and presence, its links, pairing, the RFCOMM services it
// offers and its GATT server. Every control may be called from any thread; the platform's
// objects see the change through events posted to the simulator's event context.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/bluetooth/BluetoothTypes.h"
#include "plat/bluetooth/Rfcomm.h"
#include "plat/bluetooth/sim/SimTypes.h"
#include "plat/net/StreamSocket.h"

namespace plat::bluetooth::sim {

namespace detail {
class SimCore;
struct PhoneState;
}  // namespace detail

// Well-known RFCOMM services a phone offers.
namespace PhoneServices {
inline constexpr std::uint32_t MessageAccessServer = 0x1132;
inline constexpr std::uint32_t PhonebookServer = 0x112F;
inline constexpr std::uint32_t HandsFreeAudioGateway = 0x111F;
}  // namespace PhoneServices

class SimGattServer;

using RfcommConnectionHandler = std::function<void(std::shared_ptr<net::IStreamSocket>)>;

class SimPhone {
public:
    SimPhone(std::shared_ptr<detail::SimCore> core, std::shared_ptr<detail::PhoneState> state);

    [[nodiscard]] std::uint64_t Address(BluetoothTransport transport) const;
    [[nodiscard]] std::string DeviceId(BluetoothTransport transport) const;

    // --- Presence and links.
    void SetName(BluetoothTransport transport, std::string name);
    // Out of range drops both links.
    void SetInRange(bool inRange);
    void SetConnectable(bool connectable);
    // Brings the link up when the phone is reachable over `transport`; false otherwise.
    bool ConnectLink(BluetoothTransport transport);
    void DropLink(BluetoothTransport transport);
    [[nodiscard]] bool IsLinkUp(BluetoothTransport transport) const;
    void SetSignal(BluetoothTransport transport, std::int16_t dbm);
    // One advertisement, heard by the PC's started watchers while the phone is in range.
    void Advertise(std::string name, std::vector<Guid> serviceUuids, std::int16_t rssi);
    // The same every `period` on the simulator's clock, until StopAdvertising.
    void AdvertisePeriodically(std::string name, std::vector<Guid> serviceUuids, std::int16_t rssi,
                               Duration period);
    void StopAdvertising();

    // --- Pairing.
    void SetPairing(BluetoothTransport transport, PairingSetup setup);
    // Answers a ceremony that waits for the phone's user.
    void ConfirmOnPhone();
    void DenyOnPhone();
    [[nodiscard]] bool IsPaired(BluetoothTransport transport) const;
    // The phone forgets the PC on both transports; the PC keeps its record (still paired
    // there), and the LE link drops.
    void UnpairFromPhone();
    // The PC forgets the phone on `transport`.
    void UnpairFromPc(BluetoothTransport transport);

    // --- SDP and RFCOMM.
    // Starts listening for `serviceId`; each connection's phone end goes to `onConnection` on
    // the event context. Completes once the service accepts connections.
    [[nodiscard]] Task<void> OfferRfcomm(RfcommServiceId serviceId,
                                         RfcommConnectionHandler onConnection);
    // SDP queries answer `error` until cleared with none.
    void ForceSdpError(std::optional<BluetoothError> error);
    // Connects to a service the PC advertises; fails when the phone cannot reach the PC.
    [[nodiscard]] Task<std::shared_ptr<net::IStreamSocket>> ConnectToPcService(
        RfcommServiceId serviceId);

    // The phone's GATT server.
    [[nodiscard]] std::shared_ptr<SimGattServer> Gatt() const;

    [[nodiscard]] const std::shared_ptr<detail::PhoneState>& State() const { return state_; }

private:
    std::shared_ptr<detail::SimCore> core_;
    std::shared_ptr<detail::PhoneState> state_;
};

// A minimal well-formed SDP service record for `serviceId`: the service class id list and an
// RFCOMM protocol descriptor list naming `channel`.
[[nodiscard]] Bytes MinimalSdpRecord(const RfcommServiceId& serviceId, std::uint8_t channel);

}  // namespace plat::bluetooth::sim
