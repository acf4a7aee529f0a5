#pragma once

// The phone the road test drives: one iPhone in range over classic and LE, not yet paired with
// the PC and asking to confirm a PIN, with two conversations of three messages, hands-free
// calling and its notification center. Controls act as the phone's user, the other party or
// the network; records say what reached the phone. Every member may be called from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ObexLib/Testing/PhoneMapService.h"
#include "plat/Clock.h"
#include "plat/Task.h"
#include "plat/bluetooth/sim/SimAncsServer.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

namespace Linkdeck::RoadTest {

class RoadPhone {
public:
    static constexpr const char* kName = "Road iPhone";
    static constexpr const char* kModel = "iPhone15,2";
    static constexpr const char* kPin = "482913";
    // The two conversations, each with one correspondent.
    static constexpr const char* kAliceConversation = "0123456789ABCDEF0123456789ABCDEF";
    static constexpr const char* kAliceNumber = "+15550101";
    static constexpr const char* kBobConversation = "FEDCBA9876543210FEDCBA9876543210";
    static constexpr const char* kBobNumber = "+15550102";

    // Adds the phone to `bluetooth` and attaches it to `phoneLine` (both outlive it).
    RoadPhone(const std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform>& bluetooth,
              const std::shared_ptr<plat::phoneline::sim::SimPhoneLinePlatform>& phoneLine);
    ~RoadPhone();
    RoadPhone(const RoadPhone&) = delete;
    RoadPhone& operator=(const RoadPhone&) = delete;

    // Completes once the message-access service accepts connections.
    [[nodiscard]] plat::Task<void> Offer();

    [[nodiscard]] std::string ClassicId() const;
    [[nodiscard]] std::string LeId() const;
    // The texts of a conversation as the phone stores them, oldest first.
    [[nodiscard]] static std::vector<std::string> Texts(const std::string& conversationId);

    // --- Controls.
    void PostNotification(std::uint32_t uid, const std::string& title, const std::string& message,
                          const std::string& appIdentifier, const std::string& appName);
    // A call from `number` rings on the phone; returns the call's id.
    [[nodiscard]] std::string Ring(const std::string& number, const std::string& name);
    // The classic link goes (out of the PC's reach on classic only); LE stays.
    void DropClassicLink();

    // --- Records.
    [[nodiscard]] bool IsBondedOnBothTransports() const;
    [[nodiscard]] bool IsLinkUp(plat::bluetooth::BluetoothTransport transport) const;
    // The message the PC sent under `handle`, as the phone stored it.
    [[nodiscard]] std::optional<ObexLib::Testing::PhoneMapMessage> Sent(const std::string& handle) const;
    // What the PC asked of the phone line ("Accept <call>", "End <call>", ...).
    [[nodiscard]] std::vector<std::string> LineJournal() const;
    [[nodiscard]] bool HasLineEntry(const std::string& entry) const;

    [[nodiscard]] const std::shared_ptr<plat::bluetooth::sim::SimPhone>& Phone() const { return phone_; }

private:
    std::shared_ptr<plat::phoneline::sim::SimPhoneLinePlatform> phoneLine_;
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone_;
    std::shared_ptr<plat::bluetooth::sim::SimAncsServer> ancs_;
    std::shared_ptr<ObexLib::Testing::PhoneMapService> messages_;
    std::string transportDeviceId_;
    std::unique_ptr<plat::ITimer> radio_;
};

}  // namespace Linkdeck::RoadTest
