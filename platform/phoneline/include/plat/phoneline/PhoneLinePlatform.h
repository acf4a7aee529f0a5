#pragma once

// The root of the phone-line layer: the statics of the platform's call manager, transport
// devices, lines and calls are members here, so the engine takes one root (the process's by
// default) and tests hand it a simulated one.

#include <memory>
#include <string>

#include "plat/Event.h"
#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/phoneline/PhoneCallOrigin.h"
#include "plat/phoneline/PhoneLine.h"

namespace plat::phoneline {

class IPhoneLinePlatform {
public:
    IPhoneLinePlatform() = default;
    IPhoneLinePlatform(const IPhoneLinePlatform&) = delete;
    IPhoneLinePlatform& operator=(const IPhoneLinePlatform&) = delete;
    virtual ~IPhoneLinePlatform() = default;

    // A device-enumeration selector matching only the transport devices of `transport`.
    [[nodiscard]] virtual std::string GetDeviceSelector(PhoneLineTransport transport) const = 0;
    // Null when the device cannot be opened.
    [[nodiscard]] virtual std::shared_ptr<IPhoneLineTransportDevice> TransportDeviceFromId(
        const std::string& id) = 0;
    // Null when the platform gives no store.
    [[nodiscard]] virtual Task<std::shared_ptr<IPhoneCallStore>> RequestStoreAsync() = 0;
    // Null for a line that is not there.
    [[nodiscard]] virtual Task<std::shared_ptr<IPhoneLine>> PhoneLineFromIdAsync(Guid id) = 0;
    // Null for an unknown id; ended calls stay known.
    [[nodiscard]] virtual std::shared_ptr<IPhoneCall> PhoneCallFromId(const std::string& id) = 0;
    [[nodiscard]] virtual AppCapabilityAccessStatus CheckAppCapability(
        const std::string& capability) = 0;

    // Raised after every call status change, after the call's own StatusChanged.
    [[nodiscard]] virtual Event<>& CallStateChanged() = 0;
    // An Incoming call exists.
    [[nodiscard]] virtual bool IsCallIncoming() const = 0;
    // A Dialing, Talking or Held call exists.
    [[nodiscard]] virtual bool IsCallActive() const = 0;

    // The phone-call background triggers' notices.
    // (call id, line id): a call rings on a line whose transport device has the app registered.
    [[nodiscard]] virtual Event<const std::string&, const Guid&>& IncomingCallNotice() = 0;
    // (reason, number, name, text).
    [[nodiscard]] virtual Event<std::int32_t, const std::string&, const std::string&,
                                const std::string&>&
    CallDismissedNotice() = 0;
    // (request id, number).
    [[nodiscard]] virtual Event<const std::string&, const std::string&>& CallOriginNotice() = 0;
    // The answer to a CallOriginNotice's request (PhoneCallOriginManager's); a root without a
    // call UI drops it.
    virtual void SetCallOrigin(const std::string& /*requestId*/,
                               const PhoneCallOrigin& /*origin*/) {}
};

// The process's phone-line platform; null until one is installed (Linux has no phone line).
[[nodiscard]] std::shared_ptr<IPhoneLinePlatform> Platform();
std::shared_ptr<IPhoneLinePlatform> SetPlatform(std::shared_ptr<IPhoneLinePlatform> platform);

class ScopedPhoneLinePlatform {
public:
    explicit ScopedPhoneLinePlatform(std::shared_ptr<IPhoneLinePlatform> platform)
        : previous_(SetPlatform(std::move(platform))) {}
    ~ScopedPhoneLinePlatform() { SetPlatform(std::move(previous_)); }
    ScopedPhoneLinePlatform(const ScopedPhoneLinePlatform&) = delete;
    ScopedPhoneLinePlatform& operator=(const ScopedPhoneLinePlatform&) = delete;

private:
    std::shared_ptr<IPhoneLinePlatform> previous_;
};

}  // namespace plat::phoneline
