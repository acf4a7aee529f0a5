/*
 * Holds the Bluetooth platform of the process, supplies a fallback for machines without an adapter
 * and builds the query strings that select Bluetooth devices. Platform() and SetPlatform() share
 * one atomic slot, which starts with the fallback and does not become null, because a null
 * argument is replaced by a new fallback. The fallback answers its asynchronous calls with null,
 * an empty list or, for an id that does not parse, an ArgumentException inside the task. The
 * selectors start from a common protocol clause and narrow it with further AND conditions.
 */
#include "plat/bluetooth/BluetoothPlatform.h"

#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace plat::bluetooth {

namespace {

// Boolean values as the Windows device query syntax spells them; a plain true or false would be a
// different literal.
constexpr const char* kTrue = "System.StructuredQueryType.Boolean#True";
constexpr const char* kFalse = "System.StructuredQueryType.Boolean#False";

// Builds the clause that the selectors start with. It contains no OR, so callers can append " AND
// ..." without parentheses.
[[nodiscard]] std::string Base(const char* protocolId) {
    return std::string("System.Devices.DevObjectType:=5 AND ") + AepProperties::ProtocolId +
           ":=\"" + protocolId + "\"";
}

// Appends one boolean condition. With value false the result ends in
// ":=System.StructuredQueryType.Boolean#False", so it asks for devices without the property set
// rather than leaving the condition out.
[[nodiscard]] std::string WithFlag(std::string base, const char* property, bool value) {
    return base + " AND " + property + ":=" + (value ? kTrue : kFalse);
}

// Answers later, never on the caller's stack.
template <typename T>
[[nodiscard]] Task<T> Answer(T value) {
    // The option asks for continuations to run asynchronously, so code that awaits the answer is
    // not re-entered from inside its own call.
    TaskCompletionSource<T> source(TaskCreationOptions::RunContinuationsAsynchronously);
    source.SetResult(std::move(value));
    return source.GetTask();
}

// The answer for `id`, or an ArgumentException when the id is empty or malformed.
template <typename T>
[[nodiscard]] Task<T> AnswerForId(const std::string& id, T value) {
    // A bad id turns into a failed task, not a throw from the call itself. Only the form is
    // checked, so a well-formed id of an absent device gets value. Callers name T explicitly
    // because it cannot be deduced as a pointer type from nullptr.
    if (!ParseDeviceId(id)) {
        TaskCompletionSource<T> source(TaskCreationOptions::RunContinuationsAsynchronously);
        source.SetException(ArgumentException("The device id is empty or malformed."));
        return source.GetTask();
    }
    return Answer(std::move(value));
}

// A machine without Bluetooth: nothing is found, nothing opens, the watcher aborts.
class NoAdapterWatcher final : public IAdvertisementWatcher {
public:
    BluetoothLEScanningMode ScanningMode() const override {
        std::lock_guard lock(mutex_);
        return mode_;
    }
    void SetScanningMode(BluetoothLEScanningMode mode) override {
        std::lock_guard lock(mutex_);
        mode_ = mode;
    }
    BluetoothLEAdvertisementFilter AdvertisementFilter() const override {
        std::lock_guard lock(mutex_);
        // Copied under the lock, so a concurrent SetAdvertisementFilter cannot change the filter
        // halfway through the copy.
        return filter_;
    }
    void SetAdvertisementFilter(BluetoothLEAdvertisementFilter filter) override {
        std::lock_guard lock(mutex_);
        filter_ = std::move(filter);
    }
    BluetoothLEAdvertisementWatcherStatus Status() const override {
        std::lock_guard lock(mutex_);
        return status_;
    }
    void Start() override {
        std::lock_guard lock(mutex_);
        // The outcome shows in Status() alone; no event is raised here.
        status_ = BluetoothLEAdvertisementWatcherStatus::Aborted;
    }
    // No scan ever runs, so there is nothing to end. The status stays Created before Start and
    // Aborted after it.
    void Stop() override {}
    // Handlers can be attached to both events as on a real watcher, but this class raises neither.
    Event<const BluetoothLEAdvertisementReceivedEventArgs&>& Received() override {
        return received_;
    }
    Event<const BluetoothLEAdvertisementWatcherStoppedEventArgs&>& Stopped() override {
        return stopped_;
    }

private:
    // Guards mode_, filter_ and status_. The two events are handed out by reference without it.
    mutable std::mutex mutex_;
    BluetoothLEScanningMode mode_ = BluetoothLEScanningMode::Passive;
    BluetoothLEAdvertisementFilter filter_;
    BluetoothLEAdvertisementWatcherStatus status_ = BluetoothLEAdvertisementWatcherStatus::Created;
    Event<const BluetoothLEAdvertisementReceivedEventArgs&> received_;
    Event<const BluetoothLEAdvertisementWatcherStoppedEventArgs&> stopped_;
};

// Lookups by id go through AnswerForId and so reject malformed ids even though no device exists;
// lookups by address ignore their argument and answer null.
class NoAdapterPlatform final : public IBluetoothPlatform {
public:
    Task<std::shared_ptr<IBluetoothDevice>> BluetoothDeviceFromIdAsync(std::string id) override {
        return AnswerForId<std::shared_ptr<IBluetoothDevice>>(id, nullptr);
    }
    Task<std::shared_ptr<IBluetoothDevice>> BluetoothDeviceFromBluetoothAddressAsync(
        std::uint64_t) override {
        return Answer<std::shared_ptr<IBluetoothDevice>>(nullptr);
    }
    Task<std::shared_ptr<IBluetoothLEDevice>> BluetoothLEDeviceFromIdAsync(
        std::string id) override {
        return AnswerForId<std::shared_ptr<IBluetoothLEDevice>>(id, nullptr);
    }
    Task<std::shared_ptr<IBluetoothLEDevice>> BluetoothLEDeviceFromBluetoothAddressAsync(
        std::uint64_t) override {
        return Answer<std::shared_ptr<IBluetoothLEDevice>>(nullptr);
    }
    Task<std::shared_ptr<IGattSession>> GattSessionFromDeviceIdAsync(std::string id) override {
        return AnswerForId<std::shared_ptr<IGattSession>>(id, nullptr);
    }
    std::shared_ptr<IAdvertisementWatcher> CreateAdvertisementWatcher() override {
        return std::make_shared<NoAdapterWatcher>();
    }
    Task<std::vector<std::shared_ptr<IRadio>>> GetRadiosAsync() override {
        // An empty list, so callers can loop over the radios without a null check; the default
        // adapter, in contrast, is null.
        return Answer(std::vector<std::shared_ptr<IRadio>>{});
    }
    Task<std::shared_ptr<IBluetoothAdapter>> GetDefaultAdapterAsync() override {
        return Answer<std::shared_ptr<IBluetoothAdapter>>(nullptr);
    }
};

AtomicSharedPtr<IBluetoothPlatform>& Slot() {
    // The slot is allocated once, on first use, and deliberately not deleted, so code that runs
    // during static destruction can still call Platform(). Initialisation of a local static is
    // thread-safe.
    static auto& slot = *new AtomicSharedPtr<IBluetoothPlatform>(CreateNoAdapterPlatform());
    return slot;
}

}  // namespace

namespace Selectors {
std::string Classic() {
    return Base(AepProperties::ClassicProtocolId);
}
std::string ClassicFromPairingState(bool paired) {
    return WithFlag(Classic(), AepProperties::IsPaired, paired);
}
// Any status other than Connected selects the devices that are not connected.
std::string ClassicFromConnectionStatus(BluetoothConnectionStatus status) {
    return WithFlag(Classic(), AepProperties::IsConnected,
                    status == BluetoothConnectionStatus::Connected);
}
// Only the major and minor class enter the query, as decimal numbers; anything else in
// classOfDevice has no effect on the match.
std::string ClassicFromClassOfDevice(BluetoothClassOfDevice classOfDevice) {
    return Classic() + " AND " + AepProperties::CodMajor +
           ":=" + std::to_string(classOfDevice.MajorClass()) + " AND " + AepProperties::CodMinor +
           ":=" + std::to_string(classOfDevice.MinorClass());
}
std::string LowEnergy() {
    return Base(AepProperties::LowEnergyProtocolId);
}
std::string LowEnergyFromPairingState(bool paired) {
    return WithFlag(LowEnergy(), AepProperties::IsPaired, paired);
}
std::string LowEnergyFromConnectionStatus(BluetoothConnectionStatus status) {
    return WithFlag(LowEnergy(), AepProperties::IsConnected,
                    status == BluetoothConnectionStatus::Connected);
}
}  // namespace Selectors

std::shared_ptr<IBluetoothPlatform> CreateNoAdapterPlatform() {
    return std::make_shared<NoAdapterPlatform>();
}

std::shared_ptr<IBluetoothPlatform> Platform() {
    // The caller receives its own reference, so a platform that is replaced meanwhile lives on
    // until its last user lets go.
    return Slot().load();
}

std::shared_ptr<IBluetoothPlatform> SetPlatform(std::shared_ptr<IBluetoothPlatform> platform) {
    // Keeps the slot filled, so users of Platform() need no null check.
    if (!platform) {
        platform = CreateNoAdapterPlatform();
    }
    // Returns the previous platform, which a caller can pass back later to undo the change.
    // Reading and replacing are one atomic step, so two concurrent callers cannot both receive the
    // same predecessor.
    return Slot().exchange(std::move(platform));
}

}  // namespace plat::bluetooth
