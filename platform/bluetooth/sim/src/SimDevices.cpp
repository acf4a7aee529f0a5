/*
 * Implements the Classic device and RFCOMM service objects that callers hold, as thin views over
 * the shared core and phone state. Their getters read that state when called, so two objects for
 * one phone agree. Service discovery goes through SimCore::Answer, which evaluates the result
 * later on the event context, and creates one service object per match. Both kinds of object hold
 * an OpenCount, which takes the core's Mutex, so they must be created and disposed of without
 * holding it.
 */
#include <algorithm>

#include "SimObjects.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace plat::bluetooth::sim::detail {

// The member pointer picks which counter of SimOpenCounts this object belongs to, so one class
// serves devices and services alike.
OpenCount::OpenCount(std::shared_ptr<SimCore> core, std::size_t SimOpenCounts::*counter)
    : core_(std::move(core)), counter_(counter) {
    std::lock_guard lock(core_->Mutex);
    ++(core_->Open.*counter_);
}

// Only the first call lowers the counter. With two objects open, disposing of one of them twice
// leaves 1, not 0.
void OpenCount::Release() {
    std::lock_guard lock(core_->Mutex);
    if (!released_) {
        released_ = true;
        --(core_->Open.*counter_);
    }
}

bool OpenCount::Released() const {
    std::lock_guard lock(core_->Mutex);
    return released_;
}

// Answers from the core's RecordTable, not from the device store, and returns a
// default-constructed object for an unknown id. It takes Mutex, so the caller must not hold it.
devices::DeviceInformation InformationFor(SimCore& core, const std::string& id) {
    std::lock_guard lock(core.Mutex);
    const auto found = core.RecordTable.find(id);
    if (found == core.RecordTable.end()) {
        return {};
    }
    const auto& record = found->second;
    return devices::DeviceInformation(record.Id, record.Name, record.Kind, record.Properties,
                                      record.Pairing);
}

// The task is already complete when it is returned; no fault is applied and nothing is journaled.
Task<DeviceAccessStatus> AccessAllowed() {
    TaskCompletionSource<DeviceAccessStatus> source(
        TaskCreationOptions::RunContinuationsAsynchronously);
    source.SetResult(DeviceAccessStatus::Allowed);
    return source.GetTask();
}

namespace {

class SimRfcommService final : public IRfcommDeviceService {
public:
    // The core is copied into core_ and moved only into open_. Members are initialised in
    // declaration order and open_ is declared last, so the move comes after the copy.
    SimRfcommService(std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone,
                     RfcommServiceId id)
        : core_(core),
          phone_(std::move(phone)),
          id_(std::move(id)),
          open_(std::move(core), &SimOpenCounts::Services) {}
    RfcommServiceId ServiceId() const override { return id_; }
    std::string ConnectionHostName() const override { return "127.0.0.1"; }
    // Port "0" refuses every connect: the phone cannot be reached now.
    std::string ConnectionServiceName() const override {
        // Looked up on each call, so the answer follows the phone's present state. A service
        // listening on port 5001 gives "5001" while the phone is reachable and "0" once the radio
        // is off.
        std::lock_guard lock(core_->Mutex);
        if (!core_->ReachableLocked(*phone_, BluetoothTransport::Classic)) {
            return "0";
        }
        for (const auto& service : phone_->Services) {
            if (service.Id == id_) {
                return std::to_string(service.Port);
            }
        }
        // The phone no longer offers this service, or never did; the object outlives the offer and
        // refuses connects in the same way.
        return "0";
    }
    // Gives back the open count and nothing else, so the getters still answer afterwards.
    void Dispose() override { open_.Release(); }

private:
    std::shared_ptr<SimCore> core_;
    std::shared_ptr<PhoneState> phone_;
    RfcommServiceId id_;
    OpenCount open_;
};

class SimClassicDevice final : public IBluetoothDevice {
public:
    SimClassicDevice(std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone)
        : core_(core), phone_(std::move(phone)), open_(std::move(core), &SimOpenCounts::Devices) {}

    // Separate from the constructor because the forwards need a shared_ptr to the device, which
    // does not exist until construction has finished. MakeClassicDevice calls it once.
    void Wire(const std::shared_ptr<SimClassicDevice>& self) {
        forwards_.Add(phone_->ClassicLinkChanged, self,
                      &SimClassicDevice::connectionStatusChanged_);
        forwards_.Add(phone_->NameChanged, self, &SimClassicDevice::nameChanged_);
        forwards_.Add(phone_->SdpRecordsChanged, self, &SimClassicDevice::sdpRecordsChanged_);
    }

    std::string DeviceId() const override {
        return DeviceIdFor(BluetoothTransport::Classic, core_->Options.AdapterAddress,
                           phone_->Config.ClassicAddress);
    }
    std::string Name() const override {
        std::lock_guard lock(core_->Mutex);
        return phone_->Config.ClassicName;
    }
    std::uint64_t BluetoothAddress() const override { return phone_->Config.ClassicAddress; }
    BluetoothClassOfDevice ClassOfDevice() const override { return phone_->Config.ClassOfDevice; }
    bool IsPaired() const override {
        std::lock_guard lock(core_->Mutex);
        return phone_->Classic.Paired;
    }
    BluetoothConnectionStatus ConnectionStatus() const override {
        std::lock_guard lock(core_->Mutex);
        return phone_->Classic.LinkUp ? BluetoothConnectionStatus::Connected
                                      : BluetoothConnectionStatus::Disconnected;
    }
    // Empty until an uncached discovery has filled the cache. Channels follow the position in the
    // phone's list: three services get 1, 2 and 3, and removing the first one shifts the others
    // down.
    std::vector<Bytes> SdpRecords() const override {
        std::lock_guard lock(core_->Mutex);
        std::vector<Bytes> records;
        if (phone_->SdpCached) {
            std::uint8_t channel = 1;
            for (const auto& service : phone_->Services) {
                records.push_back(MinimalSdpRecord(service.Id, channel++));
            }
        }
        return records;
    }
    devices::DeviceInformation DeviceInformation() const override {
        // DeviceId builds the same id that PublishRecords used as the key of the Classic endpoint
        // record, so the lookup finds that record once it is published.
        return InformationFor(*core_, DeviceId());
    }

    Event<>& ConnectionStatusChanged() override { return connectionStatusChanged_; }
    Event<>& NameChanged() override { return nameChanged_; }
    Event<>& SdpRecordsChanged() override { return sdpRecordsChanged_; }

    Task<std::shared_ptr<RfcommDeviceServicesResult>> GetRfcommServicesAsync(
        BluetoothCacheMode cacheMode) override {
        // No id means no filter: all services the phone offers are returned.
        return Services(std::nullopt, cacheMode);
    }
    Task<std::shared_ptr<RfcommDeviceServicesResult>> GetRfcommServicesForIdAsync(
        RfcommServiceId serviceId, BluetoothCacheMode cacheMode) override {
        return Services(std::move(serviceId), cacheMode);
    }
    Task<DeviceAccessStatus> RequestAccessAsync() override { return AccessAllowed(); }
    void Dispose() override { open_.Release(); }

private:
    Task<std::shared_ptr<RfcommDeviceServicesResult>> Services(std::optional<RfcommServiceId> only,
                                                               BluetoothCacheMode cacheMode) {
        auto core = core_;
        auto phone = phone_;
        // The closure captures the core and the phone but not the device, so the device may be
        // released while the call is pending. The phone's state is read when the closure runs, not
        // when the call is made.
        std::function<std::shared_ptr<RfcommDeviceServicesResult>()> answer = [core, phone, only,
                                                                               cacheMode] {
            auto result = std::make_shared<RfcommDeviceServicesResult>();
            std::vector<RfcommServiceId> ids;
            bool linkChanged = false;
            bool filled = false;
            {
                std::lock_guard lock(core->Mutex);
                // The order of the checks decides which error is seen: a missing or switched-off
                // radio hides a forced error, and a forced error hides an unreachable phone. The
                // first two apply to cached calls as well.
                if (!core->HasAdapter || !core->HasRadio || core->Radio != RadioState::On) {
                    result->Error = BluetoothError::RadioNotAvailable;
                    return result;
                }
                if (phone->ForcedSdpError) {
                    result->Error = *phone->ForcedSdpError;
                    return result;
                }
                // Only an uncached call needs the phone: it brings the link up and fills the
                // cache. A cached call made before that returns an empty list without setting an
                // error, even if the phone offers services.
                if (cacheMode == BluetoothCacheMode::Uncached) {
                    if (!core->ReachableLocked(*phone, BluetoothTransport::Classic)) {
                        result->Error = BluetoothError::DeviceNotConnected;
                        return result;
                    }
                    linkChanged = core->SetLinkLocked(*phone, BluetoothTransport::Classic, true);
                    // Read before the flag is set, so the event below is raised for the call that
                    // fills the cache and not for later ones.
                    filled = !phone->SdpCached;
                    phone->SdpCached = true;
                }
                if (phone->SdpCached) {
                    for (const auto& service : phone->Services) {
                        if (!only || service.Id == *only) {
                            ids.push_back(service.Id);
                        }
                    }
                }
            }
            // Done outside the locked block because each service object's OpenCount takes Mutex in
            // its constructor.
            for (auto& id : ids) {
                result->Services.push_back(MakeRfcommService(core, phone, std::move(id)));
            }
            if (linkChanged) {
                core->RaiseLinkChanged(phone, BluetoothTransport::Classic);
            }
            if (filled) {
                core->Deliver([phone] { phone->SdpRecordsChanged.Raise(); });
            }
            return result;
        };
        // Both public discovery methods end up here, so they share one journal operation and one
        // fault queue.
        return core_->Answer(SimOperation::GetRfcommServices, DeviceId(), cacheMode,
                             std::move(answer));
    }

    std::shared_ptr<SimCore> core_;
    std::shared_ptr<PhoneState> phone_;
    OpenCount open_;
    Event<> connectionStatusChanged_;
    Event<> nameChanged_;
    Event<> sdpRecordsChanged_;
    // Declared last and so destroyed first, while the events it forwards to still exist.
    EventForwards forwards_;
};

}  // namespace

std::shared_ptr<IBluetoothDevice> MakeClassicDevice(std::shared_ptr<SimCore> core,
                                                    std::shared_ptr<PhoneState> phone) {
    auto device = std::make_shared<SimClassicDevice>(std::move(core), std::move(phone));
    device->Wire(device);
    return device;
}

// Each call makes a new object and adds one to the open services. The id is not checked against
// the phone's list; an id that is not offered shows up as port "0".
std::shared_ptr<IRfcommDeviceService> MakeRfcommService(std::shared_ptr<SimCore> core,
                                                        std::shared_ptr<PhoneState> phone,
                                                        RfcommServiceId id) {
    return std::make_shared<SimRfcommService>(std::move(core), std::move(phone), std::move(id));
}

}  // namespace plat::bluetooth::sim::detail
