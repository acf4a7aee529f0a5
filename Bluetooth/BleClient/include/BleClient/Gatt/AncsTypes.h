#pragma once

// The fields of the phone's notification center service, each one byte on the wire. Values
// outside the tables pass through as their numbers.

#include <cstdint>
#include <string>

namespace Brindlewave::Bluetooth::BleClient::Gatt {

enum class AncsEventId : std::uint8_t {
    NotificationAdded = 0,
    NotificationModified = 1,
    NotificationRemoved = 2,
};

// A set of bits.
enum class AncsEventFlags : std::uint8_t {
    EventFlagSilent = 1,
    EventFlagImportant = 2,
    EventFlagPreExisting = 4,
    EventFlagPositiveAction = 8,
    EventFlagNegativeAction = 16,
    Reserved1 = 32,
    Reserved2 = 64,
    Reserved3 = 128,
};

[[nodiscard]] constexpr bool HasFlag(AncsEventFlags flags, AncsEventFlags flag) noexcept {
    return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(flag)) != 0;
}

enum class AncsCategoryId : std::uint8_t {
    Other = 0,
    IncomingCall = 1,
    MissedCall = 2,
    Voicemail = 3,
    Social = 4,
    Schedule = 5,
    Email = 6,
    News = 7,
    HealthAndFitness = 8,
    BusinessAndFinance = 9,
    Location = 10,
    Entertainment = 11,
    OngoingCall = 12,
};

enum class AncsCommandId : std::uint8_t {
    GetNotificationAttributes = 0,
    GetAppAttributes = 1,
    PerformNotificationAction = 2,
};

enum class AncsNotificationAttribute : std::uint8_t {
    AppIdentifier = 0,
    Title = 1,
    Subtitle = 2,
    Message = 3,
    MessageSize = 4,
    Date = 5,
    PositiveActionLabel = 6,
    NegativeActionLabel = 7,
};

enum class AncsAppAttributeId : std::uint8_t { DisplayName = 0 };

enum class AncsActionId : std::uint8_t { Positive = 0, Negative = 1 };

// Member names; the bare number for a value without one. Flags read as the members set,
// joined by ", " (the number when no bit is set).
[[nodiscard]] std::string ToString(AncsEventId value);
[[nodiscard]] std::string ToString(AncsEventFlags value);
[[nodiscard]] std::string ToString(AncsCategoryId value);

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
