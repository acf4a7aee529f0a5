/*
 * Builds a simulated Bluetooth setup from a JSON fixture. Load parses the text, creates the
 * platform, and then adds each phone with its pairing, RFCOMM services, GATT services and message
 * store. The RFCOMM offers finish asynchronously and are joined into ready_, while accepted
 * sockets collect in a shared inbox that Connections reads. InstallFromEnvironment takes the
 * fixture from a file named by an environment variable and also installs the platform.
 */
#include "plat/bluetooth/sim/SimScenario.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "plat/TaskCombinators.h"

namespace plat::bluetooth::sim {

using Json = nlohmann::json;

// Accepted sockets, keyed by the phone's position in the fixture and the service id as text. It
// has its own mutex because connection handlers add to it while Connections may be reading.
struct SimScenario::Inbox {
    mutable std::mutex Mutex;
    std::map<std::pair<std::size_t, std::string>, std::vector<std::shared_ptr<net::IStreamSocket>>>
        Sockets;
};

namespace {

// A missing key or a value that is not a string throws a JSON exception, which Load translates.
// Text that does not parse as an address is reported here with the name of its key.
[[nodiscard]] std::uint64_t Address(const Json& phone, const char* key) {
    const auto parsed = ParseAddress(phone.at(key).get<std::string>());
    if (!parsed) {
        throw ArgumentException(std::string("Not an address: ") + key);
    }
    return *parsed;
}

[[nodiscard]] Guid GuidAt(const Json& object, const char* key) {
    const auto parsed = Guid::TryParse(object.at(key).get<std::string>());
    if (!parsed) {
        throw ArgumentException(std::string("Not a GUID: ") + key);
    }
    return *parsed;
}

// Reads a wide integer first so that the range can be checked: 256 is refused here, where a direct
// cast would turn it into 0.
[[nodiscard]] std::uint8_t Small(const Json& value) {
    const auto number = value.get<std::int64_t>();
    if (number < 0 || number > 255) {
        throw ArgumentException("A value of the fixture is out of its byte range.");
    }
    return static_cast<std::uint8_t>(number);
}

void AddAncs(const Json& fixture, const std::shared_ptr<SimAncsServer>& ancs) {
    // The named local matters: items() refers to the object it is called on, and a temporary from
    // value() could be gone before the loop reads it.
    const auto apps = fixture.value("apps", Json::object());
    for (const auto& [app, name] : apps.items()) {
        ancs->SetAppName(app, name.get<std::string>());
    }
    const auto notifications = fixture.value("notifications", Json::array());
    for (const auto& entry : notifications) {
        AncsNotification notification;
        notification.Uid = entry.at("uid").get<std::uint32_t>();
        notification.Category = Small(entry.value("category", Json(0)));
        notification.Flags = Small(entry.value("flags", Json(0)));
        const auto attributes = entry.value("attributes", Json::object());
        for (const auto& [id, value] : attributes.items()) {
            // JSON object keys are text, so the id is parsed first and then range checked: "3"
            // becomes 3, and "300" is refused by Small. Text that is no number makes stoll throw,
            // which Load catches.
            notification.Attributes[Small(Json(std::stoll(id)))] = value.get<std::string>();
        }
        ancs->Post(std::move(notification));
    }
}

// Sends only the track fields the fixture has. All of them must be JSON strings, the duration too;
// a number there throws a type error that Load reports as an ArgumentException.
void AddAms(const Json& fixture, const std::shared_ptr<SimAmsServer>& ams) {
    const auto track = fixture.value("track", Json::object());
    const std::vector<std::pair<const char*, std::uint8_t>> attributes = {
        {"artist", Ams::Artist},
        {"album", Ams::Album},
        {"title", Ams::Title},
        {"duration", Ams::Duration}};
    for (const auto& [key, id] : attributes) {
        if (track.contains(key)) {
            ams->Update(Ams::Track, id, track.at(key).get<std::string>());
        }
    }
}

}  // namespace

// Failures to parse or convert the fixture leave as ArgumentException. The scenario is returned
// before its RFCOMM offers need be finished, so wait on ready_ before connecting to them.
std::shared_ptr<SimScenario> SimScenario::Load(std::string_view json, SimPlatformOptions options) {
    auto scenario = std::make_shared<SimScenario>(Passkey{});
    scenario->inbox_ = std::make_shared<Inbox>();
    std::vector<Task<void>> offers;
    try {
        const auto fixture = Json::parse(json);
        if (fixture.contains("adapter")) {
            const auto adapter = ParseAddress(fixture.at("adapter").get<std::string>());
            if (!adapter) {
                throw ArgumentException("Not an address: adapter");
            }
            // The fixture's address replaces the caller's, and this must come before the platform
            // is created because options is moved into it.
            options.AdapterAddress = *adapter;
        }
        scenario->platform_ = SimBluetoothPlatform::Create(std::move(options));
        std::size_t index = 0;
        for (const auto& entry : fixture.at("phones")) {
            SimPhoneConfig config;
            config.ClassicAddress = Address(entry, "classicAddress");
            config.LeAddress = Address(entry, "leAddress");
            config.ClassicName = entry.value("classicName", config.ClassicName);
            config.LeName = entry.value("leName", config.LeName);
            config.InRange = entry.value("inRange", true);
            config.Connectable = entry.value("connectable", true);
            auto phone = scenario->platform_->AddPhone(config);
            if (entry.value("paired", false)) {
                // The pairing object comes from the store's record for the Classic id, so the
                // phone has to be added first.
                const auto pairing = scenario->platform_->Store()
                                         ->Find(phone->DeviceId(BluetoothTransport::Classic))
                                         ->Pairing;
                (void)pairing->PairAsync(devices::DevicePairingProtectionLevel::Default);
            }
            const auto rfcomm = entry.value("rfcomm", Json::array());
            for (const auto& service : rfcomm) {
                const auto id = RfcommServiceId::FromShortId(service.get<std::uint32_t>());
                // The handler may outlive the scenario. With a weak pointer it then finds no inbox
                // and lets its socket go. The index and key are copied, since index moves on with
                // the next phone.
                std::weak_ptr<Inbox> inbox = scenario->inbox_;
                offers.push_back(phone->OfferRfcomm(
                    id, [inbox, index,
                         key = id.AsString()](std::shared_ptr<net::IStreamSocket> socket) {
                        if (const auto open = inbox.lock()) {
                            std::lock_guard lock(open->Mutex);
                            open->Sockets[{index, key}].push_back(std::move(socket));
                        }
                    }));
            }
            auto gatt = phone->Gatt();
            if (entry.contains("deviceInformation")) {
                AddDeviceInformationService(
                    *gatt, entry.at("deviceInformation").value("model", std::string()));
            }
            if (entry.contains("ancs")) {
                scenario->ancs_.push_back(SimAncsServer::Create(gatt));
                AddAncs(entry.at("ancs"), scenario->ancs_.back());
            }
            if (entry.contains("ams")) {
                scenario->ams_.push_back(SimAmsServer::Create(gatt));
                AddAms(entry.at("ams"), scenario->ams_.back());
            }
            if (entry.contains("echo")) {
                const auto& echo = entry.at("echo");
                AddEchoService(gatt, GuidAt(echo, "service"), GuidAt(echo, "characteristic"));
            }
            // Every phone adds an entry, empty when it has no messages, so that a position here
            // matches the one in phones_. The lists ancs_ and ams_ grow only for phones with those
            // sections and do not line up this way.
            scenario->messageStores_.push_back(
                entry.contains("messages") ? std::optional(entry.at("messages").dump())
                                           : std::nullopt);
            scenario->phones_.push_back(std::move(phone));
            ++index;
        }
    } catch (const Json::exception& error) {
        throw ArgumentException(std::string("The scenario cannot be read: ") + error.what());
    } catch (const std::invalid_argument&) {
        throw ArgumentException("The scenario names an attribute id that is not a number.");
    } catch (const std::out_of_range&) {
        // This is stoll's range error. A missing JSON key throws the library's own out_of_range,
        // which derives from Json::exception and is caught by the first handler.
        throw ArgumentException("The scenario names an attribute id out of range.");
    }
    scenario->ready_ = WhenAll(std::move(offers));
    return scenario;
}

// Returns null when the variable is unset or empty, so the caller can carry on without a
// simulator. A path that cannot be opened throws instead.
std::shared_ptr<SimScenario> SimScenario::InstallFromEnvironment(SimPlatformOptions options) {
    const char* path = std::getenv(kEnvironmentVariable);
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw IOException(std::string("The scenario file cannot be opened: ") + path);
    }
    std::string text;
    // One byte more than the limit is requested, which tells a file of exactly kMaxFixtureBytes
    // from a larger one without reading the rest. The resize after the read cuts the text to what
    // arrived.
    text.resize(kMaxFixtureBytes + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxFixtureBytes) {
        throw ArgumentException("The scenario file is too large.");
    }
    auto scenario = Load(text, std::move(options));
    // Reached only after a successful load, so a fixture that throws is not installed.
    scenario->installation_ = scenario->platform_->Install();
    return scenario;
}

// An index past the end and a phone without messages both give an empty result.
std::optional<std::string> SimScenario::MessageStore(std::size_t index) const {
    return index < messageStores_.size() ? messageStores_[index] : std::nullopt;
}

// Copies the list under the mutex. The sockets stay in the inbox, so a later call returns them
// again along with newer ones, and an unknown key gives an empty list.
std::vector<std::shared_ptr<net::IStreamSocket>> SimScenario::Connections(
    std::size_t index, const RfcommServiceId& serviceId) const {
    std::lock_guard lock(inbox_->Mutex);
    const auto found = inbox_->Sockets.find({index, serviceId.AsString()});
    return found == inbox_->Sockets.end() ? std::vector<std::shared_ptr<net::IStreamSocket>>{}
                                          : found->second;
}

}  // namespace plat::bluetooth::sim
