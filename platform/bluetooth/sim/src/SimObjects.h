#pragma once

// The objects the simulated platform hands out, made over the shared core.

#include <memory>

#include "SimCore.h"
#include "plat/bluetooth/Advertisement.h"
#include "plat/bluetooth/BluetoothDevice.h"
#include "plat/bluetooth/Gatt.h"
#include "plat/bluetooth/Radio.h"
#include "plat/devices/DevicePairing.h"

namespace plat::bluetooth::sim::detail {

[[nodiscard]] std::shared_ptr<IBluetoothDevice> MakeClassicDevice(
    std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone);
[[nodiscard]] std::shared_ptr<IBluetoothLEDevice> MakeLeDevice(std::shared_ptr<SimCore> core,
                                                               std::shared_ptr<PhoneState> phone);
[[nodiscard]] std::shared_ptr<IGattSession> MakeGattSession(std::shared_ptr<SimCore> core,
                                                            std::shared_ptr<PhoneState> phone);
[[nodiscard]] std::shared_ptr<IRfcommDeviceService> MakeRfcommService(
    std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone, RfcommServiceId id);
[[nodiscard]] std::shared_ptr<devices::IDeviceInformationPairing> MakePairing(
    std::shared_ptr<SimCore> core, std::weak_ptr<PhoneState> phone, BluetoothTransport transport);
[[nodiscard]] std::shared_ptr<IRadio> MakeRadio(std::shared_ptr<SimCore> core);
[[nodiscard]] std::shared_ptr<IBluetoothAdapter> MakeAdapter(std::shared_ptr<SimCore> core);

[[nodiscard]] std::shared_ptr<IAdvertisementWatcher> MakeWatcher(std::shared_ptr<SimCore> core);
// Reports an advertisement to every started watcher whose filter passes it.
void Broadcast(const std::shared_ptr<SimCore>& core, std::uint64_t address,
               const BluetoothLEAdvertisement& advertisement, std::int16_t rssi);
// Ends every started watcher Aborted: the radio went away.
void AbortWatchers(const std::shared_ptr<SimCore>& core);

// Confirms or denies the ceremony that waits for the phone's user, if any.
void AnswerOnPhone(const std::shared_ptr<SimCore>& core, const std::shared_ptr<PhoneState>& phone,
                   bool confirm);

// Answers a GATT service discovery from the phone's GATT server (evaluated on the event
// context).
[[nodiscard]] std::shared_ptr<GattDeviceServicesResult> DiscoverGattServices(
    const std::shared_ptr<SimCore>& core, const std::shared_ptr<PhoneState>& phone,
    std::optional<Guid> only, BluetoothCacheMode cacheMode);

// The device information of the record `id`; empty when there is none.
[[nodiscard]] devices::DeviceInformation InformationFor(SimCore& core, const std::string& id);
// Access to a simulated device is always granted.
[[nodiscard]] Task<DeviceAccessStatus> AccessAllowed();

// Passes phone events on to an object's own events while the object lives. The phone's
// events must outlive this (the object holds its phone).
class EventForwards {
public:
    EventForwards() = default;
    ~EventForwards() {
        for (auto& [event, token] : tokens_) {
            event->Remove(token);
        }
    }
    EventForwards(const EventForwards&) = delete;
    EventForwards& operator=(const EventForwards&) = delete;

    template <typename Owner>
    void Add(Event<>& source, const std::shared_ptr<Owner>& owner, Event<> Owner::*target) {
        std::weak_ptr<Owner> weak = owner;
        tokens_.emplace_back(&source, source.Add([weak, target] {
            if (const auto self = weak.lock()) {
                ((*self).*target).Raise();
            }
        }));
    }

private:
    std::vector<std::pair<Event<>*, EventToken>> tokens_;
};

// Counts an object as open from construction until it is disposed or destroyed.
class OpenCount {
public:
    OpenCount(std::shared_ptr<SimCore> core, std::size_t SimOpenCounts::*counter);
    ~OpenCount() { Release(); }
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;
    void Release();
    [[nodiscard]] bool Released() const;

private:
    std::shared_ptr<SimCore> core_;
    std::size_t SimOpenCounts::*counter_;
    bool released_ = false;
};

}  // namespace plat::bluetooth::sim::detail
