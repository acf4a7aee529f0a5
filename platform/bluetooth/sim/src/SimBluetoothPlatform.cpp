/*
 * Implements the Bluetooth platform interfaces on top of one shared SimCore, so that tests can run
 * without real hardware. Factory calls wrap their work in a function and pass it to the core's
 * Answer together with an operation and a target, and the work reads the state at the moment it
 * runs. Tests steer the outcome by adding phones, switching or removing the radio and adapter, and
 * queueing faults per operation. Shared state is guarded by the core's Mutex, which is released
 * before objects are made, links dropped or events raised.
 */
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"

#include "SimObjects.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace plat::bluetooth::sim {

using detail::Fault;
using detail::PhoneState;
using detail::SimCore;

namespace detail {
namespace {

// A view of the core's radio with no state of its own, so several instances agree with each other.
// Each forwards the core's state event to its own listeners.
class SimRadio final : public IRadio, public std::enable_shared_from_this<SimRadio> {
public:
    explicit SimRadio(std::shared_ptr<SimCore> core) : core_(std::move(core)) {}
    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // object. MakeRadio calls it right after construction. The weak pointer keeps the subscription
    // from holding the radio alive.
    void Wire() {
        std::weak_ptr<SimRadio> weak = shared_from_this();
        token_ = core_->RadioStateChanged.Add([weak] {
            if (const auto self = weak.lock()) {
                self->changed_.Raise();
            }
        });
    }
    // Takes the handler out of the core, which may outlive this radio by a long time.
    ~SimRadio() override { core_->RadioStateChanged.Remove(token_); }
    RadioKind Kind() const override { return RadioKind::Bluetooth; }
    std::string Name() const override { return "Bluetooth"; }
    RadioState State() const override {
        std::lock_guard lock(core_->Mutex);
        // After RemoveRadio the last stored state no longer counts, and existing radio objects
        // report Unknown.
        return core_->HasRadio ? core_->Radio : RadioState::Unknown;
    }
    Task<RadioAccessStatus> SetStateAsync(RadioState state) override {
        // Captured instead of this, so the function stays valid if the radio object is released
        // before it runs.
        auto core = core_;
        std::function<RadioAccessStatus()> set = [core, state] {
            core->SetRadioState(state);
            return RadioAccessStatus::Allowed;
        };
        return core_->Answer(SimOperation::SetRadioState, "radio", std::nullopt, std::move(set));
    }
    Event<>& StateChanged() override { return changed_; }

private:
    std::shared_ptr<SimCore> core_;
    EventToken token_{};
    Event<> changed_;
};

// Describes the adapter from the options alone, so an object obtained earlier keeps its id and
// address after RemoveAdapter.
class SimAdapter final : public IBluetoothAdapter {
public:
    explicit SimAdapter(std::shared_ptr<SimCore> core) : core_(std::move(core)) {}
    std::string DeviceId() const override {
        return "Bluetooth#Adapter" + FormatAddress(core_->Options.AdapterAddress);
    }
    std::uint64_t BluetoothAddress() const override { return core_->Options.AdapterAddress; }
    bool IsClassicSupported() const override { return true; }
    bool IsLowEnergySupported() const override { return true; }
    Task<std::shared_ptr<IRadio>> GetRadioAsync() override {
        auto core = core_;
        std::function<std::shared_ptr<IRadio>()> radio = [core]() -> std::shared_ptr<IRadio> {
            {
                // The lock ends with this block, before MakeRadio subscribes to the core's event.
                std::lock_guard lock(core->Mutex);
                if (!core->HasRadio) {
                    return nullptr;
                }
            }
            return MakeRadio(core);
        };
        // Uses the same operation as GetRadiosAsync, so a fault queued for GetRadios concerns both
        // calls. The target, "adapter" or "radios", tells them apart.
        return core_->Answer(SimOperation::GetRadios, "adapter", std::nullopt, std::move(radio));
    }

private:
    std::shared_ptr<SimCore> core_;
};

}  // namespace

std::shared_ptr<IRadio> MakeRadio(std::shared_ptr<SimCore> core) {
    auto radio = std::make_shared<SimRadio>(std::move(core));
    radio->Wire();
    return radio;
}

std::shared_ptr<IBluetoothAdapter> MakeAdapter(std::shared_ptr<SimCore> core) {
    return std::make_shared<SimAdapter>(std::move(core));
}

}  // namespace detail

namespace {

// Reports a bad argument through the returned task, so callers meet it when they await and not as
// an exception from the call itself. It bypasses Answer.
template <typename T>
[[nodiscard]] Task<T> Rejected(std::string message) {
    TaskCompletionSource<T> source(TaskCreationOptions::RunContinuationsAsynchronously);
    source.SetException(ArgumentException(std::move(message)));
    return source.GetTask();
}

}  // namespace

std::shared_ptr<SimBluetoothPlatform> SimBluetoothPlatform::Create(SimPlatformOptions options) {
    // Checked up front, as the default store below is already built on Context. Unlike the async
    // calls, this throws directly.
    if (!options.Clock || !options.Context) {
        throw ArgumentException("The simulator needs a clock and an event context.");
    }
    if (!options.Store) {
        options.Store = devices::InMemoryDeviceStore::Create(options.Context);
    }
    return std::make_shared<SimBluetoothPlatform>(std::make_shared<SimCore>(std::move(options)));
}

SimBluetoothPlatform::SimBluetoothPlatform(std::shared_ptr<SimCore> core)
    : core_(std::move(core)) {}

SimBluetoothPlatform::~SimBluetoothPlatform() {
    // Phones, radios and pending functions share the core and can keep it alive after the
    // platform, so it is shut down explicitly instead of waiting for the last reference.
    core_->Shutdown();
}

// Adds a phone and returns a handle that shares its state with the core.
std::shared_ptr<SimPhone> SimBluetoothPlatform::AddPhone(SimPhoneConfig config) {
    auto phone = std::make_shared<PhoneState>();
    phone->Config = std::move(config);
    phone->Classic.Signal = phone->Config.ClassicSignal;
    phone->Le.Signal = phone->Config.LeSignal;
    // One pairing object per transport, since the classic and LE sides each have their own state.
    // Both exist before the phone joins Phones, so no other thread can find it half built.
    phone->ClassicPairing = detail::MakePairing(core_, phone, BluetoothTransport::Classic);
    phone->LePairing = detail::MakePairing(core_, phone, BluetoothTransport::LowEnergy);
    {
        std::lock_guard lock(core_->Mutex);
        core_->Phones.push_back(phone);
    }
    // Called after the lock is released and once the phone is in the list.
    core_->PublishRecords(phone);
    return std::make_shared<SimPhone>(core_, phone);
}

std::shared_ptr<devices::InMemoryDeviceStore> SimBluetoothPlatform::Store() const {
    return core_->Options.Store;
}

std::unique_ptr<SimBluetoothPlatform::Installation> SimBluetoothPlatform::Install() {
    // shared_from_this requires the platform to be owned by a shared_ptr, which Create provides.
    return std::make_unique<Installation>(shared_from_this(), core_->Options.Store);
}

void SimBluetoothPlatform::SetRadioState(RadioState state) {
    core_->SetRadioState(state);
}

// The flag is cleared before the links drop, so an open attempted in response already gets null.
// No radio state event is raised here, unlike in RemoveRadio.
void SimBluetoothPlatform::RemoveAdapter() {
    {
        std::lock_guard lock(core_->Mutex);
        core_->HasAdapter = false;
    }
    core_->DropAllLinks();
    detail::AbortWatchers(core_);
}

void SimBluetoothPlatform::RemoveRadio() {
    {
        std::lock_guard lock(core_->Mutex);
        core_->HasRadio = false;
    }
    core_->DropAllLinks();
    detail::AbortWatchers(core_);
    auto core = core_;
    // Raised last, when HasRadio is already false, so a listener that asks for State gets Unknown.
    core_->Deliver([core] { core->RadioStateChanged.Raise(); });
}

// The four fault calls append to a list kept per operation, so calling twice queues two faults
// rather than replacing the first. Fields that a kind does not use are set to zero.
void SimBluetoothPlatform::FailNext(SimOperation operation, std::int32_t hresult) {
    std::lock_guard lock(core_->Mutex);
    core_->Faults[operation].push_back({Fault::Kind::Fail, hresult, Duration::zero()});
}

void SimBluetoothPlatform::Hang(SimOperation operation) {
    std::lock_guard lock(core_->Mutex);
    core_->Faults[operation].push_back({Fault::Kind::Hang, 0, Duration::zero()});
}

void SimBluetoothPlatform::Delay(SimOperation operation, Duration delay) {
    std::lock_guard lock(core_->Mutex);
    core_->Faults[operation].push_back({Fault::Kind::Delay, 0, delay});
}

void SimBluetoothPlatform::ReturnNull(SimOperation operation) {
    std::lock_guard lock(core_->Mutex);
    core_->Faults[operation].push_back({Fault::Kind::ReturnNull, 0, Duration::zero()});
}

// Returns a copy made under the lock, as do OpenCounts and Records, so the caller can inspect it
// while the simulation goes on.
std::vector<SimCall> SimBluetoothPlatform::Journal() const {
    std::lock_guard lock(core_->Mutex);
    return core_->Journal;
}

SimOpenCounts SimBluetoothPlatform::OpenCounts() const {
    std::lock_guard lock(core_->Mutex);
    return core_->Open;
}

std::vector<devices::DeviceRecord> SimBluetoothPlatform::Records() const {
    std::lock_guard lock(core_->Mutex);
    std::vector<devices::DeviceRecord> records;
    for (const auto& [id, record] : core_->RecordTable) {
        records.push_back(record);
    }
    return records;
}

// Gives a task that is already complete when nothing is pending, and otherwise one that waits in
// IdleWaiters.
Task<void> SimBluetoothPlatform::WhenIdle() const {
    TaskCompletionSource<void> idle(TaskCreationOptions::RunContinuationsAsynchronously);
    bool now = false;
    {
        std::lock_guard lock(core_->Mutex);
        // The check and the registration share one lock. If they were split, the last pending work
        // could end in between and the waiter would miss it.
        now = core_->Pending == 0;
        if (!now) {
            core_->IdleWaiters.push_back(idle);
        }
    }
    if (now) {
        // Completed outside the lock, as finishing a task can set waiting code in motion.
        idle.SetResult();
    }
    return idle.GetTask();
}

// Answers directly, without a task or Answer, so queued faults are not consulted here. Null means
// that the phone is unknown, unpaired on classic, out of reach or does not offer the service.
std::shared_ptr<IRfcommDeviceService> SimBluetoothPlatform::OpenRfcommByAddress(
    std::uint64_t address, const RfcommServiceId& serviceId) const {
    std::shared_ptr<PhoneState> phone;
    {
        std::lock_guard lock(core_->Mutex);
        phone = core_->FindLocked(BluetoothTransport::Classic, address);
        if (!phone || !phone->Classic.Paired ||
            !core_->ReachableLocked(*phone, BluetoothTransport::Classic) ||
            std::none_of(phone->Services.begin(), phone->Services.end(),
                         [&](const detail::OfferedService& s) { return s.Id == serviceId; })) {
            return nullptr;
        }
    }
    return detail::MakeRfcommService(core_, phone, serviceId);
}

namespace {

// Whether the PC can open a device object now: an adapter with its radio on.
[[nodiscard]] bool CanOpen(const SimCore& core) {
    return core.HasAdapter && core.HasRadio && core.Radio == RadioState::On;
}

// Shared path for all device and session factories. The result is null when the radio is off or
// missing, the adapter differs or no phone matches. An address lookup passes nullopt as adapter,
// which skips that comparison; a device id names its adapter and must match.
template <typename Result>
[[nodiscard]] Task<std::shared_ptr<Result>> Open(
    const std::shared_ptr<SimCore>& core, SimOperation operation, std::string target,
    BluetoothTransport transport, std::uint64_t address, std::optional<std::uint64_t> adapter,
    std::shared_ptr<Result> (*make)(std::shared_ptr<SimCore>, std::shared_ptr<PhoneState>)) {
    std::function<std::shared_ptr<Result>()> open = [core, transport, address, adapter,
                                                     make]() -> std::shared_ptr<Result> {
        std::shared_ptr<PhoneState> phone;
        {
            std::lock_guard lock(core->Mutex);
            if (!CanOpen(*core) || (adapter && *adapter != core->Options.AdapterAddress)) {
                return nullptr;
            }
            phone = core->FindLocked(transport, address);
        }
        // make runs after the lock is released, with phone held by a shared_ptr so that it stays
        // alive.
        return phone ? make(core, phone) : nullptr;
    };
    return core->Answer(operation, std::move(target), std::nullopt, std::move(open));
}

}  // namespace

Task<std::shared_ptr<IBluetoothDevice>> SimBluetoothPlatform::BluetoothDeviceFromIdAsync(
    std::string deviceId) {
    const auto parsed = ParseDeviceId(deviceId);
    // Text that does not parse, or an LE id, fails the task. A well-formed classic id of an
    // unknown phone is not an error and leads to a null device.
    if (!parsed || parsed->transport != BluetoothTransport::Classic) {
        return Rejected<std::shared_ptr<IBluetoothDevice>>("Not a classic device id.");
    }
    return Open<IBluetoothDevice>(core_, SimOperation::BluetoothDeviceFromId, deviceId,
                                  BluetoothTransport::Classic, parsed->device, parsed->adapter,
                                  &detail::MakeClassicDevice);
}

Task<std::shared_ptr<IBluetoothDevice>>
SimBluetoothPlatform::BluetoothDeviceFromBluetoothAddressAsync(std::uint64_t address) {
    return Open<IBluetoothDevice>(core_, SimOperation::BluetoothDeviceFromAddress,
                                  FormatAddress(address), BluetoothTransport::Classic, address,
                                  std::nullopt, &detail::MakeClassicDevice);
}

Task<std::shared_ptr<IBluetoothLEDevice>> SimBluetoothPlatform::BluetoothLEDeviceFromIdAsync(
    std::string deviceId) {
    const auto parsed = ParseDeviceId(deviceId);
    if (!parsed || parsed->transport != BluetoothTransport::LowEnergy) {
        return Rejected<std::shared_ptr<IBluetoothLEDevice>>("Not an LE device id.");
    }
    return Open<IBluetoothLEDevice>(core_, SimOperation::LeDeviceFromId, deviceId,
                                    BluetoothTransport::LowEnergy, parsed->device, parsed->adapter,
                                    &detail::MakeLeDevice);
}

Task<std::shared_ptr<IBluetoothLEDevice>>
SimBluetoothPlatform::BluetoothLEDeviceFromBluetoothAddressAsync(std::uint64_t address) {
    return Open<IBluetoothLEDevice>(core_, SimOperation::LeDeviceFromAddress,
                                    FormatAddress(address), BluetoothTransport::LowEnergy, address,
                                    std::nullopt, &detail::MakeLeDevice);
}

// Takes an LE device id, the same kind as BluetoothLEDeviceFromIdAsync, and applies the same
// checks.
Task<std::shared_ptr<IGattSession>> SimBluetoothPlatform::GattSessionFromDeviceIdAsync(
    std::string deviceId) {
    const auto parsed = ParseDeviceId(deviceId);
    if (!parsed || parsed->transport != BluetoothTransport::LowEnergy) {
        return Rejected<std::shared_ptr<IGattSession>>("Not an LE device id.");
    }
    return Open<IGattSession>(core_, SimOperation::GattSessionFromId, deviceId,
                              BluetoothTransport::LowEnergy, parsed->device, parsed->adapter,
                              &detail::MakeGattSession);
}

std::shared_ptr<IAdvertisementWatcher> SimBluetoothPlatform::CreateAdvertisementWatcher() {
    return detail::MakeWatcher(core_);
}

// Yields an empty list, not null, when the radio or the adapter is gone. GetRadioAsync on an
// adapter object checks the radio alone.
Task<std::vector<std::shared_ptr<IRadio>>> SimBluetoothPlatform::GetRadiosAsync() {
    auto core = core_;
    std::function<std::vector<std::shared_ptr<IRadio>>()> radios = [core] {
        std::vector<std::shared_ptr<IRadio>> found;
        bool has = false;
        {
            std::lock_guard lock(core->Mutex);
            has = core->HasRadio && core->HasAdapter;
        }
        if (has) {
            found.push_back(detail::MakeRadio(core));
        }
        return found;
    };
    return core_->Answer(SimOperation::GetRadios, "radios", std::nullopt, std::move(radios));
}

Task<std::shared_ptr<IBluetoothAdapter>> SimBluetoothPlatform::GetDefaultAdapterAsync() {
    auto core = core_;
    std::function<std::shared_ptr<IBluetoothAdapter>()> adapter =
        [core]() -> std::shared_ptr<IBluetoothAdapter> {
        {
            std::lock_guard lock(core->Mutex);
            // The radio is not considered, so an adapter whose radio is off or removed is still
            // returned.
            if (!core->HasAdapter) {
                return nullptr;
            }
        }
        return detail::MakeAdapter(core);
    };
    return core_->Answer(SimOperation::GetDefaultAdapter, "adapter", std::nullopt,
                         std::move(adapter));
}

}  // namespace plat::bluetooth::sim
