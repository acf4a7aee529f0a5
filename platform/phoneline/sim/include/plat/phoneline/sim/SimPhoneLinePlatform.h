#pragma once

// The phone line of simulated phones. Each phone's transport device is a record in a device
// store (with the phone's container id and the connected flag), a registered and connected
// transport device has one Bluetooth line, and the phone keeps its calls. Controls act as the
// handset, the other party or the network; the PC's operations act on the same calls.
//
// One mutex guards all state; events and completions are posted to the context (an
// EventLoop's or a test's ManualLoop), never raised under the lock or inside the call. A call
// change raises the call's StatusChanged, then CallStateChanged, in one posted item.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/Clock.h"
#include "plat/SyncContext.h"
#include "plat/bluetooth/sim/SimPhone.h"
#include "plat/devices/InMemoryDeviceStore.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/phoneline/PhoneLinePlatform.h"
#include "plat/phoneline/PhoneTriggerRelay.h"

namespace plat::phoneline::sim {

// The PC-side operations a control can make fail.
enum class SimPhoneLineOperation {
    RequestAccess, RegisterApp, Accept, End, Hold, Resume, Dial, EnumerateCalls,
    // A call's details (pausable only; the details are read when the gate opens).
    CallInfo };

// Holds a paused operation until the test opens it; the operation then runs as if just
// called. Safe from any thread.
class SimGate {
public:
    void Open();
    // A paused operation waits here.
    [[nodiscard]] bool IsHolding() const;
    // Runs `work` at once when open, else when opened.
    void Then(std::function<void()> work);

private:
    mutable std::mutex mutex_;
    bool open_ = false;
    std::vector<std::function<void()>> held_;
};

class SimPhoneLinePlatform final : public IPhoneLinePlatform {
public:
    struct Options {
        std::shared_ptr<SyncContext> Context;
        std::shared_ptr<devices::InMemoryDeviceStore> Store;
        // Times an attached phone's settle wait; the process's clock when null.
        std::shared_ptr<IClock> Clock;
    };
    [[nodiscard]] static std::shared_ptr<SimPhoneLinePlatform> Create(Options options);
    ~SimPhoneLinePlatform() override;

    // --- The phones. A transport device for the phone whose classic records carry
    // `containerId`; returns its id (its own, not the Bluetooth device's).
    [[nodiscard]] std::string AddTransportDevice(const Guid& containerId);
    // The classic link with hands-free on: Connected; off: Connected false, the line goes and
    // its calls are Lost.
    void SetConnected(const std::string& transportDeviceId, bool connected);

    // A phone of the Bluetooth simulator offering the hands-free audio gateway: adds its
    // transport device (the id is returned), Connected while its classic link is up and its
    // hands-free is on, `settle` after the link comes up; a drop or switching hands-free off
    // counts at once (the line goes, its calls are Lost).
    std::string AttachPhone(const std::shared_ptr<bluetooth::sim::SimPhone>& phone,
                            Duration settle = Duration::zero());
    void SetHandsfreeEnabled(const std::string& transportDeviceId, bool enabled);

    // Another line of the store (another phone's, a cellular modem's).
    Guid AddLine(PhoneLineTransport transport, const std::string& transportDeviceId);

    // --- The phone's side of calls. Ids are returned; unknown ids are ignored.
    [[nodiscard]] std::string Ring(const std::string& number, const std::string& name);
    [[nodiscard]] std::string PlaceFromPhone(const std::string& number, const std::string& name);
    void RemoteAnswer(const std::string& id);
    void AnswerOnPhone(const std::string& id,
                       PhoneCallAudioDevice audio = PhoneCallAudioDevice::RemoteDevice);
    void RejectOnPhone(const std::string& id);
    void RemoteHangUp(const std::string& id);
    void LoseCall(const std::string& id);
    void HoldOnPhone(const std::string& id);
    void ResumeOnPhone(const std::string& id);
    void SetHoldSupported(const std::string& id, bool supported);
    // Every Talking call goes Held and every Held one Talking.
    void SwapOnPhone();
    // The conference: every Held call goes Talking beside the Talking ones.
    void MergeOnPhone();
    // Moves a live call's audio (AudioDeviceChanged when it changes).
    void TransferAudio(const std::string& id, PhoneCallAudioDevice device);
    // What GetPhoneCallInfoAsync answers from now on; raises nothing.
    void SetCallerId(const std::string& id, const std::string& number, const std::string& name);
    // The phone's user dismissed the ringing call: CallDismissedNotice (reason, number, name,
    // text).
    void DismissIncoming(const std::string& id, std::int32_t reason, const std::string& text);
    // The phone asks who is calling: CallOriginNotice (request id, number); returns the
    // request id ("" for an unknown call).
    std::string RequestCallOrigin(const std::string& id);

    // From now on the trigger notices start the phone-trigger tasks registered on `tasks`, as
    // the platform does (null: no longer). Not while a notice is being raised.
    void FireTriggerTasksOn(const std::shared_ptr<appmodel::BackgroundTaskPlatform>& tasks);
    // Every origin set for a request, in order.
    struct CallOriginRecord {
        std::string RequestId;
        PhoneCallOrigin Origin;
    };
    [[nodiscard]] std::vector<CallOriginRecord> CallOrigins() const;

    // --- Controls.
    void SetAccessStatus(bluetooth::DeviceAccessStatus status);
    void SetCapabilityStatus(AppCapabilityAccessStatus status);
    void SetFromIdFails(bool fails);
    // The next store request answers null, or its line watcher request does.
    void SetStoreNull(bool null);
    void SetWatcherNull(bool null);
    // The next `operation` fails with plat::PlatformException(hresult) (0x80070005 as
    // plat::UnauthorizedAccessException).
    void FailNext(SimPhoneLineOperation operation, std::int32_t hresult);
    // The next dial answers `status` (no call unless Succeeded); its call starts in
    // `dialedStatus`.
    void SetNextDialResult(PhoneCallOperationStatus status,
                           PhoneCallStatus dialedStatus = PhoneCallStatus::Dialing);
    // The next GetAllActivePhoneCallsAsync answers `status` (and no calls unless Succeeded).
    void SetNextEnumerationStatus(PhoneLineOperationStatus status);
    // Holds the next `operation` (one that answers asynchronously) until the gate opens.
    [[nodiscard]] std::shared_ptr<SimGate> PauseNext(SimPhoneLineOperation operation);
    // Every running line watcher stops as on a platform failure (Stopped, nothing more).
    void AbortLineWatchers();
    // What the PC asked, in order ("RegisterApp <id>", "Accept <call>", ...).
    [[nodiscard]] std::vector<std::string> Journal() const;
    [[nodiscard]] std::vector<Guid> Lines() const;

    // --- IPhoneLinePlatform.
    [[nodiscard]] std::string GetDeviceSelector(PhoneLineTransport transport) const override;
    [[nodiscard]] std::shared_ptr<IPhoneLineTransportDevice> TransportDeviceFromId(
        const std::string& id) override;
    [[nodiscard]] Task<std::shared_ptr<IPhoneCallStore>> RequestStoreAsync() override;
    [[nodiscard]] Task<std::shared_ptr<IPhoneLine>> PhoneLineFromIdAsync(Guid id) override;
    [[nodiscard]] std::shared_ptr<IPhoneCall> PhoneCallFromId(const std::string& id) override;
    [[nodiscard]] AppCapabilityAccessStatus CheckAppCapability(
        const std::string& capability) override;
    [[nodiscard]] Event<>& CallStateChanged() override;
    [[nodiscard]] bool IsCallIncoming() const override;
    [[nodiscard]] bool IsCallActive() const override;
    [[nodiscard]] Event<const std::string&, const Guid&>& IncomingCallNotice() override;
    [[nodiscard]] Event<std::int32_t, const std::string&, const std::string&, const std::string&>&
    CallDismissedNotice() override;
    [[nodiscard]] Event<const std::string&, const std::string&>& CallOriginNotice() override;
    void SetCallOrigin(const std::string& requestId, const PhoneCallOrigin& origin) override;

    struct State;

private:
    explicit SimPhoneLinePlatform(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
    // Subscribed to the notices in state_, so it goes first.
    std::unique_ptr<PhoneTriggerRelay> relay_;
};

}  // namespace plat::phoneline::sim
