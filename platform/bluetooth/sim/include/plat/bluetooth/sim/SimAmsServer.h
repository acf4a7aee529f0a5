#pragma once

// The phone's media service, after Apple's published AMS specification: the PC registers for
// entity attributes through Entity Update and gets their values as notifications (cut to fit
// and flagged Truncated), reads a whole value through Entity Attribute, and sends commands
// through Remote Command, which notifies the commands the player supports. Also the Device
// Information service's model number and an echo service for tests of plain GATT clients.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plat/Guid.h"
#include "plat/bluetooth/sim/SimGattServer.h"

namespace plat::bluetooth::sim {

namespace Ams {
inline const Guid kService = Guid::Parse("89d3502b-0f36-433a-8ef4-c502ad55f8dc");
inline const Guid kRemoteCommand = Guid::Parse("9b3c81d8-57b1-4a8a-b8df-0e56f7ca51c2");
inline const Guid kEntityUpdate = Guid::Parse("2f7cabce-808d-411f-9a0c-bb92ba96c102");
inline const Guid kEntityAttribute = Guid::Parse("c6b2f38c-23ab-46d8-a6ab-a3a870bbd5d7");

enum EntityId : std::uint8_t { Player = 0, Queue = 1, Track = 2 };
enum TrackAttribute : std::uint8_t { Artist = 0, Album = 1, Title = 2, Duration = 3 };
inline constexpr std::uint8_t kTruncated = 1;
enum ErrorCode : std::uint8_t {
    InvalidState = 0xA0,
    InvalidCommand = 0xA1,
    AbsentAttribute = 0xA2
};
}  // namespace Ams

class SimAmsServer : public std::enable_shared_from_this<SimAmsServer> {
public:
    [[nodiscard]] static std::shared_ptr<SimAmsServer> Create(std::shared_ptr<SimGattServer> gatt);

    // Sets a value; the PC hears it when it registered for it.
    void Update(std::uint8_t entity, std::uint8_t attribute, std::string value);
    // Commands the player takes; notified on Remote Command when it changes.
    void SetSupportedCommands(std::vector<std::uint8_t> commands);
    [[nodiscard]] std::vector<std::uint8_t> CommandLog() const;

    struct Passkey {};
    SimAmsServer(Passkey, std::shared_ptr<SimGattServer> gatt);

private:
    using Key = std::pair<std::uint8_t, std::uint8_t>;
    [[nodiscard]] std::optional<std::uint8_t> OnEntityUpdate(const Bytes& request);
    [[nodiscard]] std::optional<std::uint8_t> OnEntityAttribute(const Bytes& request);
    [[nodiscard]] std::optional<std::uint8_t> OnRemoteCommand(const Bytes& request);
    [[nodiscard]] AttReadAnswer ReadEntityAttribute() const;
    void Send(std::uint8_t entity, std::uint8_t attribute, const std::string& value);

    std::shared_ptr<SimGattServer> gatt_;
    mutable std::mutex mutex_;
    std::map<Key, std::string> values_;
    std::set<Key> registered_;
    std::optional<Key> selected_;
    std::vector<std::uint8_t> supported_;
    std::vector<std::uint8_t> commands_;
};

// Device Information (0x180A) with its Model Number String (0x2A24).
void AddDeviceInformationService(SimGattServer& gatt, std::string modelNumber);

// A service that stores what is written to its characteristic, answers reads with it and
// indicates it back to a subscribed client.
void AddEchoService(const std::shared_ptr<SimGattServer>& gatt, Guid service, Guid characteristic);

}  // namespace plat::bluetooth::sim
