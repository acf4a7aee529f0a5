/*
 * Holds the simulated adapter, radio and phones in one object and turns changes of their state
 * into events and device records. Methods whose names end in Locked expect the caller to hold
 * Mutex; the other SimCore methods here take it themselves, so they must be called without it. A
 * link change goes from SetLinkLocked, under the lock, to RaiseLinkChanged after it is released,
 * and on to PublishRecords, which refreshes the device store. Deliver and After count work in
 * Pending, and Finished counts it off and wakes the idle waiters at zero.
 */
#include "SimCore.h"

#include "SimObjects.h"

#include <fmt/format.h>

#include "plat/bluetooth/BluetoothPlatform.h"

namespace plat::bluetooth::sim {

const char* ToString(SimOperation operation) noexcept {
    switch (operation) {
        case SimOperation::BluetoothDeviceFromId:
            return "BluetoothDeviceFromId";
        case SimOperation::BluetoothDeviceFromAddress:
            return "BluetoothDeviceFromAddress";
        case SimOperation::LeDeviceFromId:
            return "LeDeviceFromId";
        case SimOperation::LeDeviceFromAddress:
            return "LeDeviceFromAddress";
        case SimOperation::GetRfcommServices:
            return "GetRfcommServices";
        case SimOperation::GetGattServices:
            return "GetGattServices";
        case SimOperation::GetCharacteristics:
            return "GetCharacteristics";
        case SimOperation::GattSessionFromId:
            return "GattSessionFromId";
        case SimOperation::ReadValue:
            return "ReadValue";
        case SimOperation::WriteValue:
            return "WriteValue";
        case SimOperation::WriteCccd:
            return "WriteCccd";
        case SimOperation::Pair:
            return "Pair";
        case SimOperation::Unpair:
            return "Unpair";
        case SimOperation::GetRadios:
            return "GetRadios";
        case SimOperation::GetDefaultAdapter:
            return "GetDefaultAdapter";
        case SimOperation::SetRadioState:
            return "SetRadioState";
    }
    // Reached when the value matches none of the cases, for instance an integer cast to the enum,
    // so callers get a printable string and not null.
    return "?";
}

namespace detail {

SimCore::SimCore(SimPlatformOptions options) : Options(std::move(options)) {}

// The adapter, the radio and the range count for both transports, while Connectable matters for LE
// alone. A phone in range with Connectable false is therefore reachable over Classic but not over
// LE.
bool SimCore::ReachableLocked(const PhoneState& phone, BluetoothTransport transport) const {
    if (!HasAdapter || !HasRadio || Radio != RadioState::On || !phone.Config.InRange) {
        return false;
    }
    return transport == BluetoothTransport::Classic || phone.Config.Connectable;
}

// Compares the address of the given transport only, so a phone's LE address is not found by a
// Classic search. The first match wins, and null means that no phone has the address.
std::shared_ptr<PhoneState> SimCore::FindLocked(BluetoothTransport transport,
                                                std::uint64_t address) const {
    for (const auto& phone : Phones) {
        const auto own = transport == BluetoothTransport::Classic ? phone->Config.ClassicAddress
                                                                  : phone->Config.LeAddress;
        if (own == address) {
            return phone;
        }
    }
    return nullptr;
}

// Faults are used up in the order they were queued, one per call. With Fail and then Delay queued
// for an operation, its first call fails, its second is delayed and its third gets nullopt. A
// drained queue stays in the map, hence the check for an empty one.
std::optional<Fault> SimCore::TakeFaultLocked(SimOperation operation) {
    const auto found = Faults.find(operation);
    if (found == Faults.end() || found->second.empty()) {
        return std::nullopt;
    }
    auto fault = found->second.front();
    found->second.pop_front();
    return fault;
}

void SimCore::Deliver(std::function<void()> work) {
    {
        std::lock_guard lock(Mutex);
        // Counted before the post, because the context may run the work on another thread before
        // TryPost returns. Finished would then decrement a count of zero, which wraps around since
        // Pending is unsigned.
        ++Pending;
    }
    // The queued item holds the core weakly, so counting alone does not keep it alive.
    // shared_from_this needs the core to be owned by a shared_ptr already.
    std::weak_ptr<SimCore> weak = shared_from_this();
    const bool posted = Options.Context->TryPost([weak, work = std::move(work)] {
        // Runs before Finished, so anything the work delivers is counted before its own count
        // goes. Work that posts one more item takes Pending from 1 to 2, back to 1 and then to 0,
        // and the idle waiters are not woken in between.
        work();
        if (const auto self = weak.lock()) {
            self->Finished();
        }
    });
    // A context that shut down drops the work: its completion sources go with it, so their
    // tasks end canceled instead of waiting for ever.
    if (!posted) {
        Finished();
    }
}

// A zero or negative delay needs no timer and takes the Deliver path, which counts the work
// itself.
void SimCore::After(Duration delay, std::function<void()> work) {
    if (delay <= Duration::zero()) {
        Deliver(std::move(work));
        return;
    }
    std::weak_ptr<SimCore> weak = shared_from_this();
    // Held until the timer is stored, so Shutdown either finds the timer in Timers or has already
    // set the flag tested below.
    std::unique_lock lock(Mutex);
    if (ShutDown) {
        // No timer or posted item after Shutdown (nothing would stop it, and on a manual clock
        // or loop its work would keep the core alive for good): the work runs now, on the
        // thread that asked, so what waits on it still ends.
        lock.unlock();
        // Runs with the lock released, since the work may take Mutex itself, as the service
        // discovery answers do. It was not added to Pending, so no Finished call follows.
        work();
        return;
    }
    ++Pending;
    Timers.push_back(Options.Clock->CreateTimer(
        [weak, work = std::move(work)] {
            work();
            if (const auto self = weak.lock()) {
                self->Finished();
            }
        },
        delay, Duration::zero(), Options.Context));
}

// Balances one increment made by Deliver or After. The waiters are swapped out under the lock and
// completed after it, so code that runs on completion can take Mutex again.
void SimCore::Finished() {
    std::vector<TaskCompletionSource<void>> ready;
    {
        std::lock_guard lock(Mutex);
        if (--Pending == 0) {
            ready.swap(IdleWaiters);
        }
    }
    for (const auto& waiter : ready) {
        waiter.TrySetResult();
    }
}

// False means either that the link cannot come up or that it already had this state; in both cases
// there is nothing to raise. Taking a link down needs no reachability, which lets DropAllLinks
// work after the radio has gone off.
bool SimCore::SetLinkLocked(PhoneState& phone, BluetoothTransport transport, bool up) {
    auto& state = phone.Of(transport);
    if (up && !ReachableLocked(phone, transport)) {
        return false;
    }
    if (state.LinkUp == up) {
        return false;
    }
    state.LinkUp = up;
    return true;
}

void SimCore::RaiseLinkChanged(const std::shared_ptr<PhoneState>& phone,
                               BluetoothTransport transport) {
    // The event is posted and the closure keeps the phone alive until it runs, while the records
    // are rewritten at once on the calling thread.
    Deliver([phone, transport] { phone->LinkChanged(transport).Raise(); });
    PublishRecords(phone);
}

// Collects one entry per link that really went down, so a phone with both links up is reported
// twice, once per transport. Raising has to wait for the end of the locked block because it takes
// Mutex.
void SimCore::DropAllLinks() {
    std::vector<std::pair<std::shared_ptr<PhoneState>, BluetoothTransport>> changed;
    {
        std::lock_guard lock(Mutex);
        for (const auto& phone : Phones) {
            for (const auto transport :
                 {BluetoothTransport::Classic, BluetoothTransport::LowEnergy}) {
                if (SetLinkLocked(*phone, transport, false)) {
                    changed.emplace_back(phone, transport);
                }
            }
        }
    }
    for (const auto& [phone, transport] : changed) {
        RaiseLinkChanged(phone, transport);
    }
}

// The new state is stored before the links are handled, since RestoreMaintainedLinks can bring a
// link up only if ReachableLocked already sees the radio on. Links and watchers are handled even
// when the state is the same as before; only the event depends on a change.
void SimCore::SetRadioState(RadioState state) {
    bool changed = false;
    {
        std::lock_guard lock(Mutex);
        changed = Radio != state;
        Radio = state;
    }
    if (state != RadioState::On) {
        DropAllLinks();
        AbortWatchers(shared_from_this());
    } else {
        RestoreMaintainedLinks();
    }
    if (changed) {
        auto self = shared_from_this();
        Deliver([self] { self->RadioStateChanged.Raise(); });
    }
}

void SimCore::Shutdown() {
    std::vector<std::unique_ptr<ITimer>> timers;
    std::vector<std::shared_ptr<void>> hung;
    std::vector<std::shared_ptr<net::TcpStreamSocketListener>> listeners;
    {
        std::lock_guard lock(Mutex);
        // Set in the same locked section that empties Timers, so a later call to After cannot add
        // a timer to the emptied list.
        ShutDown = true;
        timers.swap(Timers);
        // Moved to a local so the hung sources are destroyed when the method returns, with Mutex
        // released.
        hung.swap(Hung);
        for (const auto& phone : Phones) {
            for (auto& service : phone->Services) {
                listeners.push_back(std::move(service.Listener));
            }
            phone->Services.clear();
            phone->ClassicPairing.reset();
            phone->LePairing.reset();
            phone->Gatt.Services.clear();
            phone->Running.reset();
            if (phone->AdvertisingTimer) {
                timers.push_back(std::move(phone->AdvertisingTimer));
            }
        }
        // The table holds copies of the pairing pointers that EndpointRecord took from the phones.
        // Resetting only the phones' own pointers would leave the pairing objects referenced from
        // here.
        for (auto& [id, record] : RecordTable) {
            record.Pairing.reset();
        }
    }
    for (const auto& timer : timers) {
        timer->Stop();
    }
    for (const auto& listener : listeners) {
        listener->Close();
    }
}

void SimCore::RestoreMaintainedLinks() {
    std::vector<std::shared_ptr<PhoneState>> changed;
    {
        std::lock_guard lock(Mutex);
        for (const auto& phone : Phones) {
            // The session count is tested first, so a phone nobody maintains is not connected.
            // With two sessions the link still comes up once, and a link that is already up is not
            // reported again.
            if (phone->MaintainingSessions > 0 &&
                SetLinkLocked(*phone, BluetoothTransport::LowEnergy, true)) {
                changed.push_back(phone);
            }
        }
    }
    for (const auto& phone : changed) {
        RaiseLinkChanged(phone, BluetoothTransport::LowEnergy);
    }
}

namespace {

// Pads the address to 12 upper-case digits and its low 32 bits to 8 lower-case ones. Address
// 0x1A2B gives BTHLE\DEV_000000001A2B\7&00001a2b&0&000000001A2B.
[[nodiscard]] std::string RawLeInstanceId(std::uint64_t address) {
    return fmt::format("BTHLE\\DEV_{:012X}\\7&{:08x}&0&{:012X}", address,
                       static_cast<std::uint32_t>(address & 0xFFFFFFFFU), address);
}

// Reads the phone's changeable state without locking, so the caller holds Mutex, as PublishRecords
// does.
[[nodiscard]] devices::DeviceRecord EndpointRecord(const PhoneState& phone,
                                                   BluetoothTransport transport,
                                                   std::uint64_t adapter) {
    const bool classic = transport == BluetoothTransport::Classic;
    const auto& state = classic ? phone.Classic : phone.Le;
    const auto address = classic ? phone.Config.ClassicAddress : phone.Config.LeAddress;
    devices::DeviceRecord record;
    record.Id = DeviceIdFor(transport, adapter, address);
    record.Name = classic ? phone.Config.ClassicName : phone.Config.LeName;
    record.Kind = devices::DeviceInformationKind::AssociationEndpoint;
    record.Pairing = classic ? phone.ClassicPairing : phone.LePairing;
    auto& properties = record.Properties;
    // The name is repeated as a property because PublishRecords hands UpdateProperties only the id
    // and the properties; a new name reaches an existing store entry this way.
    properties.Set(std::string(devices::kItemNameDisplayProperty), record.Name);
    properties.Set(AepProperties::DeviceAddress, FormatAddress(address));
    properties.Set(AepProperties::ContainerId, phone.Config.ContainerId);
    properties.Set(AepProperties::ProtocolId,
                   Guid::Parse(classic ? AepProperties::ClassicProtocolId
                                       : AepProperties::LowEnergyProtocolId));
    properties.Set(AepProperties::IsPaired, state.Paired);
    properties.Set(AepProperties::IsConnected, state.LinkUp);
    // Out of range the key is still written, with an empty value, so the record does not carry the
    // last signal, such as -60, as if it were current.
    properties.Set(AepProperties::SignalStrength,
                   phone.Config.InRange ? devices::PropertyValue(std::int64_t{state.Signal})
                                        : devices::PropertyValue());
    if (classic) {
        properties.Set(AepProperties::CodMajor,
                       std::int64_t{phone.Config.ClassOfDevice.MajorClass()});
        properties.Set(AepProperties::CodMinor,
                       std::int64_t{phone.Config.ClassOfDevice.MinorClass()});
    } else {
        properties.Set(AepProperties::IsConnectable, phone.Config.Connectable);
    }
    properties.Set(AepProperties::DeviceContainerId, phone.Config.ContainerId);
    return record;
}

// Describes the LE side as a plain device whose instance id is also its record id. It carries no
// pairing object and no paired or connected state.
[[nodiscard]] devices::DeviceRecord RawLeRecord(const PhoneState& phone) {
    devices::DeviceRecord record;
    record.Id = RawLeInstanceId(phone.Config.LeAddress);
    record.Name = phone.Config.LeName;
    record.Kind = devices::DeviceInformationKind::Device;
    record.Properties.Set(std::string(devices::kItemNameDisplayProperty), record.Name);
    record.Properties.Set(AepProperties::DeviceInstanceId, record.Id);
    record.Properties.Set(AepProperties::DeviceContainerId, phone.Config.ContainerId);
    return record;
}

}  // namespace

// Builds the phone's three records in one locked section so they agree with each other, and
// touches the store only after releasing Mutex.
void SimCore::PublishRecords(const std::shared_ptr<PhoneState>& phone) {
    std::vector<devices::DeviceRecord> records;
    {
        std::lock_guard lock(Mutex);
        records.push_back(
            EndpointRecord(*phone, BluetoothTransport::Classic, Options.AdapterAddress));
        records.push_back(
            EndpointRecord(*phone, BluetoothTransport::LowEnergy, Options.AdapterAddress));
        records.push_back(RawLeRecord(*phone));
        for (const auto& record : records) {
            RecordTable[record.Id] = record;
        }
    }
    for (auto& record : records) {
        // When the update reports false, the record is added instead. Moving it is fine there,
        // because RecordTable already has its own copy.
        if (!Options.Store->UpdateProperties(record.Id, record.Properties)) {
            Options.Store->Add(std::move(record));
        }
    }
}

}  // namespace detail
}  // namespace plat::bluetooth::sim
