/*
 * Simulates pairing and unpairing between the PC and a phone. PairingTarget journals the request
 * and starts a Ceremony on the event context; SimPairing lets the system dialog's policy answer
 * the prompt, while SimCustomPairing asks the application. A ceremony runs Precheck, then the PC's
 * answer, then AwaitPhone, and may be ended at any step by Finish or Cancel, of which the first to
 * arrive wins. Success marks the phone paired in the shared PhoneState before the caller's task
 * completes.
 */
#include <fmt/format.h>

#include "SimObjects.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace plat::bluetooth::sim::detail {

using devices::DevicePairingKinds;
using devices::DevicePairingProtectionLevel;
using devices::DevicePairingRequestedEventArgs;
using devices::DevicePairingResult;
using devices::DevicePairingResultStatus;

namespace {

// How long a ceremony waits for the phone's user.
constexpr Duration kPhoneAnswerTimeout = std::chrono::seconds(30);

[[nodiscard]] BluetoothTransport Other(BluetoothTransport transport) {
    return transport == BluetoothTransport::Classic ? BluetoothTransport::LowEnergy
                                                    : BluetoothTransport::Classic;
}

// The PC knows the phone as paired on classic: its name goes to the registry and the SDP
// exchange fills the cache after its delay.
void ClassicPaired(const std::shared_ptr<SimCore>& core, const std::shared_ptr<PhoneState>& phone,
                   const std::string& name) {
    if (core->Options.Registry) {
        // The address is written as twelve lowercase hex digits with leading zeros, so 0x1A2B3C
        // gives a key ending in 0000001a2b3c.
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
    // The state is tested when the delay is over, not when it starts: a phone unpaired meanwhile
    // gets no cache. If two pairings both schedule this, the second finds SdpCached set and raises
    // no event.
    core->After(delay, [core, phone] {
        bool filled = false;
        {
            std::lock_guard lock(core->Mutex);
            // Has to be computed before the next line sets SdpCached, or the event would never be
            // raised.
            filled = phone->Classic.Paired && !phone->SdpCached;
            phone->SdpCached = phone->SdpCached || phone->Classic.Paired;
        }
        if (filled) {
            phone->SdpRecordsChanged.Raise();
        }
    });
}

}  // namespace

// One running ceremony; it ends once, with a status or canceled.
class Ceremony : public std::enable_shared_from_this<Ceremony> {
public:
    Ceremony(std::shared_ptr<SimCore> core, std::shared_ptr<PhoneState> phone,
             BluetoothTransport transport, DevicePairingProtectionLevel level,
             TaskCompletionSource<DevicePairingResult> result)
        : core_(std::move(core)),
          phone_(std::move(phone)),
          transport_(transport),
          level_(level),
          result_(std::move(result)) {}

    // The outcome decided before any prompt, or none when the ceremony goes on. Also returns
    // the phone's set-up for this transport.
    [[nodiscard]] std::optional<DevicePairingResultStatus> Precheck(PairingSetup& setup) const {
        // The order decides which status wins: a paired phone answers AlreadyPaired even when out
        // of reach, and a forced status counts only for a reachable, unpaired one. The set-up is
        // copied, so later changes to it do not affect the steps that use this copy.
        std::lock_guard lock(core_->Mutex);
        setup = phone_->Of(transport_).Pairing;
        if (phone_->Of(transport_).Paired) {
            return DevicePairingResultStatus::AlreadyPaired;
        }
        if (!core_->ReachableLocked(*phone_, transport_)) {
            return DevicePairingResultStatus::NotReadyToPair;
        }
        return setup.ForcedStatus;
    }

    // The PC side agreed; now the phone answers, by itself or through its user.
    void AwaitPhone(const PairingSetup& setup) {
        auto self = shared_from_this();
        if (setup.Answer == PhoneAnswer::Automatic) {
            // The strong pointer in the callback keeps the ceremony alive through the delay, as
            // nothing is stored in Running on this path.
            core_->After(setup.Delay, [self] { self->Finish(DevicePairingResultStatus::Paired); });
            return;
        }
        // The ceremony owns this timer, so a strong pointer in the callback would make the two
        // keep each other alive.
        std::weak_ptr<Ceremony> weak = self;
        auto timer = core_->Options.Clock->CreateTimer(
            [weak] {
                if (const auto ceremony = weak.lock()) {
                    ceremony->Finish(DevicePairingResultStatus::AuthenticationTimeout);
                }
            },
            kPhoneAnswerTimeout, Duration::zero(), core_->Options.Context);
        // Running keeps the ceremony alive while the user decides and lets AnswerOnPhone find it.
        // Phone and ceremony then hold each other until End clears the slot, so each waiting
        // ceremony has to reach End through an answer, the timeout or a cancellation.
        std::lock_guard lock(core_->Mutex);
        timeout_ = std::move(timer);
        phone_->Running = self;
    }

    void HoldCancellation(CancellationRegistration registration) {
        std::lock_guard lock(core_->Mutex);
        cancellation_ = std::move(registration);
    }

    // End comes first, so a late answer or timeout changes nothing. MarkPaired precedes the
    // result, so code that continues after the task already sees the phone as paired. A Default
    // level is reported as EncryptionAndAuthentication, another level as requested.
    void Finish(DevicePairingResultStatus status) {
        if (!End()) {
            return;
        }
        if (status == DevicePairingResultStatus::Paired) {
            MarkPaired();
        }
        DevicePairingResult result;
        result.Status = status;
        result.ProtectionLevelUsed = DevicePairingProtectionLevel::None;
        if (status == DevicePairingResultStatus::Paired) {
            result.ProtectionLevelUsed =
                level_ == DevicePairingProtectionLevel::Default
                    ? DevicePairingProtectionLevel::EncryptionAndAuthentication
                    : level_;
        }
        result_.TrySetResult(result);
    }

    // Ends the task as canceled, without a status, and leaves the phone's pairing state as it was.
    void Cancel() {
        if (End()) {
            result_.TrySetCanceled();
        }
    }

private:
    // True for the one call that ends the ceremony.
    bool End() {
        std::unique_ptr<ITimer> timeout;
        {
            std::lock_guard lock(core_->Mutex);
            if (finished_) {
                return false;
            }
            finished_ = true;
            // Clears the slot only if it holds this ceremony, since another one may have replaced
            // it. The slot can be the last owner, so callers must hold their own shared_ptr, as
            // the timer callback and AnswerOnPhone do.
            if (phone_->Running.get() == this) {
                phone_->Running.reset();
            }
            timeout = std::move(timeout_);
        }
        // Stopped outside the lock, because the timer's callback takes the same lock when it calls
        // Finish.
        if (timeout) {
            timeout->Stop();
        }
        return true;
    }

    void MarkPaired() {
        std::string name;
        bool classic = transport_ == BluetoothTransport::Classic;
        {
            std::lock_guard lock(core_->Mutex);
            auto& state = phone_->Of(transport_);
            state.Paired = true;
            // One ceremony can pair both transports. An LE pairing with CrossTransport also counts
            // as classic, so the registry name and the SDP cache follow just as after a classic
            // pairing.
            if (state.Pairing.CrossTransport) {
                phone_->Of(Other(transport_)).Paired = true;
                classic = true;
            }
            // A new bond replaces one the phone had forgotten, so bond-only GATT services stop
            // refusing the PC for that reason.
            phone_->PhoneForgotPc = false;
            name = phone_->Config.ClassicName;
        }
        if (classic) {
            ClassicPaired(core_, phone_, name);
        }
        core_->PublishRecords(phone_);
    }

    std::shared_ptr<SimCore> core_;
    std::shared_ptr<PhoneState> phone_;
    BluetoothTransport transport_;
    DevicePairingProtectionLevel level_;
    TaskCompletionSource<DevicePairingResult> result_;
    std::unique_ptr<ITimer> timeout_;
    CancellationRegistration cancellation_;
    bool finished_ = false;
};

namespace {

// What the pairing objects share: the core (held weakly, since the device store keeps the
// pairing objects and the core keeps the store), the phone and the transport.
class PairingTarget {
public:
    PairingTarget(std::weak_ptr<SimCore> core, std::weak_ptr<PhoneState> phone,
                  BluetoothTransport transport)
        : core_(std::move(core)), phone_(std::move(phone)), transport_(transport) {}

    [[nodiscard]] bool IsPaired() const {
        const auto core = core_.lock();
        const auto phone = phone_.lock();
        if (!core || !phone) {
            return false;
        }
        std::lock_guard lock(core->Mutex);
        return phone->Of(transport_).Paired;
    }

    // Journals a ceremony and starts it on the event context with `run`.
    [[nodiscard]] Task<DevicePairingResult> Run(
        std::function<void(const std::shared_ptr<Ceremony>&)> run,
        DevicePairingProtectionLevel level) const {
        // From here the request holds core and phone strongly, so a started ceremony can't lose
        // them. If either is already gone, the task completes at once with NotReadyToPair instead
        // of throwing.
        const auto core = core_.lock();
        const auto phone = phone_.lock();
        if (!core || !phone) {
            TaskCompletionSource<DevicePairingResult> gone(
                TaskCreationOptions::RunContinuationsAsynchronously);
            gone.SetResult(DevicePairingResult{DevicePairingResultStatus::NotReadyToPair,
                                               DevicePairingProtectionLevel::None});
            return gone.GetTask();
        }
        const auto transport = transport_;
        std::function<void(const TaskCompletionSource<DevicePairingResult>&)> start =
            [core, phone, transport, level,
             run = std::move(run)](const TaskCompletionSource<DevicePairingResult>& result) {
                // The ceremony is held by nobody else yet, so `run` must finish it or hand it on,
                // to a timer callback, the phone's Running slot or the AwaitAnswer coroutine.
                // Otherwise the caller's task would never complete.
                const auto ceremony =
                    std::make_shared<Ceremony>(core, phone, transport, level, result);
                run(ceremony);
            };
        return core->Respond(SimOperation::Pair, Target(*core, *phone), std::nullopt,
                             std::move(start));
    }

    [[nodiscard]] Task<devices::DeviceUnpairingResult> Unpair() const {
        using devices::DeviceUnpairingResultStatus;
        const auto core = core_.lock();
        const auto phone = phone_.lock();
        if (!core || !phone) {
            TaskCompletionSource<devices::DeviceUnpairingResult> gone(
                TaskCreationOptions::RunContinuationsAsynchronously);
            gone.SetResult(devices::DeviceUnpairingResult{DeviceUnpairingResultStatus::Failed});
            return gone.GetTask();
        }
        const auto transport = transport_;
        std::function<devices::DeviceUnpairingResult()> unpair = [core, phone, transport] {
            // The pairing state is checked when the request runs, not when it is made, so of two
            // queued requests the second can find the phone AlreadyUnpaired.
            SimPhone target(core, phone);
            if (!target.IsPaired(transport)) {
                return devices::DeviceUnpairingResult{DeviceUnpairingResultStatus::AlreadyUnpaired};
            }
            target.UnpairFromPc(transport);
            return devices::DeviceUnpairingResult{DeviceUnpairingResultStatus::Unpaired};
        };
        return core->Answer(SimOperation::Unpair, Target(*core, *phone), std::nullopt,
                            std::move(unpair));
    }

private:
    [[nodiscard]] std::string Target(const SimCore& core, const PhoneState& phone) const {
        return DeviceIdFor(transport_, core.Options.AdapterAddress,
                           transport_ == BluetoothTransport::Classic ? phone.Config.ClassicAddress
                                                                     : phone.Config.LeAddress);
    }

    std::weak_ptr<SimCore> core_;
    std::weak_ptr<PhoneState> phone_;
    BluetoothTransport transport_;
};

// The ceremony whose prompt the application answers.
class SimCustomPairing final : public devices::ICustomPairing,
                               public std::enable_shared_from_this<SimCustomPairing> {
public:
    explicit SimCustomPairing(PairingTarget target) : target_(std::move(target)) {}

    Event<devices::PairingRequestedHandlerArgs>& PairingRequested() override { return requested_; }

    Task<DevicePairingResult> PairAsync(DevicePairingKinds kinds,
                                        DevicePairingProtectionLevel level,
                                        CancellationToken token) override {
        std::weak_ptr<SimCustomPairing> weak = shared_from_this();
        return target_.Run(
            [weak, kinds, token](const std::shared_ptr<Ceremony>& ceremony) {
                std::weak_ptr<Ceremony> weakCeremony = ceremony;
                // Registered before any other step, so a cancellation can end the ceremony at each
                // later one. The callback holds it weakly because the ceremony stores this
                // registration.
                ceremony->HoldCancellation(token.Register([weakCeremony] {
                    if (const auto running = weakCeremony.lock()) {
                        running->Cancel();
                    }
                }));
                PairingSetup setup;
                if (const auto now = ceremony->Precheck(setup)) {
                    ceremony->Finish(*now);
                    return;
                }
                // If the application has dropped the pairing object, its event has no handlers
                // left to answer, so the ceremony is canceled rather than left waiting.
                const auto self = weak.lock();
                if (!self) {
                    ceremony->Cancel();
                    return;
                }
                if (setup.Prompt == DevicePairingKinds::None) {
                    ceremony->AwaitPhone(setup);
                    return;
                }
                // The caller must have announced the kind of prompt the phone wants. With kinds of
                // DisplayPin and a set-up of ProvidePin, the ceremony ends here and
                // PairingRequested is not raised.
                if (!devices::Contains(kinds, setup.Prompt)) {
                    ceremony->Finish(DevicePairingResultStatus::RequiredHandlerNotRegistered);
                    return;
                }
                // Only the prompts that show a PIN carry one.
                const bool shown = setup.Prompt == DevicePairingKinds::DisplayPin ||
                                   setup.Prompt == DevicePairingKinds::ConfirmPinMatch;
                auto prompt = DevicePairingRequestedEventArgs::Create(
                    setup.Prompt, shown ? setup.Pin : std::string());
                self->requested_.Raise(prompt);
                Detach(AwaitAnswer(ceremony, prompt, setup));
            },
            level);
    }

private:
    // Runs detached, after the lambda that started it has returned. The parameters are taken by
    // value so that the coroutine owns them; references would dangle at the co_await.
    static Task<void> AwaitAnswer(std::shared_ptr<Ceremony> ceremony,
                                  std::shared_ptr<DevicePairingRequestedEventArgs> prompt,
                                  PairingSetup setup) {
        auto answered = prompt->AnswerAsync();
        const auto answer = co_await answered;
        if (!answer.Accepted) {
            ceremony->Finish(DevicePairingResultStatus::RejectedByHandler);
            co_return;
        }
        // Just ProvidePin compares PINs: with 1234 set up, an answer of 1235 fails, and a missing
        // PIN is compared as an empty string. For the other kinds acceptance is enough.
        const bool pinWrong = setup.Prompt == DevicePairingKinds::ProvidePin &&
                              answer.Pin.value_or(std::string()) != setup.Pin;
        if (pinWrong) {
            ceremony->Finish(DevicePairingResultStatus::AuthenticationFailure);
            co_return;
        }
        ceremony->AwaitPhone(setup);
    }

    PairingTarget target_;
    Event<devices::PairingRequestedHandlerArgs> requested_;
};

class SimPairing final : public devices::IDeviceInformationPairing {
public:
    // Both paths get a copy of the same target. The custom object is made once, so handlers added
    // through one Custom() call are still there on the next.
    explicit SimPairing(PairingTarget target)
        : target_(target), custom_(std::make_shared<SimCustomPairing>(target)) {}

    bool IsPaired() const override { return target_.IsPaired(); }
    bool CanPair() const override { return true; }
    // Derived from the paired state alone, so it does not reflect the level a ceremony was asked
    // for.
    DevicePairingProtectionLevel ProtectionLevel() const override {
        return IsPaired() ? DevicePairingProtectionLevel::EncryptionAndAuthentication
                          : DevicePairingProtectionLevel::None;
    }

    // The system's own dialog answers the prompt by its policy.
    Task<DevicePairingResult> PairAsync(DevicePairingProtectionLevel level) override {
        return target_.Run(
            [](const std::shared_ptr<Ceremony>& ceremony) {
                // Dismissal is tested before the PIN, so a dismissed ProvidePin dialog ends as
                // PairingCanceled even with a wrong DialogPin. A PIN of 1234 against a DialogPin
                // of 0000 fails. Passing the dialog only settles the PC side; the phone still has
                // to answer.
                PairingSetup setup;
                if (const auto now = ceremony->Precheck(setup)) {
                    ceremony->Finish(*now);
                } else if (setup.Prompt != DevicePairingKinds::None &&
                           setup.Dialog == SystemDialogPolicy::Dismiss) {
                    ceremony->Finish(DevicePairingResultStatus::PairingCanceled);
                } else if (setup.Prompt == DevicePairingKinds::ProvidePin &&
                           setup.DialogPin != setup.Pin) {
                    ceremony->Finish(DevicePairingResultStatus::AuthenticationFailure);
                } else {
                    ceremony->AwaitPhone(setup);
                }
            },
            level);
    }

    Task<devices::DeviceUnpairingResult> UnpairAsync() override { return target_.Unpair(); }

    std::shared_ptr<devices::ICustomPairing> Custom() override { return custom_; }

private:
    PairingTarget target_;
    std::shared_ptr<SimCustomPairing> custom_;
};

}  // namespace

void AnswerOnPhone(const std::shared_ptr<SimCore>& core, const std::shared_ptr<PhoneState>& phone,
                   bool confirm) {
    // The local copy keeps the ceremony alive while End clears Running, and Finish is called
    // without the lock because End takes it. With no ceremony waiting, for example after the
    // timeout, the answer has no effect.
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
    // The target keeps the core weakly, so the returned object does not extend the core's life.
    return std::make_shared<SimPairing>(PairingTarget(core, std::move(phone), transport));
}

}  // namespace plat::bluetooth::sim::detail
