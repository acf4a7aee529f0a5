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
#include <memory>
#include <string>
#include <vector>

#include "plat/SyncContext.h"
#include "plat/devices/InMemoryDeviceStore.h"
#include "plat/phoneline/PhoneLinePlatform.h"

namespace plat::phoneline::sim {

// The PC-side operations a control can make fail.
enum class SimPhoneLineOperation {
    RequestAccess, RegisterApp, Accept, End, Hold, Resume, Dial, EnumerateCalls };

class SimPhoneLinePlatform final : public IPhoneLinePlatform {
public:
    struct Options {
        std::shared_ptr<SyncContext> Context;
        std::shared_ptr<devices::InMemoryDeviceStore> Store;
    };
    [[nodiscard]] static std::shared_ptr<SimPhoneLinePlatform> Create(Options options);
    ~SimPhoneLinePlatform() override;

    // --- The phones. A transport device for the phone whose classic records carry
    // `containerId`; returns its id (its own, not the Bluetooth device's).
    [[nodiscard]] std::string AddTransportDevice(const Guid& containerId);
    // The classic link with hands-free on: Connected; off: Connected false, the line goes and
    // its calls are Lost.
    void SetConnected(const std::string& transportDeviceId, bool connected);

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

    struct State;

private:
    explicit SimPhoneLinePlatform(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace plat::phoneline::sim
