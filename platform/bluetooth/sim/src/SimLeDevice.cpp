/*
 * Makes the client's LE device and GATT session objects, which keep little state of their own and
 * read the shared PhoneState under the core's mutex. A device forwards the phone's events to its
 * own and starts service discovery; a session can ask for the link to be held and reports link
 * changes as its status. The two Make functions build each object first and wire it to the phone's
 * events afterwards, because the handlers need weak pointers to it.
 */
#include "SimObjects.h"

namespace plat::bluetooth::sim::detail {

namespace {

class SimGattSession final : public IGattSession,
                             public std::enable_shared_from_this<SimGattSession> {
public:
    SimGattSession(std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone)
        : core_(core), phone_(std::move(phone)), open_(std::move(core), &SimOpenCounts::Sessions) {}
    // A session dropped without Dispose still gives back its share of MaintainingSessions here.
    // The handler is removed because the phone can outlive the session.
    ~SimGattSession() override {
        phone_->LeLinkChanged.Remove(token_);
        SetMaintainConnection(false);
    }

    void Wire() {
        std::weak_ptr<SimGattSession> weak = shared_from_this();
        token_ = phone_->LeLinkChanged.Add([weak] {
            if (const auto self = weak.lock()) {
                GattSessionStatusChangedEventArgs args;
                args.Status = self->SessionStatus();
                self->statusChanged_.Raise(args);
            }
        });
    }

    std::string DeviceId() const override {
        return DeviceIdFor(BluetoothTransport::LowEnergy, core_->Options.AdapterAddress,
                           phone_->Config.LeAddress);
    }
    bool CanMaintainConnection() const override { return true; }
    bool MaintainConnection() const override {
        std::lock_guard lock(core_->Mutex);
        return maintain_;
    }
    // Repeating the current value does nothing, so a session counts at most once in
    // MaintainingSessions: two sessions set to true make 2, a repeated true keeps 2, and one false
    // makes 1. Asking to maintain brings the link up at once; letting go lowers the count and does
    // not drop the link here. A disposed session refuses true but accepts false.
    void SetMaintainConnection(bool maintain) override {
        bool changed = false;
        {
            std::lock_guard lock(core_->Mutex);
            if (maintain == maintain_ || (maintain && disposed_)) {
                return;
            }
            maintain_ = maintain;
            if (maintain) {
                ++phone_->MaintainingSessions;
                changed = core_->SetLinkLocked(*phone_, BluetoothTransport::LowEnergy, true);
            } else {
                --phone_->MaintainingSessions;
            }
        }
        // Raised after the lock is released, since handlers such as the one added in Wire take it
        // again through SessionStatus.
        if (changed) {
            core_->RaiseLinkChanged(phone_, BluetoothTransport::LowEnergy);
        }
    }
    std::uint16_t MaxPduSize() const override {
        std::lock_guard lock(core_->Mutex);
        return phone_->Mtu;
    }
    // Goes by the link flag, without the reachability test that GATT requests make. A disposed
    // session reads Closed even while the link is up.
    GattSessionStatus SessionStatus() const override {
        std::lock_guard lock(core_->Mutex);
        return !disposed_ && phone_->Le.LinkUp ? GattSessionStatus::Active
                                               : GattSessionStatus::Closed;
    }
    Event<const GattSessionStatusChangedEventArgs&>& SessionStatusChanged() override {
        return statusChanged_;
    }
    // This is the phone's own event, not a copy per session, so a handler added here stays on it
    // after the session is gone unless it is removed.
    Event<>& MaxPduSizeChanged() override { return phone_->MtuChanged; }
    void Dispose() override {
        SetMaintainConnection(false);
        {
            std::lock_guard lock(core_->Mutex);
            disposed_ = true;
        }
        open_.Release();
    }

private:
    std::shared_ptr<SimCore> core_;
    std::shared_ptr<PhoneState> phone_;
    OpenCount open_;
    bool maintain_ = false;
    bool disposed_ = false;
    EventToken token_{};
    Event<const GattSessionStatusChangedEventArgs&> statusChanged_;
};

class SimLeDevice final : public IBluetoothLEDevice {
public:
    SimLeDevice(std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone)
        : core_(core), phone_(std::move(phone)), open_(std::move(core), &SimOpenCounts::Devices) {}
    // Takes the owning pointer as an argument because the class has no shared_from_this.
    // EventForwards keeps it weakly, so the device does not keep itself alive.
    void Wire(const std::shared_ptr<SimLeDevice>& self) {
        forwards_.Add(phone_->LeLinkChanged, self, &SimLeDevice::connectionStatusChanged_);
        forwards_.Add(phone_->NameChanged, self, &SimLeDevice::nameChanged_);
        forwards_.Add(phone_->GattServicesChanged, self, &SimLeDevice::gattServicesChanged_);
    }

    std::string DeviceId() const override {
        return DeviceIdFor(BluetoothTransport::LowEnergy, core_->Options.AdapterAddress,
                           phone_->Config.LeAddress);
    }
    std::string Name() const override {
        std::lock_guard lock(core_->Mutex);
        return phone_->Config.LeName;
    }
    std::uint64_t BluetoothAddress() const override { return phone_->Config.LeAddress; }
    bool IsPaired() const override {
        std::lock_guard lock(core_->Mutex);
        return phone_->Le.Paired;
    }
    BluetoothConnectionStatus ConnectionStatus() const override {
        std::lock_guard lock(core_->Mutex);
        return phone_->Le.LinkUp ? BluetoothConnectionStatus::Connected
                                 : BluetoothConnectionStatus::Disconnected;
    }
    devices::DeviceInformation DeviceInformation() const override {
        return InformationFor(*core_, DeviceId());
    }
    Event<>& ConnectionStatusChanged() override { return connectionStatusChanged_; }
    Event<>& NameChanged() override { return nameChanged_; }
    Event<>& GattServicesChanged() override { return gattServicesChanged_; }

    Task<std::shared_ptr<GattDeviceServicesResult>> GetGattServicesAsync(
        BluetoothCacheMode cacheMode) override {
        return Services(std::nullopt, cacheMode);
    }
    Task<std::shared_ptr<GattDeviceServicesResult>> GetGattServicesForUuidAsync(
        Guid serviceUuid, BluetoothCacheMode cacheMode) override {
        return Services(serviceUuid, cacheMode);
    }
    Task<DeviceAccessStatus> RequestAccessAsync() override { return AccessAllowed(); }
    // Gives back the open count only; events are still forwarded until the object is destroyed.
    void Dispose() override { open_.Release(); }

private:
    // The answer captures the core and the phone, not the device, so a discovery can finish after
    // the application has dropped the device.
    Task<std::shared_ptr<GattDeviceServicesResult>> Services(std::optional<Guid> only,
                                                             BluetoothCacheMode cacheMode) {
        auto core = core_;
        auto phone = phone_;
        std::function<std::shared_ptr<GattDeviceServicesResult>()> answer = [core, phone, only,
                                                                             cacheMode] {
            return DiscoverGattServices(core, phone, only, cacheMode);
        };
        return core_->Answer(SimOperation::GetGattServices, DeviceId(), cacheMode,
                             std::move(answer));
    }

    std::shared_ptr<SimCore> core_;
    std::shared_ptr<PhoneState> phone_;
    OpenCount open_;
    Event<> connectionStatusChanged_;
    Event<> nameChanged_;
    Event<> gattServicesChanged_;
    // Declared last so that it is destroyed first: its destructor removes handlers from the
    // phone's events, which phone_ must still keep alive then.
    EventForwards forwards_;
};

}  // namespace

std::shared_ptr<IBluetoothLEDevice> MakeLeDevice(std::shared_ptr<SimCore> core,
                                                 std::shared_ptr<PhoneState> phone) {
    auto device = std::make_shared<SimLeDevice>(std::move(core), std::move(phone));
    device->Wire(device);
    return device;
}

std::shared_ptr<IGattSession> MakeGattSession(std::shared_ptr<SimCore> core,
                                              std::shared_ptr<PhoneState> phone) {
    auto session = std::make_shared<SimGattSession>(std::move(core), std::move(phone));
    session->Wire();
    return session;
}

}  // namespace plat::bluetooth::sim::detail
