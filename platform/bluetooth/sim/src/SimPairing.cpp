#include <fmt/format.h>

#include "SimObjects.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace plat::bluetooth::sim::detail {

using devices::DevicePairingKinds;
using devices::DevicePairingProtectionLevel;
using devices::DevicePairingResult;
using devices::DevicePairingResultStatus;

namespace {

// How long a ceremony waits for the phone's user.
constexpr Duration kPhoneAnswerTimeout = std::chrono::seconds(30);

[[nodiscard]] BluetoothTransport Other(BluetoothTransport transport) {
    return transport == BluetoothTransport::Classic ? BluetoothTransport::LowEnergy
                                                    : BluetoothTransport::Classic;
}

}  // namespace

// One running ceremony waiting for its outcome; finishes once.
class Ceremony : public std::enable_shared_from_this<Ceremony> {
public:
    Ceremony(std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone,
             BluetoothTransport transport, DevicePairingProtectionLevel level,
             TaskCompletionSource<DevicePairingResult> result)
        : core_(std::move(core)), phone_(std::move(phone)), transport_(transport), level_(level),
          result_(std::move(result)) {}

    void ArmTimeout() {
        std::weak_ptr<Ceremony> weak = shared_from_this();
        auto timer = core_->Options.Clock->CreateTimer(
            [weak] {
                if (const auto self = weak.lock()) {
                    self->Finish(DevicePairingResultStatus::AuthenticationTimeout);
                }
            },
            kPhoneAnswerTimeout, Duration::zero(), core_->Options.Context);
        std::lock_guard lock(core_->Mutex);
        timeout_ = std::move(timer);
    }

    void Finish(DevicePairingResultStatus status) {
        std::string name;
        bool cross = false;
        {
            std::lock_guard lock(core_->Mutex);
            if (finished_) {
                return;
            }
            finished_ = true;
            if (phone_->Running.get() == this) {
                phone_->Running.reset();
            }
            if (timeout_) {
                timeout_->Stop();
            }
            if (status == DevicePairingResultStatus::Paired) {
                auto& state = phone_->Of(transport_);
                state.Paired = true;
                cross = state.Pairing.CrossTransport;
                if (cross) {
                    phone_->Of(Other(transport_)).Paired = true;
                }
                phone_->PhoneForgotPc = false;
                name = phone_->Config.ClassicName;
            }
        }
        if (status == DevicePairingResultStatus::Paired) {
            if (transport_ == BluetoothTransport::Classic || cross) {
                ClassicPaired(core_, phone_, name);
            }
            core_->PublishRecords(phone_);
        }
        DevicePairingResult result;
        result.Status = status;
        result.ProtectionLevelUsed =
            status == DevicePairingResultStatus::Paired
                ? (level_ == DevicePairingProtectionLevel::Default
                       ? DevicePairingProtectionLevel::EncryptionAndAuthentication
                       : level_)
                : DevicePairingProtectionLevel::None;
        result_.TrySetResult(result);
    }

    // The PC knows the phone as paired on classic: its name goes to the registry and the SDP
    // exchange fills the cache after its delay.
    static void ClassicPaired(const std::shared_ptr<SimCore>& core,
                              const std::shared_ptr<PhoneState>& phone, const std::string& name) {
        if (core->Options.Registry) {
            core->Options.Registry->SetValue(
                registry::Hive::LocalMachine,
                fmt::format("{}{:012x}", kPairedDevicesKey, phone->Config.ClassicAddress),
                kPairedDeviceNameValue, registry::RegistryValue::String(name));
        }
        Duration delay;
        {
            std::lock_guard lock(core->Mutex);
            delay = phone->Config.SdpDelay;
        }
        core->After(delay, [core, phone] {
            bool filled = false;
            {
                std::lock_guard lock(core->Mutex);
                filled = phone->Classic.Paired && !phone->SdpCached;
                phone->SdpCached = phone->SdpCached || phone->Classic.Paired;
            }
            if (filled) {
                phone->SdpRecordsChanged.Raise();
            }
        });
    }

private:
    std::shared_ptr<SimCore> core_;
    std::shared_ptr<PhoneState> phone_;
    BluetoothTransport transport_;
    DevicePairingProtectionLevel level_;
    TaskCompletionSource<DevicePairingResult> result_;
    std::unique_ptr<ITimer> timeout_;
    bool finished_ = false;
};

namespace {

class SimCustomPairing final : public devices::ICustomPairing {
public:
    Event<devices::PairingRequestedHandlerArgs>& PairingRequested() override { return requested_; }
    Task<DevicePairingResult> PairAsync(DevicePairingKinds, DevicePairingProtectionLevel,
                                        CancellationToken) override {
        TaskCompletionSource<DevicePairingResult> source(
            TaskCreationOptions::RunContinuationsAsynchronously);
        source.SetException(NotSupportedException("Custom pairing is not simulated yet."));
        return source.GetTask();
    }

private:
    Event<devices::PairingRequestedHandlerArgs> requested_;
};

class SimPairing final : public devices::IDeviceInformationPairing {
public:
    SimPairing(std::shared_ptr<SimCore> core, std::weak_ptr<PhoneState> phone,
               BluetoothTransport transport)
        : core_(std::move(core)), phone_(std::move(phone)), transport_(transport),
          custom_(std::make_shared<SimCustomPairing>()) {}

    bool IsPaired() const override {
        const auto phone = phone_.lock();
        std::lock_guard lock(core_->Mutex);
        return phone && phone->Of(transport_).Paired;
    }
    bool CanPair() const override { return true; }
    DevicePairingProtectionLevel ProtectionLevel() const override {
        return IsPaired() ? DevicePairingProtectionLevel::EncryptionAndAuthentication
                          : DevicePairingProtectionLevel::None;
    }

    Task<DevicePairingResult> PairAsync(DevicePairingProtectionLevel level) override {
        auto phone = phone_.lock();
        auto core = core_;
        const auto transport = transport_;
        std::function<void(const TaskCompletionSource<DevicePairingResult>&)> start =
            [core, phone, transport, level](const TaskCompletionSource<DevicePairingResult>& result) {
                Start(core, phone, transport, level, result);
            };
        return core_->Respond(SimOperation::Pair, Target(phone), std::nullopt, std::move(start));
    }

    Task<devices::DeviceUnpairingResult> UnpairAsync() override {
        auto phone = phone_.lock();
        auto core = core_;
        const auto transport = transport_;
        std::function<devices::DeviceUnpairingResult()> unpair = [core, phone, transport] {
            devices::DeviceUnpairingResult result{devices::DeviceUnpairingResultStatus::Unpaired};
            if (!phone || !SimPhone(core, phone).IsPaired(transport)) {
                result.Status = devices::DeviceUnpairingResultStatus::AlreadyUnpaired;
                return result;
            }
            SimPhone(core, phone).UnpairFromPc(transport);
            return result;
        };
        return core_->Answer(SimOperation::Unpair, Target(phone), std::nullopt, std::move(unpair));
    }

    std::shared_ptr<devices::ICustomPairing> Custom() override { return custom_; }

private:
    [[nodiscard]] std::string Target(const std::shared_ptr<PhoneState>& phone) const {
        if (!phone) {
            return {};
        }
        return DeviceIdFor(transport_, core_->Options.AdapterAddress,
                           transport_ == BluetoothTransport::Classic ? phone->Config.ClassicAddress
                                                                     : phone->Config.LeAddress);
    }

    static void Start(const std::shared_ptr<SimCore>& core, const std::shared_ptr<PhoneState>& phone,
                      BluetoothTransport transport, DevicePairingProtectionLevel level,
                      const TaskCompletionSource<DevicePairingResult>& result) {
        auto ceremony = std::make_shared<Ceremony>(core, phone, transport, level, result);
        if (!phone) {
            ceremony->Finish(DevicePairingResultStatus::NotReadyToPair);
            return;
        }
        std::optional<DevicePairingResultStatus> now;
        PairingSetup setup;
        {
            std::lock_guard lock(core->Mutex);
            setup = phone->Of(transport).Pairing;
            if (phone->Of(transport).Paired) {
                now = DevicePairingResultStatus::AlreadyPaired;
            } else if (!core->ReachableLocked(*phone, transport)) {
                now = DevicePairingResultStatus::NotReadyToPair;
            } else if (setup.ForcedStatus) {
                now = setup.ForcedStatus;
            } else if (setup.Prompt != DevicePairingKinds::None &&
                       setup.Dialog == SystemDialogPolicy::Dismiss) {
                now = DevicePairingResultStatus::PairingCanceled;
            } else if (setup.Prompt == DevicePairingKinds::ProvidePin &&
                       setup.DialogPin != setup.Pin) {
                now = DevicePairingResultStatus::AuthenticationFailure;
            } else {
                phone->Running = ceremony;
            }
        }
        if (now) {
            ceremony->Finish(*now);
            return;
        }
        if (setup.Answer == PhoneAnswer::WaitForUser) {
            ceremony->ArmTimeout();
        } else {
            core->After(setup.Delay, [ceremony] {
                ceremony->Finish(DevicePairingResultStatus::Paired);
            });
        }
    }

    std::shared_ptr<SimCore> core_;
    std::weak_ptr<PhoneState> phone_;
    BluetoothTransport transport_;
    std::shared_ptr<SimCustomPairing> custom_;
};

}  // namespace

void AnswerOnPhone(const std::shared_ptr<SimCore>& core, const std::shared_ptr<PhoneState>& phone,
                   bool confirm) {
    std::shared_ptr<Ceremony> running;
    {
        std::lock_guard lock(core->Mutex);
        running = phone->Running;
    }
    if (running) {
        running->Finish(confirm ? DevicePairingResultStatus::Paired
                                : DevicePairingResultStatus::AuthenticationFailure);
    }
}

std::shared_ptr<devices::IDeviceInformationPairing> MakePairing(std::shared_ptr<SimCore> core,
                                                                std::weak_ptr<PhoneState> phone,
                                                                BluetoothTransport transport) {
    return std::make_shared<SimPairing>(std::move(core), std::move(phone), transport);
}

}  // namespace plat::bluetooth::sim::detail
