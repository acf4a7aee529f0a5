#include "support/RoadPhone.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "plat/bluetooth/sim/SimAmsServer.h"
#include "plat/devices/DevicePairing.h"

namespace Linkdeck::RoadTest {
namespace {

using ObexLib::Testing::MakePhoneMapMessage;
using ObexLib::Testing::PhoneMapStore;
using plat::bluetooth::BluetoothTransport;

constexpr std::uint64_t kClassicAddress = 0xA4C3F0AB0001ULL;
constexpr std::uint64_t kLeAddress = 0x5D2E11AB0002ULL;
constexpr auto kSignalPeriod = std::chrono::milliseconds(10);

struct StoredText {
    const char* folder;
    const char* handle;
    const char* dateTime;
    const char* conversation;
    bool incoming;
    const char* text;
};

// Oldest first within each conversation.
const std::vector<StoredText>& StoredTexts() {
    static const std::vector<StoredText> texts = {
        {"inbox", "0000000000000021", "20261231T180000", RoadPhone::kAliceConversation, true, "Are you coming tonight?"},
        {"sent", "0000000000000022", "20261231T180500", RoadPhone::kAliceConversation, false, "Yes, at eight"},
        {"inbox", "0000000000000023", "20261231T181000", RoadPhone::kAliceConversation, true, "See you then"},
        {"inbox", "0000000000000031", "20261230T090000", RoadPhone::kBobConversation, true, "Lunch tomorrow?"},
        {"sent", "0000000000000032", "20261230T091500", RoadPhone::kBobConversation, false, "Sure, noon"},
        {"inbox", "0000000000000033", "20261230T092000", RoadPhone::kBobConversation, true, "Great"},
    };
    return texts;
}

PhoneMapStore Store() {
    PhoneMapStore store;
    store.conversations = {
        {RoadPhone::kAliceConversation, "Alice", "20261231T181000", "no", "See you then",
         {{RoadPhone::kAliceNumber, "Alice"}}},
        {RoadPhone::kBobConversation, "Bob", "20261230T092000", "yes", "Great", {{RoadPhone::kBobNumber, "Bob"}}}};
    for (const auto& t : StoredTexts()) {
        const bool alice = std::string(t.conversation) == RoadPhone::kAliceConversation;
        store.messages.push_back(MakePhoneMapMessage(t.folder, t.handle, t.dateTime, t.conversation, t.incoming,
                                                     alice ? RoadPhone::kAliceNumber : RoadPhone::kBobNumber,
                                                     alice ? "Alice" : "Bob", t.text, true));
    }
    return store;
}

plat::bluetooth::sim::SimPhoneConfig Identity() {
    plat::bluetooth::sim::SimPhoneConfig config;
    config.ClassicAddress = kClassicAddress;
    config.LeAddress = kLeAddress;
    config.ClassicName = RoadPhone::kName;
    config.LeName = RoadPhone::kName;
    // The PC's service discovery after pairing should not hold the road up.
    config.SdpDelay = std::chrono::milliseconds(50);
    return config;
}

}  // namespace

RoadPhone::RoadPhone(const std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform>& bluetooth,
                     const std::shared_ptr<plat::phoneline::sim::SimPhoneLinePlatform>& phoneLine)
    : phoneLine_(phoneLine), phone_(bluetooth->AddPhone(Identity())) {
    plat::bluetooth::sim::PairingSetup pairing;
    pairing.Prompt = plat::devices::DevicePairingKinds::ConfirmPinMatch;
    pairing.Pin = kPin;
    phone_->SetPairing(BluetoothTransport::Classic, pairing);
    phone_->SetPairing(BluetoothTransport::LowEnergy, pairing);
    plat::bluetooth::sim::AddDeviceInformationService(*phone_->Gatt(), kModel);
    ancs_ = plat::bluetooth::sim::SimAncsServer::Create(phone_->Gatt());
    // An iPhone announces what its notification center holds as soon as the PC subscribes;
    // the PC takes silence for a permission not granted yet.
    PostNotification(1, "Welcome", "Your phone is linked", "com.example.tips", "Tips");
    messages_ = ObexLib::Testing::PhoneMapService::Create(phone_, Store());
    transportDeviceId_ = phoneLine_->AttachPhone(phone_);
    // A radio's signal is never steady, and the PC's search drops a device whose reading
    // never changes as a stale record.
    radio_ = plat::DefaultClock()->CreateTimer(
        [phone = phone_, flip = std::make_shared<std::atomic<bool>>()] {
            const std::int16_t dbm = flip->exchange(!flip->load()) ? -58 : -61;
            phone->SetSignal(BluetoothTransport::Classic, dbm);
            phone->SetSignal(BluetoothTransport::LowEnergy, dbm);
        },
        kSignalPeriod, kSignalPeriod);
}

RoadPhone::~RoadPhone() {
    radio_->Stop();
    messages_->Stop();
}

plat::Task<void> RoadPhone::Offer() {
    return messages_->Offer();
}

std::string RoadPhone::ClassicId() const {
    return phone_->DeviceId(BluetoothTransport::Classic);
}

std::string RoadPhone::LeId() const {
    return phone_->DeviceId(BluetoothTransport::LowEnergy);
}

std::vector<std::string> RoadPhone::Texts(const std::string& conversationId) {
    std::vector<std::string> texts;
    for (const auto& t : StoredTexts()) {
        if (t.conversation == conversationId) {
            texts.emplace_back(t.text);
        }
    }
    return texts;
}

void RoadPhone::PostNotification(std::uint32_t uid, const std::string& title, const std::string& message,
                                 const std::string& appIdentifier, const std::string& appName) {
    namespace ancs = plat::bluetooth::sim::Ancs;
    ancs_->SetAppName(appIdentifier, appName);
    plat::bluetooth::sim::AncsNotification notification;
    notification.Uid = uid;
    notification.Category = 4;  // social
    notification.Attributes = {{ancs::AppIdentifier, appIdentifier},
                               {ancs::Title, title},
                               {ancs::Message, message},
                               {ancs::Date, "20270101T014500"}};
    ancs_->Post(std::move(notification));
}

std::string RoadPhone::Ring(const std::string& number, const std::string& name) {
    return phoneLine_->Ring(number, name);
}

void RoadPhone::DropClassicLink() {
    phone_->DropLink(BluetoothTransport::Classic);
    // The simulator's link drop leaves the RFCOMM streams over it open; a radio's would end
    // them, so the phone ends its message-access streams itself.
    messages_->DropLink();
}

bool RoadPhone::IsBondedOnBothTransports() const {
    return phone_->IsPaired(BluetoothTransport::Classic) && phone_->IsPaired(BluetoothTransport::LowEnergy);
}

bool RoadPhone::IsLinkUp(BluetoothTransport transport) const {
    return phone_->IsLinkUp(transport);
}

std::optional<ObexLib::Testing::PhoneMapMessage> RoadPhone::Sent(const std::string& handle) const {
    return messages_->Find(handle);
}

std::vector<std::string> RoadPhone::LineJournal() const {
    return phoneLine_->Journal();
}

bool RoadPhone::HasLineEntry(const std::string& entry) const {
    const auto journal = LineJournal();
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

}  // namespace Linkdeck::RoadTest
