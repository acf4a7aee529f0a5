#pragma once

// The phone's notification center service, after Apple's published ANCS specification: a
// Notification Source that announces notifications, a Control Point that takes commands, and
// a Data Source that answers them in pieces of at most MTU - 3 bytes. All three
// characteristics need a bond. Tests post, modify and remove notifications, and read the
// actions the PC performed.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/Guid.h"
#include "plat/bluetooth/sim/SimGattServer.h"

namespace plat::bluetooth::sim {

namespace Ancs {
inline const Guid kService = Guid::Parse("7905f431-b5ce-4e99-a40f-4b1e122d00d0");
inline const Guid kNotificationSource = Guid::Parse("9fbf120d-6301-42d9-8c58-25e699a21dbd");
inline const Guid kControlPoint = Guid::Parse("69d1d8f3-45e1-49a8-9821-9bbdfdaad9d9");
inline const Guid kDataSource = Guid::Parse("22eac6e9-24d6-4bb5-be44-b36ace7c7bfb");

enum EventId : std::uint8_t { Added = 0, Modified = 1, Removed = 2 };
enum EventFlags : std::uint8_t {
    Silent = 1,
    Important = 2,
    PreExisting = 4,
    PositiveAction = 8,
    NegativeAction = 16,
};
enum CommandId : std::uint8_t {
    GetNotificationAttributes = 0,
    GetAppAttributes = 1,
    PerformNotificationAction = 2,
};
enum NotificationAttribute : std::uint8_t {
    AppIdentifier = 0,
    Title = 1,
    Subtitle = 2,
    Message = 3,
    MessageSize = 4,
    Date = 5,
    PositiveActionLabel = 6,
    NegativeActionLabel = 7,
};
enum AppAttribute : std::uint8_t { DisplayName = 0 };
enum ErrorCode : std::uint8_t {
    UnknownCommand = 0xA0,
    InvalidCommand = 0xA1,
    InvalidParameter = 0xA2,
    ActionFailed = 0xA3,
};
}  // namespace Ancs

struct AncsNotification {
    std::uint32_t Uid = 0;
    std::uint8_t Category = 0;
    std::uint8_t Flags = 0;
    // Attribute id -> value (UTF-8).
    std::map<std::uint8_t, std::string> Attributes;
};

struct AncsAction {
    std::uint32_t Uid = 0;
    std::uint8_t Action = 0;
    friend bool operator==(const AncsAction&, const AncsAction&) = default;
};

class SimAncsServer : public std::enable_shared_from_this<SimAncsServer> {
public:
    // Adds the service to `gatt`.
    [[nodiscard]] static std::shared_ptr<SimAncsServer> Create(std::shared_ptr<SimGattServer> gatt);

    // Announced with Added (or Modified when the uid is known), when the PC subscribed.
    void Post(AncsNotification notification);
    void Remove(std::uint32_t uid);
    void SetAppName(std::string appIdentifier, std::string displayName);

    // Knobs.
    // Data Source answers are cut at these offsets first, then into MTU - 3 pieces.
    void SetSplitPoints(std::vector<std::size_t> offsets);
    // Answers attributes in this order instead of the requested one.
    void SetAttributeOrder(std::vector<std::uint8_t> order);
    // Data Source answers go out this long after the command.
    void SetAnswerDelay(Duration delay);
    // Refuses an unknown app attribute id with Invalid Parameter.
    void SetStrictParsing(bool strict);

    [[nodiscard]] std::vector<AncsAction> Actions() const;

    struct Passkey {};
    SimAncsServer(Passkey, std::shared_ptr<SimGattServer> gatt);

private:
    [[nodiscard]] std::optional<std::uint8_t> OnControlPoint(const Bytes& command);
    void OnSubscribed(GattClientCharacteristicConfigurationDescriptorValue value);
    void Announce(std::uint8_t event, const AncsNotification& notification,
                  std::uint8_t extraFlags);
    void SendData(const Bytes& answer);
    void SendPieces(const Bytes& answer, const std::vector<std::size_t>& cuts);

    std::shared_ptr<SimGattServer> gatt_;
    mutable std::mutex mutex_;
    std::map<std::uint32_t, AncsNotification> notifications_;
    std::map<std::string, std::string> appNames_;
    std::vector<std::size_t> splitPoints_;
    std::vector<std::uint8_t> attributeOrder_;
    bool strict_ = false;
    Duration delay_ = Duration::zero();
    std::vector<AncsAction> actions_;
};

}  // namespace plat::bluetooth::sim
