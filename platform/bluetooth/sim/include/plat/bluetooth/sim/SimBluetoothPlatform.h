#pragma once

// A Bluetooth platform without a radio: simulated phones stand at the other end of every
// link. Tests and the end-to-end run drive the phones through their controls; the platform
// answers every call from the phones' state.
//
// Threads. Every member may be called from any thread. Completions and events are posted to
// the event context given at creation (an EventLoop's, or a test's ManualLoop); delays are
// timers of the given clock that post to that context.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/Clock.h"
#include "plat/SyncContext.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/sim/SimTypes.h"
#include "plat/devices/InMemoryDeviceStore.h"
#include "plat/registry/InMemoryRegistry.h"

namespace plat::bluetooth::sim {

class SimPhone;

struct SimPlatformOptions {
    std::shared_ptr<IClock> Clock;
    std::shared_ptr<SyncContext> Context;
    std::uint64_t AdapterAddress = 0x00'1A'7D'DA'71'13ULL;
    // Receives the names classic pairing stores; may be null.
    std::shared_ptr<registry::InMemoryRegistry> Registry;
    // The PC's RFCOMM, where `SimPhone::ConnectToPcService` finds the PC's services; may be
    // null.
    std::shared_ptr<LoopbackRfcomm> Rfcomm;
    // The PC's device store, where the phones' records go; null: a new one on `Context`.
    std::shared_ptr<devices::InMemoryDeviceStore> Store;
};

// The registry key under LocalMachine where classic pairing stores the phone's name (value
// "Name"): the address as 12 lower-case hex digits is appended.
inline constexpr const char* kPairedDevicesKey =
    "SYSTEM\\CurrentControlSet\\Services\\BTHPORT\\Parameters\\Devices\\";
inline constexpr const char* kPairedDeviceNameValue = "Name";

namespace detail {
class SimCore;
}

class SimBluetoothPlatform final : public IBluetoothPlatform,
                                   public std::enable_shared_from_this<SimBluetoothPlatform> {
public:
    // Throws ArgumentException without a clock or a context.
    [[nodiscard]] static std::shared_ptr<SimBluetoothPlatform> Create(SimPlatformOptions options);
    ~SimBluetoothPlatform() override;

    [[nodiscard]] std::shared_ptr<SimPhone> AddPhone(SimPhoneConfig config);

    [[nodiscard]] std::shared_ptr<devices::InMemoryDeviceStore> Store() const;

    // Makes this the process's Bluetooth platform and its store the process's device
    // enumeration until the returned scope ends.
    class Installation {
    public:
        Installation(std::shared_ptr<IBluetoothPlatform> platform,
                     std::shared_ptr<devices::IDeviceEnumeration> enumeration)
            : platform_(std::move(platform)), enumeration_(std::move(enumeration)) {}

    private:
        ScopedBluetoothPlatform platform_;
        devices::ScopedDeviceEnumeration enumeration_;
    };
    [[nodiscard]] std::unique_ptr<Installation> Install();

    // --- The PC's radio and adapter.
    // Any state but On drops every link; opens then give none, RFCOMM queries answer
    // RadioNotAvailable and GATT ones Unreachable.
    void SetRadioState(RadioState state);
    void RemoveAdapter();
    void RemoveRadio();

    // --- Faults. Each applies to the next call of `operation`.
    void FailNext(SimOperation operation, std::int32_t hresult);
    // The call never completes (the caller's time-out decides).
    void Hang(SimOperation operation);
    void Delay(SimOperation operation, Duration delay);
    // The call answers none (calls that answer an object only).
    void ReturnNull(SimOperation operation);

    // --- Inspection.
    [[nodiscard]] std::vector<SimCall> Journal() const;
    [[nodiscard]] SimOpenCounts OpenCounts() const;
    [[nodiscard]] std::vector<devices::DeviceRecord> Records() const;
    // Completes (on the event context) once no answer, event or timer-driven step is waiting
    // to be delivered; hung calls do not count.
    [[nodiscard]] Task<void> WhenIdle() const;

    // The stand-in core's way to a paired phone's service: none when the phone is unknown,
    // not paired, out of reach or does not offer it.
    [[nodiscard]] std::shared_ptr<IRfcommDeviceService> OpenRfcommByAddress(
        std::uint64_t address, const RfcommServiceId& serviceId) const;

    // --- IBluetoothPlatform.
    [[nodiscard]] Task<std::shared_ptr<IBluetoothDevice>> BluetoothDeviceFromIdAsync(
        std::string deviceId) override;
    [[nodiscard]] Task<std::shared_ptr<IBluetoothDevice>> BluetoothDeviceFromBluetoothAddressAsync(
        std::uint64_t address) override;
    [[nodiscard]] Task<std::shared_ptr<IBluetoothLEDevice>> BluetoothLEDeviceFromIdAsync(
        std::string deviceId) override;
    [[nodiscard]] Task<std::shared_ptr<IBluetoothLEDevice>>
    BluetoothLEDeviceFromBluetoothAddressAsync(std::uint64_t address) override;
    [[nodiscard]] Task<std::shared_ptr<IGattSession>> GattSessionFromDeviceIdAsync(
        std::string deviceId) override;
    [[nodiscard]] std::shared_ptr<IAdvertisementWatcher> CreateAdvertisementWatcher() override;
    [[nodiscard]] Task<std::vector<std::shared_ptr<IRadio>>> GetRadiosAsync() override;
    [[nodiscard]] Task<std::shared_ptr<IBluetoothAdapter>> GetDefaultAdapterAsync() override;

    explicit SimBluetoothPlatform(std::shared_ptr<detail::SimCore> core);

private:
    std::shared_ptr<detail::SimCore> core_;
};

}  // namespace plat::bluetooth::sim
