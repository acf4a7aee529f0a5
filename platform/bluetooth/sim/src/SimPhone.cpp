/*
 * Drives one simulated phone: its range, links, signal, advertising, pairing and RFCOMM services.
 * The object holds two shared pointers, to the simulator core and to the phone's state, so a
 * temporary SimPhone built inside a callback acts on the same phone. State changes are made under
 * the core mutex, which is let go before link events are raised, device records are published or
 * timers are stopped. Links change through SetLinkLocked, and RaiseLinkChanged follows when that
 * call reports a real change.
 */
#include "plat/bluetooth/sim/SimPhone.h"

#include "SimObjects.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/bluetooth/sim/SimGattServer.h"

namespace plat::bluetooth::sim {

using detail::PhoneState;
using detail::SimCore;

namespace {

constexpr std::array<BluetoothTransport, 2> kTransports{BluetoothTransport::Classic,
                                                        BluetoothTransport::LowEnergy};

// Writes the header byte and then the UUID's bytes in the order of its text, skipping dashes and
// other characters that are not hex digits. With 32 digits this adds 17 bytes, which is the length
// MinimalSdpRecord puts in front of it.
void AppendUuid(Bytes& out, const Guid& uuid) {
    // A 128-bit UUID data element: type 3, size index 4.
    out.push_back(0x1C);
    const auto text = uuid.ToString();
    std::size_t digits = 0;
    std::uint8_t byte = 0;
    for (const char c : text) {
        const bool isDigit = (c >= '0' && c <= '9');
        const bool isHex = isDigit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!isHex) {
            continue;
        }
        // OR with 0x20 folds upper case to lower: 'A' is 0x41, becomes 0x61, and 0x61 - 'a' + 10
        // gives 10.
        const auto value = static_cast<std::uint8_t>(isDigit ? c - '0' : (c | 0x20) - 'a' + 10);
        byte = static_cast<std::uint8_t>((byte << 4) | value);
        // A byte goes out at every second digit. For "1F" the first digit leaves 0x01 in byte, and
        // the second makes it 0x1F and pushes it.
        if (++digits % 2 == 0) {
            out.push_back(byte);
            byte = 0;
        }
    }
}

}  // namespace

// Each 0x35 opens a sequence whose next byte counts what follows it, so a changed element means
// changed counts further out. In the protocol list, 12 is 5 bytes for the L2CAP entry plus 7 for
// the RFCOMM entry, which ends in the channel.
Bytes MinimalSdpRecord(const RfcommServiceId& serviceId, std::uint8_t channel) {
    // ServiceClassIDList (0x0001): a sequence of one UUID.
    Bytes classes{0x35, 17};
    AppendUuid(classes, serviceId.Uuid());
    // ProtocolDescriptorList (0x0004): ((L2CAP), (RFCOMM, channel)).
    const Bytes protocols{0x35, 12, 0x35, 3,    0x19, 0x01, 0x00,
                          0x35, 5,  0x19, 0x00, 0x03, 0x08, channel};
    Bytes attributes{0x09, 0x00, 0x01};
    attributes.insert(attributes.end(), classes.begin(), classes.end());
    attributes.insert(attributes.end(), {0x09, 0x00, 0x04});
    attributes.insert(attributes.end(), protocols.begin(), protocols.end());
    // The size is 3 + 19 + 3 + 14 = 39, so it fits the single length byte that 0x35 allows.
    // Content above 255 bytes would need another sequence header.
    Bytes record{0x35, static_cast<std::uint8_t>(attributes.size())};
    record.insert(record.end(), attributes.begin(), attributes.end());
    return record;
}

SimPhone::SimPhone(std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> state)
    : core_(std::move(core)), state_(std::move(state)) {}

std::uint64_t SimPhone::Address(BluetoothTransport transport) const {
    return transport == BluetoothTransport::Classic ? state_->Config.ClassicAddress
                                                    : state_->Config.LeAddress;
}

// The id is built from the adapter's address and the phone's address on this transport, so it
// follows the transport asked for and the adapter the core was created with.
std::string SimPhone::DeviceId(BluetoothTransport transport) const {
    return DeviceIdFor(transport, core_->Options.AdapterAddress, Address(transport));
}

std::shared_ptr<SimGattServer> SimPhone::Gatt() const {
    return std::make_shared<SimGattServer>(core_, state_);
}

void SimPhone::SetName(BluetoothTransport transport, std::string name) {
    {
        std::lock_guard lock(core_->Mutex);
        (transport == BluetoothTransport::Classic ? state_->Config.ClassicName
                                                  : state_->Config.LeName) = std::move(name);
    }
    // The queued callback holds the state itself, so the event can still be raised after this
    // SimPhone is gone.
    auto phone = state_;
    core_->Deliver([phone] { phone->NameChanged.Raise(); });
    core_->PublishRecords(state_);
}

// Leaving range takes both links down. Coming back raises no link directly; that is left to
// RestoreMaintainedLinks once the new range is stored and published.
void SimPhone::SetInRange(bool inRange) {
    std::vector<BluetoothTransport> dropped;
    {
        std::lock_guard lock(core_->Mutex);
        state_->Config.InRange = inRange;
        for (const auto transport : kTransports) {
            // The test of inRange comes first, so SetLinkLocked is not called for a phone entering
            // range. A link that was already down is not added to dropped and raises no event.
            if (!inRange && core_->SetLinkLocked(*state_, transport, false)) {
                dropped.push_back(transport);
            }
        }
    }
    for (const auto transport : dropped) {
        core_->RaiseLinkChanged(state_, transport);
    }
    core_->PublishRecords(state_);
    if (inRange) {
        core_->RestoreMaintainedLinks();
    }
}

// Only the LowEnergy link depends on this setting: turning it off drops that link and leaves a
// Classic link as it was.
void SimPhone::SetConnectable(bool connectable) {
    bool dropped = false;
    {
        std::lock_guard lock(core_->Mutex);
        state_->Config.Connectable = connectable;
        dropped =
            !connectable && core_->SetLinkLocked(*state_, BluetoothTransport::LowEnergy, false);
    }
    if (dropped) {
        core_->RaiseLinkChanged(state_, BluetoothTransport::LowEnergy);
    }
    core_->PublishRecords(state_);
    if (connectable) {
        core_->RestoreMaintainedLinks();
    }
}

// Returns whether the link is up afterwards, not whether this call raised it. A link that was
// already up gives true without a second event.
bool SimPhone::ConnectLink(BluetoothTransport transport) {
    bool changed = false;
    bool up = false;
    {
        std::lock_guard lock(core_->Mutex);
        // After UnpairFromPhone the phone turns down LowEnergy links. SetLinkLocked is then
        // skipped and the current link state is returned.
        if (!(transport == BluetoothTransport::LowEnergy && state_->PhoneForgotPc)) {
            changed = core_->SetLinkLocked(*state_, transport, true);
        }
        up = state_->Of(transport).LinkUp;
    }
    if (changed) {
        core_->RaiseLinkChanged(state_, transport);
    }
    return up;
}

void SimPhone::DropLink(BluetoothTransport transport) {
    bool changed = false;
    {
        std::lock_guard lock(core_->Mutex);
        changed = core_->SetLinkLocked(*state_, transport, false);
    }
    if (changed) {
        core_->RaiseLinkChanged(state_, transport);
    }
}

bool SimPhone::IsLinkUp(BluetoothTransport transport) const {
    std::lock_guard lock(core_->Mutex);
    return state_->Of(transport).LinkUp;
}

void SimPhone::SetSignal(BluetoothTransport transport, std::int16_t dbm) {
    {
        std::lock_guard lock(core_->Mutex);
        state_->Of(transport).Signal = dbm;
    }
    core_->PublishRecords(state_);
}

// A phone out of range sends nothing and reports no error. The mutex covers just the range check
// and is free again before the broadcast.
void SimPhone::Advertise(std::string name, std::vector<Guid> serviceUuids, std::int16_t rssi) {
    {
        std::lock_guard lock(core_->Mutex);
        if (!state_->Config.InRange) {
            return;
        }
    }
    detail::Broadcast(core_, state_->Config.LeAddress,
                      BluetoothLEAdvertisement{std::move(name), std::move(serviceUuids)}, rssi);
}

void SimPhone::AdvertisePeriodically(std::string name, std::vector<Guid> serviceUuids,
                                     std::int16_t rssi, Duration period) {
    // The timer is stored in the phone's state, so a callback owning that state would form a cycle
    // and keep both alive. With weak pointers a tick does nothing once the core or the phone is
    // gone.
    std::weak_ptr<SimCore> weakCore = core_;
    std::weak_ptr<PhoneState> weakPhone = state_;
    auto timer = core_->Options.Clock->CreateTimer(
        [weakCore, weakPhone, name, serviceUuids, rssi] {
            const auto core = weakCore.lock();
            const auto phone = weakPhone.lock();
            if (core && phone) {
                SimPhone(core, phone).Advertise(name, serviceUuids, rssi);
            }
        },
        period, period, core_->Options.Context);
    std::unique_ptr<ITimer> previous;
    {
        std::lock_guard lock(core_->Mutex);
        // The new timer takes the old one's place in one step under the mutex, so a phone has at
        // most one stored advertising timer.
        previous = std::exchange(state_->AdvertisingTimer, std::move(timer));
    }
    // Stopped outside the mutex because a tick locks it in Advertise; a Stop that waited for a
    // running tick while holding it would deadlock.
    if (previous) {
        previous->Stop();
    }
}

void SimPhone::StopAdvertising() {
    std::unique_ptr<ITimer> previous;
    {
        std::lock_guard lock(core_->Mutex);
        // The move leaves the stored pointer null, so a second call finds no timer and does
        // nothing.
        previous = std::move(state_->AdvertisingTimer);
    }
    if (previous) {
        previous->Stop();
    }
}

void SimPhone::SetPairing(BluetoothTransport transport, PairingSetup setup) {
    std::lock_guard lock(core_->Mutex);
    state_->Of(transport).Pairing = std::move(setup);
}

void SimPhone::ConfirmOnPhone() {
    detail::AnswerOnPhone(core_, state_, true);
}

void SimPhone::DenyOnPhone() {
    detail::AnswerOnPhone(core_, state_, false);
}

bool SimPhone::IsPaired(BluetoothTransport transport) const {
    std::lock_guard lock(core_->Mutex);
    return state_->Of(transport).Paired;
}

// Only the phone's side forgets: Paired is untouched, so IsPaired still answers as before, and a
// Classic link stays up.
void SimPhone::UnpairFromPhone() {
    {
        std::lock_guard lock(core_->Mutex);
        state_->PhoneForgotPc = true;
    }
    // The flag is set before the drop, so a ConnectLink that runs in between cannot bring the
    // LowEnergy link up again.
    DropLink(BluetoothTransport::LowEnergy);
}

// Clears the pairing of one transport and drops its link. The SDP cache flag is reset for Classic
// only, and PhoneForgotPc keeps its value.
void SimPhone::UnpairFromPc(BluetoothTransport transport) {
    {
        std::lock_guard lock(core_->Mutex);
        state_->Of(transport).Paired = false;
        if (transport == BluetoothTransport::Classic) {
            state_->SdpCached = false;
        }
    }
    DropLink(transport);
    core_->PublishRecords(state_);
}

Task<void> SimPhone::OfferRfcomm(RfcommServiceId serviceId, RfcommConnectionHandler onConnection) {
    auto listener = net::TcpStreamSocketListener::Create();
    // The listener ends up in the phone's state, so its handler holds weak pointers to avoid a
    // cycle. It is attached before the bind starts, so no connection can arrive without a handler.
    std::weak_ptr<SimCore> weakCore = core_;
    std::weak_ptr<PhoneState> weakPhone = state_;
    (void)listener->ConnectionReceived().Add(
        [weakCore, weakPhone, onConnection](std::shared_ptr<net::IStreamSocket> socket) {
            const auto core = weakCore.lock();
            const auto phone = weakPhone.lock();
            if (!core || !phone) {
                socket->Close();
                return;
            }
            SimPhone reached(core, phone);
            // An incoming socket counts as the phone connecting over Classic, so the link must be
            // up before the service sees it. If it stays down, the socket is closed and
            // onConnection is not called.
            if (!reached.ConnectLink(BluetoothTransport::Classic)) {
                socket->Close();
                return;
            }
            core->Deliver([onConnection, socket] { onConnection(socket); });
        });
    auto bound = listener->BindServiceNameAsync("", net::SocketProtectionLevel::PlainSocket);
    // The phone object may go while the bind runs; the state it names stays.
    const auto core = core_;
    const auto state = state_;
    // After this wait use only locals and parameters, which live in the coroutine frame.
    co_await bound;
    std::shared_ptr<net::TcpStreamSocketListener> replaced;
    {
        std::lock_guard lock(core->Mutex);
        auto& services = state->Services;
        const auto found = std::find_if(
            services.begin(), services.end(),
            [&](const detail::OfferedService& offered) { return offered.Id == serviceId; });
        // Offering the same id again swaps listener and port in the existing entry, so Services
        // keeps one entry per id. The old listener is closed after the mutex is released.
        if (found != services.end()) {
            replaced = std::exchange(found->Listener, listener);
            found->Port = listener->LocalPort();
        } else {
            services.push_back({serviceId, listener, listener->LocalPort()});
        }
    }
    if (replaced) {
        replaced->Close();
    }
}

void SimPhone::ForceSdpError(std::optional<BluetoothError> error) {
    std::lock_guard lock(core_->Mutex);
    state_->ForcedSdpError = error;
}

// Throws when the core has no RFCOMM platform or when the phone cannot reach the PC over Classic.
// The link is raised after the socket connects, so a failed connect leaves it as it was.
Task<std::shared_ptr<net::IStreamSocket>> SimPhone::ConnectToPcService(RfcommServiceId serviceId) {
    if (!core_->Options.Rfcomm) {
        throw InvalidOperationException("The simulator was created without the PC's RFCOMM.");
    }
    {
        std::lock_guard lock(core_->Mutex);
        if (!core_->ReachableLocked(*state_, BluetoothTransport::Classic)) {
            throw PlatformException(BluetoothResults::DeviceNotAvailable,
                                    "The phone cannot reach the PC.");
        }
    }
    const auto service = core_->Options.Rfcomm->DeviceServiceFor(serviceId);
    auto socket = net::CreateTcpStreamSocket();
    auto connected =
        socket->ConnectAsync(service->ConnectionHostName(), service->ConnectionServiceName());
    // The phone object may go while the connect runs.
    SimPhone phone(core_, state_);
    co_await connected;
    (void)phone.ConnectLink(BluetoothTransport::Classic);
    co_return socket;
}

}  // namespace plat::bluetooth::sim
