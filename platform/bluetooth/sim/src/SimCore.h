#pragma once

// The simulator's shared state. One mutex guards all of it; nothing raises an event or
// completes a task while holding it: answers are computed under the lock, then delivered by
// work posted to the event context.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/Exception.h"
#include "plat/SyncContext.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/Radio.h"
#include "plat/bluetooth/Rfcomm.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimGattServer.h"
#include "plat/bluetooth/sim/SimTypes.h"
#include "plat/net/AsioSockets.h"

namespace plat::bluetooth::sim::detail {

struct TransportState {
    bool Paired = false;
    bool LinkUp = false;
    std::int16_t Signal = -60;
    PairingSetup Pairing;
};

struct OfferedService {
    RfcommServiceId Id;
    std::shared_ptr<net::TcpStreamSocketListener> Listener;
    std::uint16_t Port = 0;
};

class Ceremony;

struct GattCharacteristicState {
    SimCharacteristic Declared;
    std::uint16_t Handle = 0;
    GattClientCharacteristicConfigurationDescriptorValue Cccd =
        GattClientCharacteristicConfigurationDescriptorValue::None;
    std::optional<std::uint8_t> ForcedError;
    // A notification or indication on its way to the PC; raised on the event context.
    Event<const Bytes&> Sent;
};

struct GattServiceState {
    Guid Uuid;
    std::uint16_t Handle = 0;
    bool BondOnly = false;
    std::vector<std::shared_ptr<GattCharacteristicState>> Characteristics;
};

struct GattState {
    std::vector<std::shared_ptr<GattServiceState>> Services;
    // The PC's cache holds the services (after an uncached discovery).
    bool Cached = false;
    std::uint16_t NextHandle = 1;
};
class SimWatcher;

struct PhoneState {
    SimPhoneConfig Config;
    TransportState Classic;
    TransportState Le;
    std::vector<OfferedService> Services;
    // The PC's SDP cache of the phone's services is filled.
    bool SdpCached = false;
    std::optional<BluetoothError> ForcedSdpError;
    std::unique_ptr<ITimer> SdpTimer;
    // The ceremony waiting for the phone's user.
    std::shared_ptr<Ceremony> Running;
    std::shared_ptr<devices::IDeviceInformationPairing> ClassicPairing;
    std::shared_ptr<devices::IDeviceInformationPairing> LePairing;
    std::unique_ptr<ITimer> AdvertisingTimer;
    GattState Gatt;
    // The phone dropped its bond; the PC still lists the phone as paired.
    bool PhoneForgotPc = false;
    std::uint16_t Mtu = 23;
    Event<> MtuChanged;
    // GATT sessions asking the platform to keep the LE link up.
    std::size_t MaintainingSessions = 0;

    // Raised on the event context.
    Event<> ClassicLinkChanged;
    Event<> LeLinkChanged;
    Event<> NameChanged;
    Event<> SdpRecordsChanged;
    Event<> GattServicesChanged;

    [[nodiscard]] TransportState& Of(BluetoothTransport transport) {
        return transport == BluetoothTransport::Classic ? Classic : Le;
    }
    [[nodiscard]] Event<>& LinkChanged(BluetoothTransport transport) {
        return transport == BluetoothTransport::Classic ? ClassicLinkChanged : LeLinkChanged;
    }
};

struct Fault {
    enum class Kind { Fail, Hang, Delay, ReturnNull } What;
    std::int32_t HResult = 0;
    Duration After = Duration::zero();
};

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

class SimCore : public std::enable_shared_from_this<SimCore> {
public:
    explicit SimCore(SimPlatformOptions options);

    const SimPlatformOptions Options;
    mutable std::mutex Mutex;

    // --- Guarded by Mutex.
    RadioState Radio = RadioState::On;
    bool HasAdapter = true;
    bool HasRadio = true;
    std::vector<std::shared_ptr<PhoneState>> Phones;
    std::map<SimOperation, std::deque<Fault>> Faults;
    std::vector<SimCall> Journal;
    SimOpenCounts Open;
    std::size_t Pending = 0;
    std::vector<TaskCompletionSource<void>> IdleWaiters;
    // Hung calls keep their sources so they stay pending instead of ending canceled.
    std::vector<std::shared_ptr<void>> Hung;
    std::vector<std::unique_ptr<ITimer>> Timers;
    // Set by Shutdown: delayed work asked for later runs at once instead of on a timer.
    bool ShutDown = false;
    std::map<std::string, devices::DeviceRecord> RecordTable;
    std::vector<std::weak_ptr<SimWatcher>> Watchers;
    Event<> RadioStateChanged;

    [[nodiscard]] bool ReachableLocked(const PhoneState& phone, BluetoothTransport transport) const;
    [[nodiscard]] std::shared_ptr<PhoneState> FindLocked(BluetoothTransport transport,
                                                         std::uint64_t address) const;
    [[nodiscard]] std::optional<Fault> TakeFaultLocked(SimOperation operation);

    // Posts `work` to the event context, counting it as pending until it ran.
    void Deliver(std::function<void()> work);
    // Runs `work` after `delay` on the event context (pending meanwhile). The core keeps the
    // timer until it is destroyed.
    void After(Duration delay, std::function<void()> work);

    // Sets a link's state; returns whether it changed (the caller then raises with
    // `RaiseLinkChanged` once the lock is released).
    bool SetLinkLocked(PhoneState& phone, BluetoothTransport transport, bool up);
    void RaiseLinkChanged(const std::shared_ptr<PhoneState>& phone, BluetoothTransport transport);
    // Rewrites the phone's device records from its state.
    void PublishRecords(const std::shared_ptr<PhoneState>& phone);
    void DropAllLinks();
    void SetRadioState(RadioState state);
    // Stops every timer, lets hung calls go (they end canceled) and closes the phones'
    // listeners: the platform's owner is gone.
    void Shutdown();
    // Brings the LE links of phones with maintaining sessions up where reachable.
    void RestoreMaintainedLinks();

    // Journals the call, applies the fault controls, then answers with `answer()` evaluated
    // on the event context.
    template <typename T>
    [[nodiscard]] Task<T> Answer(SimOperation operation, std::string target,
                                 std::optional<BluetoothCacheMode> cacheMode,
                                 std::function<T()> answer);

    // The same for answers that come later: `respond` completes the source, now or later.
    template <typename T>
    [[nodiscard]] Task<T> Respond(SimOperation operation, std::string target,
                                  std::optional<BluetoothCacheMode> cacheMode,
                                  std::function<void(const TaskCompletionSource<T>&)> respond);

private:
    void Finished();
};

template <typename T>
Task<T> SimCore::Respond(SimOperation operation, std::string target,
                         std::optional<BluetoothCacheMode> cacheMode,
                         std::function<void(const TaskCompletionSource<T>&)> respond) {
    TaskCompletionSource<T> source(TaskCreationOptions::RunContinuationsAsynchronously);
    std::optional<Fault> fault;
    {
        std::lock_guard lock(Mutex);
        Journal.push_back({operation, std::move(target), cacheMode});
        fault = TakeFaultLocked(operation);
        if (fault && fault->What == Fault::Kind::Hang) {
            Hung.push_back(std::make_shared<TaskCompletionSource<T>>(source));
            return source.GetTask();
        }
    }
    auto complete = [source, respond = std::move(respond), fault]() {
        if (fault && fault->What == Fault::Kind::Fail) {
            source.SetException(PlatformException(fault->HResult, "Injected failure."));
            return;
        }
        if constexpr (IsSharedPtr<T>::value) {
            if (fault && fault->What == Fault::Kind::ReturnNull) {
                source.SetResult(T{});
                return;
            }
        }
        try {
            respond(source);
        } catch (...) {
            (void)source.TrySetException(std::current_exception());
        }
    };
    if (fault && fault->What == Fault::Kind::Delay) {
        After(fault->After, std::move(complete));
    } else {
        Deliver(std::move(complete));
    }
    return source.GetTask();
}

template <typename T>
Task<T> SimCore::Answer(SimOperation operation, std::string target,
                        std::optional<BluetoothCacheMode> cacheMode, std::function<T()> answer) {
    return Respond<T>(operation, std::move(target), cacheMode,
                      [answer = std::move(answer)](const TaskCompletionSource<T>& source) {
                          source.SetResult(answer());
                      });
}

}  // namespace plat::bluetooth::sim::detail
