/*
 * Simulates a phone's Apple Media Service on a SimGattServer, and adds two small helper services,
 * one with a fixed model number and one that echoes writes. Create registers characteristics whose
 * handlers lead back into the server. Test code pushes values in through Update, and these reach
 * the client as notifications once it has registered for that entity and attribute. A client that
 * gets a truncated value can select it by a write and then read it whole. The maps, the selection
 * and the command log share mutex_, which is released before a notification is sent.
 */
#include "plat/bluetooth/sim/SimAmsServer.h"

#include <algorithm>

#include "plat/bluetooth/Rfcomm.h"

namespace plat::bluetooth::sim {

namespace {
using Props = GattCharacteristicProperties;
// Entity, attribute and flags precede the value in an Entity Update notification.
constexpr std::size_t kUpdateHeader = 3;
}  // namespace

SimAmsServer::SimAmsServer(Passkey, std::shared_ptr<SimGattServer> gatt) : gatt_(std::move(gatt)) {}

std::shared_ptr<SimAmsServer> SimAmsServer::Create(std::shared_ptr<SimGattServer> gatt) {
    // gatt is copied here, not moved, because AddService below still needs it.
    auto server = std::make_shared<SimAmsServer>(Passkey{}, gatt);
    // The handlers hold a weak pointer, since a strong one would keep this server alive for as
    // long as the GATT side keeps the handlers.
    std::weak_ptr<SimAmsServer> weak = server;
    const auto onWrite = [weak](auto member) {
        return [weak, member](const Bytes& request) -> std::optional<std::uint8_t> {
            const auto self = weak.lock();
            // Once the server is gone, a write gets nullopt, the same answer as an accepted one. A
            // read of the entity attribute gets InvalidState instead.
            return self ? ((*self).*member)(request) : std::nullopt;
        };
    };
    SimService service;
    service.Uuid = Ams::kService;
    service.Characteristics.push_back({Ams::kRemoteCommand,
                                       Props::Write | Props::Notify,
                                       {},
                                       nullptr,
                                       onWrite(&SimAmsServer::OnRemoteCommand),
                                       nullptr});
    service.Characteristics.push_back({Ams::kEntityUpdate,
                                       Props::Write | Props::Notify,
                                       {},
                                       nullptr,
                                       onWrite(&SimAmsServer::OnEntityUpdate),
                                       nullptr});
    service.Characteristics.push_back(
        {Ams::kEntityAttribute,
         Props::Read | Props::Write,
         {},
         [weak] {
             const auto self = weak.lock();
             return self ? self->ReadEntityAttribute() : AttReadAnswer{{}, Ams::InvalidState};
         },
         onWrite(&SimAmsServer::OnEntityAttribute),
         nullptr});
    gatt->AddService(std::move(service));
    return server;
}

void SimAmsServer::Update(std::uint8_t entity, std::uint8_t attribute, std::string value) {
    bool registered = false;
    {
        // The value is stored even when nobody has registered for it, so that a later registration
        // or read can still find it.
        std::lock_guard lock(mutex_);
        values_[{entity, attribute}] = value;
        registered = registered_.contains({entity, attribute});
    }
    if (registered) {
        Send(entity, attribute, value);
    }
}

void SimAmsServer::SetSupportedCommands(std::vector<std::uint8_t> commands) {
    {
        // Stored before the notification goes out, so a client that reacts at once with a newly
        // listed command is not refused by OnRemoteCommand.
        std::lock_guard lock(mutex_);
        supported_ = commands;
    }
    (void)gatt_->Notify(Ams::kRemoteCommand, Bytes(commands.begin(), commands.end()));
}

std::vector<std::uint8_t> SimAmsServer::CommandLog() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void SimAmsServer::Send(std::uint8_t entity, std::uint8_t attribute, const std::string& value) {
    // Bytes left for the value after both headers. With an Mtu of 23 that is 23 - 3 - 3 = 17, so a
    // 20-byte value is cut to 17 and flagged, while one of exactly 17 goes out whole without the
    // flag.
    const std::size_t room = static_cast<std::size_t>(gatt_->Mtu()) - 3 - kUpdateHeader;
    const bool truncated = value.size() > room;
    Bytes packet{entity, attribute, truncated ? Ams::kTruncated : std::uint8_t{0}};
    packet.insert(packet.end(), value.begin(),
                  value.begin() + static_cast<std::ptrdiff_t>(std::min(room, value.size())));
    (void)gatt_->Notify(Ams::kEntityUpdate, std::move(packet));
}

// Expects an entity byte followed by one or more attribute bytes. Values already known are
// collected under the lock and sent after it, so the client starts with the current state;
// attributes with no value yet stay silent until Update.
std::optional<std::uint8_t> SimAmsServer::OnEntityUpdate(const Bytes& request) {
    if (request.size() < 2 || request[0] > Ams::Track) {
        return Ams::InvalidCommand;
    }
    std::vector<std::pair<Key, std::string>> current;
    {
        std::lock_guard lock(mutex_);
        // A new registration for an entity replaces its previous one.
        std::erase_if(registered_, [&](const Key& key) { return key.first == request[0]; });
        for (std::size_t at = 1; at < request.size(); ++at) {
            const Key key{request[0], request[at]};
            registered_.insert(key);
            if (const auto found = values_.find(key); found != values_.end()) {
                current.emplace_back(key, found->second);
            }
        }
    }
    for (const auto& [key, value] : current) {
        Send(key.first, key.second, value);
    }
    return std::nullopt;
}

// Selects the value for the next read. A refused request leaves the earlier selection in place.
std::optional<std::uint8_t> SimAmsServer::OnEntityAttribute(const Bytes& request) {
    if (request.size() != 2) {
        return Ams::InvalidCommand;
    }
    std::lock_guard lock(mutex_);
    if (!values_.contains({request[0], request[1]})) {
        return Ams::AbsentAttribute;
    }
    selected_ = Key{request[0], request[1]};
    return std::nullopt;
}

AttReadAnswer SimAmsServer::ReadEntityAttribute() const {
    std::lock_guard lock(mutex_);
    if (!selected_) {
        return {{}, Ams::InvalidState};
    }
    // at() finds the key because OnEntityAttribute selects existing keys alone and nothing here
    // erases from values_. The value is looked up at read time, so an Update made after the
    // selection is seen.
    const auto& value = values_.at(*selected_);
    return {Bytes(value.begin(), value.end()), std::nullopt};
}

// Accepts a single command byte that is in the supported list. Refused commands do not reach the
// log, so CommandLog shows accepted ones in order of arrival.
std::optional<std::uint8_t> SimAmsServer::OnRemoteCommand(const Bytes& request) {
    if (request.size() != 1) {
        return Ams::InvalidCommand;
    }
    std::lock_guard lock(mutex_);
    if (std::find(supported_.begin(), supported_.end(), request[0]) == supported_.end()) {
        return Ams::InvalidState;
    }
    commands_.push_back(request[0]);
    return std::nullopt;
}

// The two short ids are the Bluetooth assigned numbers for Device Information and Model Number
// String. RfcommServiceId serves here just to widen them to full UUIDs.
void AddDeviceInformationService(SimGattServer& gatt, std::string modelNumber) {
    SimService service;
    service.Uuid = RfcommServiceId::FromShortId(0x180A).Uuid();
    service.Characteristics.push_back({RfcommServiceId::FromShortId(0x2A24).Uuid(), Props::Read,
                                       Bytes(modelNumber.begin(), modelNumber.end()), nullptr,
                                       nullptr, nullptr});
    gatt.AddService(std::move(service));
}

void AddEchoService(const std::shared_ptr<SimGattServer>& gatt, Guid service, Guid characteristic) {
    SimService echo;
    echo.Uuid = service;
    echo.Characteristics.push_back({characteristic,
                                    Props::Read | Props::Write | Props::Indicate,
                                    {},
                                    nullptr,
                                    nullptr,
                                    nullptr});
    // The handler lives in the phone's server state, which the platform clears when it goes,
    // so holding the server here makes no lasting cycle.
    echo.Characteristics.back().OnWrite =
        [gatt, characteristic](const Bytes& value) -> std::optional<std::uint8_t> {
        // Set before the indication, so that a client reading in response to it finds the new
        // value.
        gatt->SetValue(characteristic, value);
        (void)gatt->Indicate(characteristic, value);
        return std::nullopt;
    };
    gatt->AddService(std::move(echo));
}

}  // namespace plat::bluetooth::sim
