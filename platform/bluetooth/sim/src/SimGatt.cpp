/*
 * Simulates a phone's GATT server and the client objects that talk to it, both working on one
 * PhoneState guarded by the core's mutex. Clients start at DiscoverGattServices, which makes
 * service objects; these make characteristic objects, whose reads, writes and subscriptions pass
 * through the core's Answer. A value sent by the server reaches them through the Sent event of the
 * shared characteristic state, once a matching subscription has been written. Functions ending in
 * Locked need the mutex held, while application handlers are called after it is released.
 */
#include <algorithm>

#include "SimObjects.h"
#include "plat/bluetooth/sim/SimGattServer.h"

namespace plat::bluetooth::sim {

using detail::GattCharacteristicState;
using detail::GattServiceState;
using detail::PhoneState;
using detail::SimCore;
using Cccd = GattClientCharacteristicConfigurationDescriptorValue;

namespace {

// An ATT error, or none when the request may go on: link, bond and forced errors. Called
// with the core's lock held.
[[nodiscard]] std::optional<std::uint8_t> RefusalLocked(const SimCore& core,
                                                        const PhoneState& phone,
                                                        const GattServiceState& service,
                                                        GattCharacteristicState& characteristic) {
    // Both sides must hold the bond: a phone that forgot the PC is refused even while Le.Paired is
    // true. This refusal leaves a forced error in place for a later request.
    if (service.BondOnly && (!phone.Le.Paired || phone.PhoneForgotPc)) {
        return BluetoothResults::AttInsufficientAuthentication;
    }
    // Taking the error also clears it, so one FailNext call fails one request and the next one
    // goes through.
    if (characteristic.ForcedError) {
        return std::exchange(characteristic.ForcedError, std::nullopt);
    }
    (void)core;
    return std::nullopt;
}

// The link flag alone is not enough; the phone must also be reachable over LE now. Requests test
// this before RefusalLocked, so an unreachable phone uses up no forced error.
[[nodiscard]] bool LinkUpLocked(const SimCore& core, const PhoneState& phone) {
    return phone.Le.LinkUp && core.ReachableLocked(phone, BluetoothTransport::LowEnergy);
}

// Takes the first match in the order the services were added, so a later duplicate UUID stays
// hidden. The returned pointer shares ownership and remains valid after the lock is dropped, even
// if the service is removed.
[[nodiscard]] std::shared_ptr<GattCharacteristicState> FindLocked(const PhoneState& phone,
                                                                  const Guid& uuid) {
    for (const auto& service : phone.Gatt.Services) {
        for (const auto& characteristic : service->Characteristics) {
            if (characteristic->Declared.Uuid == uuid) {
                return characteristic;
            }
        }
    }
    return nullptr;
}

}  // namespace

SimGattServer::SimGattServer(std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone)
    : core_(std::move(core)), phone_(std::move(phone)) {}

std::uint16_t SimGattServer::AddService(SimService service) {
    auto state = std::make_shared<GattServiceState>();
    std::lock_guard lock(core_->Mutex);
    auto& gatt = phone_->Gatt;
    state->Uuid = service.Uuid;
    state->BondOnly = service.BondOnly;
    // With NextHandle at 1 the service takes 1. Its first characteristic has its declaration at 2,
    // its value at 3 and its CCCD at 4; NextHandle is then 5 and the next value handle 6. Handle
    // keeps the value's number.
    state->Handle = gatt.NextHandle++;
    for (auto& declared : service.Characteristics) {
        auto characteristic = std::make_shared<GattCharacteristicState>();
        characteristic->Declared = std::move(declared);
        // Declaration, value and CCCD handles, as a server lays them out.
        characteristic->Handle = static_cast<std::uint16_t>(gatt.NextHandle + 1);
        gatt.NextHandle = static_cast<std::uint16_t>(gatt.NextHandle + 3);
        state->Characteristics.push_back(std::move(characteristic));
    }
    gatt.Services.push_back(state);
    return state->Handle;
}

// Drops every service with this UUID. Client objects made earlier share the state and keep working
// on it, but lookups by UUID no longer search it. ChangeServices is what tells clients.
void SimGattServer::RemoveService(const Guid& uuid) {
    std::lock_guard lock(core_->Mutex);
    std::erase_if(phone_->Gatt.Services,
                  [&](const auto& service) { return service->Uuid == uuid; });
}

// Until an uncached discovery succeeds, a cached one now finds nothing. The flag is cleared before
// the event goes out, so a handler that queries the cache already gets the empty answer.
void SimGattServer::ChangeServices() {
    {
        std::lock_guard lock(core_->Mutex);
        phone_->Gatt.Cached = false;
    }
    auto phone = phone_;
    core_->Deliver([phone] { phone->GattServicesChanged.Raise(); });
}

void SimGattServer::SetMtu(std::uint16_t mtu) {
    {
        std::lock_guard lock(core_->Mutex);
        phone_->Mtu = mtu;
    }
    auto phone = phone_;
    core_->Deliver([phone] { phone->MtuChanged.Raise(); });
}

std::uint16_t SimGattServer::Mtu() const {
    std::lock_guard lock(core_->Mutex);
    return phone_->Mtu;
}

bool SimGattServer::Notify(const Guid& characteristic, Bytes value) {
    return Send(characteristic, std::move(value), Cccd::Notify);
}

bool SimGattServer::Indicate(const Guid& characteristic, Bytes value) {
    return Send(characteristic, std::move(value), Cccd::Indicate);
}

// Returns false when the characteristic is unknown, the link is down or the client subscribed to
// the other kind: Notify after an Indicate subscription sends nothing. True means the value was
// handed to the core, not that a handler has seen it.
bool SimGattServer::Send(const Guid& uuid, Bytes value, Cccd kind) {
    std::shared_ptr<GattCharacteristicState> characteristic;
    {
        std::lock_guard lock(core_->Mutex);
        // Three bytes of the packet go to the ATT opcode and handle: at an MTU of 23, 20 bytes
        // pass and 21 throw. An oversized value throws even when nobody is subscribed.
        if (value.size() + 3 > phone_->Mtu) {
            throw ArgumentException("A notification carries at most MTU - 3 bytes.");
        }
        characteristic = FindLocked(*phone_, uuid);
        if (!characteristic || characteristic->Cccd != kind || !LinkUpLocked(*core_, *phone_)) {
            return false;
        }
    }
    // The lambda owns the characteristic state and the value, so both last until it runs, even if
    // the service is removed meanwhile.
    core_->Deliver(
        [characteristic, value = std::move(value)] { characteristic->Sent.Raise(value); });
    return true;
}

void SimGattServer::Schedule(Duration delay, std::function<void()> work) {
    core_->After(delay, std::move(work));
}

// Arms an error for the next read, write or subscription. A second call before that replaces the
// code; an unknown UUID is ignored.
void SimGattServer::FailNext(const Guid& uuid, std::uint8_t attError) {
    std::lock_guard lock(core_->Mutex);
    if (const auto characteristic = FindLocked(*phone_, uuid)) {
        characteristic->ForcedError = attError;
    }
}

Cccd SimGattServer::Subscription(const Guid& uuid) const {
    std::lock_guard lock(core_->Mutex);
    const auto characteristic = FindLocked(*phone_, uuid);
    return characteristic ? characteristic->Cccd : Cccd::None;
}

// Returns the stored value without calling OnRead. Where OnWrite is set, client writes go to that
// handler and show up here only if it calls SetValue.
Bytes SimGattServer::Value(const Guid& uuid) const {
    std::lock_guard lock(core_->Mutex);
    const auto characteristic = FindLocked(*phone_, uuid);
    return characteristic ? characteristic->Declared.Value : Bytes{};
}

void SimGattServer::SetValue(const Guid& uuid, Bytes value) {
    std::lock_guard lock(core_->Mutex);
    if (const auto characteristic = FindLocked(*phone_, uuid)) {
        characteristic->Declared.Value = std::move(value);
    }
}

namespace detail {
namespace {

[[nodiscard]] GattCommunicationStatus StatusOf(std::optional<std::uint8_t> error) {
    return error ? GattCommunicationStatus::ProtocolError : GattCommunicationStatus::Success;
}

// Each discovery makes new objects over the same shared state, so a subscription or value written
// through one is seen by the others. ValueChanged handlers belong to the single object.
class SimGattCharacteristic final : public IGattCharacteristic,
                                    public std::enable_shared_from_this<SimGattCharacteristic> {
public:
    SimGattCharacteristic(std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone,
                          std::shared_ptr<GattServiceState> service,
                          std::shared_ptr<GattCharacteristicState> state)
        : core_(std::move(core)),
          phone_(std::move(phone)),
          service_(std::move(service)),
          state_(std::move(state)) {}
    // The state can outlive this object, so its handler must come off here, or each discovery
    // would leave one behind.
    ~SimGattCharacteristic() override { state_->Sent.Remove(token_); }

    // Must run after a shared_ptr owns the object, because shared_from_this throws before that.
    // The handler holds a weak pointer, so the phone's state does not keep a dropped
    // characteristic alive.
    void Wire() {
        std::weak_ptr<SimGattCharacteristic> weak = shared_from_this();
        token_ = state_->Sent.Add([weak](const Bytes& value) {
            if (const auto self = weak.lock()) {
                GattValueChangedEventArgs args;
                args.CharacteristicValue = value;
                args.Timestamp = self->core_->Options.Clock->WallNow();
                self->valueChanged_.Raise(args);
            }
        });
    }

    Guid Uuid() const override { return state_->Declared.Uuid; }
    std::uint16_t AttributeHandle() const override { return state_->Handle; }
    GattCharacteristicProperties CharacteristicProperties() const override {
        return state_->Declared.Properties;
    }

    // The mode goes to the core with the request; Read does not look at it and needs the link for
    // cached reads too.
    Task<GattReadResult> ReadValueAsync(BluetoothCacheMode cacheMode) override {
        auto self = shared_from_this();
        std::function<GattReadResult()> read = [self] {
            return self->Read();
        };
        return core_->Answer(SimOperation::ReadValue, Uuid().ToString(), cacheMode,
                             std::move(read));
    }

    // The write option has no effect here: both kinds of write take the same path and report
    // errors alike.
    Task<GattCommunicationStatus> WriteValueAsync(Bytes value, GattWriteOption) override {
        auto self = shared_from_this();
        std::function<GattCommunicationStatus()> write = [self, value = std::move(value)] {
            return self->Write(value);
        };
        return core_->Answer(SimOperation::WriteValue, Uuid().ToString(), std::nullopt,
                             std::move(write));
    }

    Task<GattReadClientCharacteristicConfigurationDescriptorResult>
    ReadClientCharacteristicConfigurationDescriptorAsync() override {
        auto self = shared_from_this();
        std::function<GattReadClientCharacteristicConfigurationDescriptorResult()> read = [self] {
            GattReadClientCharacteristicConfigurationDescriptorResult result;
            std::lock_guard lock(self->core_->Mutex);
            if (!LinkUpLocked(*self->core_, *self->phone_)) {
                result.Status = GattCommunicationStatus::Unreachable;
            } else {
                result.ClientCharacteristicConfigurationDescriptor = self->state_->Cccd;
            }
            return result;
        };
        return core_->Answer(SimOperation::ReadValue, Uuid().ToString(), std::nullopt,
                             std::move(read));
    }

    Task<GattCommunicationStatus> WriteClientCharacteristicConfigurationDescriptorAsync(
        Cccd value) override {
        auto self = shared_from_this();
        std::function<GattCommunicationStatus()> write = [self, value] {
            return self->Subscribe(value);
        };
        return core_->Answer(SimOperation::WriteCccd, Uuid().ToString(), std::nullopt,
                             std::move(write));
    }

    Event<const GattValueChangedEventArgs&>& ValueChanged() override { return valueChanged_; }

private:
    GattReadResult Read() {
        GattReadResult result;
        std::function<AttReadAnswer()> handler;
        {
            std::lock_guard lock(core_->Mutex);
            if (!LinkUpLocked(*core_, *phone_)) {
                result.Status = GattCommunicationStatus::Unreachable;
                return result;
            }
            auto error = RefusalLocked(*core_, *phone_, *service_, *state_);
            if (!error &&
                !HasFlag(state_->Declared.Properties, GattCharacteristicProperties::Read)) {
                error = BluetoothResults::AttReadNotPermitted;
            }
            if (error) {
                result.Status = StatusOf(error);
                result.ProtocolError = error;
                return result;
            }
            // Handler and value are copied under the lock and the handler is called after it, so
            // it may use SimGattServer, whose methods take the same mutex.
            handler = state_->Declared.OnRead;
            result.Value = state_->Declared.Value;
        }
        if (handler) {
            auto answer = handler();
            result.Status = StatusOf(answer.Error);
            result.ProtocolError = answer.Error;
            result.Value = answer.Error ? Bytes{} : std::move(answer.Value);
        }
        return result;
    }

    // Returns Unreachable for a missing link but throws a PlatformException for an ATT error,
    // whether from a check or from OnWrite. Read instead puts its errors in the result.
    GattCommunicationStatus Write(const Bytes& value) {
        std::function<std::optional<std::uint8_t>(const Bytes&)> handler;
        std::optional<std::uint8_t> error;
        {
            std::lock_guard lock(core_->Mutex);
            if (!LinkUpLocked(*core_, *phone_)) {
                return GattCommunicationStatus::Unreachable;
            }
            error = RefusalLocked(*core_, *phone_, *service_, *state_);
            const auto properties = state_->Declared.Properties;
            if (!error && !HasFlag(properties, GattCharacteristicProperties::Write) &&
                !HasFlag(properties, GattCharacteristicProperties::WriteWithoutResponse)) {
                error = BluetoothResults::AttWriteNotPermitted;
            }
            if (!error && value.size() + 3 > phone_->Mtu) {
                error = BluetoothResults::AttInvalidAttributeValueLength;
            }
            handler = state_->Declared.OnWrite;
        }
        if (!error && handler) {
            error = handler(value);
        }
        if (error) {
            throw PlatformException(BluetoothResults::FromAttError(*error),
                                    "The device answered with an ATT error.");
        }
        // Without a handler the value is kept for later reads. With one, the stored value stays
        // unchanged and keeping the data is the handler's job.
        if (!handler) {
            std::lock_guard lock(core_->Mutex);
            state_->Declared.Value = value;
        }
        return GattCommunicationStatus::Success;
    }

    // A failure comes back as ProtocolError without the ATT code and leaves the stored
    // subscription alone. There is one CCCD value per characteristic state, so the last write
    // wins: Indicate after Notify ends the notifications.
    GattCommunicationStatus Subscribe(Cccd value) {
        std::function<void(Cccd)> handler;
        {
            std::lock_guard lock(core_->Mutex);
            if (!LinkUpLocked(*core_, *phone_)) {
                return GattCommunicationStatus::Unreachable;
            }
            auto error = RefusalLocked(*core_, *phone_, *service_, *state_);
            const auto properties = state_->Declared.Properties;
            // Unsubscribing is allowed whatever the properties say. Otherwise the matching
            // property is needed: Indicate is refused where just Notify is declared.
            const bool allowed = value == Cccd::None ||
                                 (value == Cccd::Notify &&
                                  HasFlag(properties, GattCharacteristicProperties::Notify)) ||
                                 (value == Cccd::Indicate &&
                                  HasFlag(properties, GattCharacteristicProperties::Indicate));
            if (!error && !allowed) {
                error = BluetoothResults::AttRequestNotSupported;
            }
            if (error) {
                return GattCommunicationStatus::ProtocolError;
            }
            // Stored before OnSubscribe runs, so a handler that sends a first value with Notify
            // passes the subscription test in Send.
            state_->Cccd = value;
            handler = state_->Declared.OnSubscribe;
        }
        if (handler) {
            handler(value);
        }
        return GattCommunicationStatus::Success;
    }

    std::shared_ptr<SimCore> core_;
    std::shared_ptr<PhoneState> phone_;
    std::shared_ptr<GattServiceState> service_;
    std::shared_ptr<GattCharacteristicState> state_;
    EventToken token_{};
    Event<const GattValueChangedEventArgs&> valueChanged_;
};

// Counts as open until Dispose or destruction. Dispose gives back that count and nothing else; the
// session, which sibling services share, is left alone.
class SimGattDeviceService final : public IGattDeviceService,
                                   public std::enable_shared_from_this<SimGattDeviceService> {
public:
    // The parameter is copied into core_ and then moved into open_. That relies on core_ being
    // declared first, since members are initialized in declaration order.
    SimGattDeviceService(std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone,
                         std::shared_ptr<GattServiceState> state,
                         std::shared_ptr<IGattSession> session)
        : core_(core),
          phone_(std::move(phone)),
          state_(std::move(state)),
          session_(std::move(session)),
          open_(std::move(core), &SimOpenCounts::Services) {}

    Guid Uuid() const override { return state_->Uuid; }
    std::uint16_t AttributeHandle() const override { return state_->Handle; }
    std::string DeviceId() const override {
        return DeviceIdFor(BluetoothTransport::LowEnergy, core_->Options.AdapterAddress,
                           phone_->Config.LeAddress);
    }
    std::shared_ptr<IGattSession> Session() const override { return session_; }
    Task<GattCharacteristicsResult> GetCharacteristicsAsync(BluetoothCacheMode cacheMode) override {
        return Characteristics(std::nullopt, cacheMode);
    }
    Task<GattCharacteristicsResult> GetCharacteristicsForUuidAsync(
        Guid uuid, BluetoothCacheMode cacheMode) override {
        return Characteristics(uuid, cacheMode);
    }
    void Dispose() override { open_.Release(); }

private:
    // Just the uncached mode needs the link. When no characteristic matches, the list stays empty
    // and the status is not changed to an error.
    Task<GattCharacteristicsResult> Characteristics(std::optional<Guid> only,
                                                    BluetoothCacheMode cacheMode) {
        auto self = shared_from_this();
        std::function<GattCharacteristicsResult()> list = [self, only, cacheMode] {
            GattCharacteristicsResult result;
            std::vector<std::shared_ptr<GattCharacteristicState>> found;
            {
                std::lock_guard lock(self->core_->Mutex);
                if (cacheMode == BluetoothCacheMode::Uncached &&
                    !LinkUpLocked(*self->core_, *self->phone_)) {
                    result.Status = GattCommunicationStatus::Unreachable;
                    return result;
                }
                for (const auto& characteristic : self->state_->Characteristics) {
                    if (!only || characteristic->Declared.Uuid == *only) {
                        found.push_back(characteristic);
                    }
                }
            }
            for (auto& state : found) {
                auto characteristic = std::make_shared<SimGattCharacteristic>(
                    self->core_, self->phone_, self->state_, std::move(state));
                characteristic->Wire();
                result.Characteristics.push_back(std::move(characteristic));
            }
            return result;
        };
        return core_->Answer(SimOperation::GetCharacteristics, Uuid().ToString(), cacheMode,
                             std::move(list));
    }

    std::shared_ptr<SimCore> core_;
    std::shared_ptr<PhoneState> phone_;
    std::shared_ptr<GattServiceState> state_;
    std::shared_ptr<IGattSession> session_;
    OpenCount open_;
};

}  // namespace

// After ChangeServices a cached discovery gets an empty list. An uncached one with the link up
// sets Cached, and from then on cached ones succeed even with the link down. A discovery filtered
// by UUID sets the flag for the whole server, and cached answers read the current service list,
// not a snapshot.
std::shared_ptr<GattDeviceServicesResult> DiscoverGattServices(
    const std::shared_ptr<SimCore>& core, const std::shared_ptr<PhoneState>& phone,
    std::optional<Guid> only, BluetoothCacheMode cacheMode) {
    auto result = std::make_shared<GattDeviceServicesResult>();
    std::vector<std::shared_ptr<GattServiceState>> found;
    {
        std::lock_guard lock(core->Mutex);
        if (cacheMode == BluetoothCacheMode::Uncached) {
            if (!LinkUpLocked(*core, *phone)) {
                result->Status = GattCommunicationStatus::Unreachable;
                return result;
            }
            phone->Gatt.Cached = true;
        }
        if (!phone->Gatt.Cached) {
            return result;
        }
        for (const auto& service : phone->Gatt.Services) {
            if (!only || service->Uuid == *only) {
                found.push_back(service);
            }
        }
    }
    // Leaves before a session is made, so a search without a match does not count one as open.
    if (found.empty()) {
        return result;
    }
    // One session serves all services of this discovery and lives as long as one of them holds it.
    const auto session = MakeGattSession(core, phone);
    for (auto& service : found) {
        result->Services.push_back(
            std::make_shared<SimGattDeviceService>(core, phone, std::move(service), session));
    }
    return result;
}

}  // namespace detail
}  // namespace plat::bluetooth::sim
