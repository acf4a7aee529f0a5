#pragma once

// Converts between the bytes of the phone's notification center service and our records:
// Notification Source events, the three Control Point requests, and the two answers of the
// Data Source. Stateless: one instance serves a service for its whole life, from any thread.
//
// Every read of phone bytes goes through a LittleEndianReader, so an answer that runs short
// anywhere (UID, an attribute's header or value, an app answer's terminator or attribute) is
// reported incomplete instead of being read past. Text decodes as UTF-8 with U+FFFD for bad
// bytes; the Date as ASCII with "?" above 0x7F.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "BleClient/Gatt/AncsNotification.h"
#include "BleClient/Gatt/AncsTypes.h"
#include "BleClient/Gatt/LittleEndianReader.h"
#include "plat/bluetooth/Gatt.h"
#include "plat/bluetooth/Rfcomm.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class AncsParser {
public:
    // One Notification Source event (8 bytes on the wire).
    struct NotificationEventData {
        AncsEventId eventId{};
        AncsEventFlags eventFlags{};
        AncsCategoryId categoryId{};
        std::uint8_t categoryCount = 0;
        std::uint32_t notifId = 0;
    };

    // A parsed answer to a notification-attributes request.
    struct NotificationData {
        std::uint32_t notifId = 0;
        std::string title;
        std::string subtitle;
        std::string message;
        AncsTime time{};
        std::string appId;
    };

    // A parsed answer to an app-attributes request.
    struct AppData {
        std::string appId;
        std::string appName;
    };

    struct NotificationActionRequestData {
        std::uint8_t commandId = 0;
        std::uint32_t notifId = 0;
        AncsActionId actionId{};
        [[nodiscard]] auto Fields() const { return std::tie(commandId, notifId, actionId); }
    };

    // The two attributes named Fixed go without a maximum length.
    struct NotificationAttributesRequestData {
        std::uint8_t commandId = 0;
        std::uint32_t notifId = 0;
        std::uint8_t attrId1Fixed = 0;
        std::uint8_t attrId2Fixed = 0;
        std::uint8_t attrId3 = 0;
        std::uint16_t attrId3MaxLen = 0;
        std::uint8_t attrId4 = 0;
        std::uint16_t attrId4MaxLen = 0;
        std::uint8_t attrId5 = 0;
        std::uint16_t attrId5MaxLen = 0;
        [[nodiscard]] auto Fields() const {
            return std::tie(commandId, notifId, attrId1Fixed, attrId2Fixed, attrId3,
                            attrId3MaxLen, attrId4, attrId4MaxLen, attrId5, attrId5MaxLen);
        }
    };

    // The largest answer the phone can give to what we ask: the command and UID, then five
    // attributes of at most 65535 bytes each. An app answer is smaller, as its identifier came
    // from a notification answer.
    static constexpr std::size_t MAX_ANSWER_BYTES = 5 + 5 * (3 + 65535);

    // The event of a Notification Source change; none (after a warning) for a value under 8
    // bytes. Logs "Event id={0}".
    [[nodiscard]] std::optional<NotificationEventData> ParseNotifSourceData(
        const plat::bluetooth::GattValueChangedEventArgs& args) const;
    // The first 8 bytes as an event; none when there are fewer.
    [[nodiscard]] static std::optional<NotificationEventData> ByteArrayToNotificationSourceData(
        std::span<const std::uint8_t> packet) noexcept;

    [[nodiscard]] plat::bluetooth::Bytes GetNotifAttributesRequest(std::uint32_t notifId) const;
    [[nodiscard]] plat::bluetooth::Bytes GetAppAttributesRequest(const std::string& appId) const;
    [[nodiscard]] plat::bluetooth::Bytes GetPerformActionRequest(std::uint32_t notifId,
                                                                 bool positive) const;

    // `reader` is positioned just after the CommandID byte. True with `notifData` filled when
    // the answer is complete; false when any part of it is still missing (logged with the
    // shortfall when the UID is known).
    // `shortfall`, when given, receives how many more bytes the answer needs at least.
    [[nodiscard]] bool TryParseNotificationData(LittleEndianReader& reader,
                                                NotificationData& notifData,
                                                std::size_t* shortfall = nullptr) const;
    // How far an attributes answer was found whole, so that a later look at the same answer,
    // with more bytes behind it, goes on from there instead of from its start.
    struct NotificationProgress {
        std::size_t position = 0;  // just after the last whole part; 0 before the UID
        std::size_t wholeAttributes = 0;
        // Where the value of each whole attribute starts, and its length, so that a whole
        // answer is decoded without walking it again.
        std::array<std::size_t, 5> valueStarts{};
        std::array<std::uint16_t, 5> valueLengths{};
    };
    // `bytes` is an attributes answer from its CommandID byte. True when its UID and all five
    // attributes are whole, as TryParseNotificationData needs; otherwise false with `shortfall`
    // how many more bytes the answer needs at least, logged as TryParseNotificationData logs
    // it. `progress` is fresh or comes from earlier looks at the same, since grown, answer.
    [[nodiscard]] bool IsNotificationDataWhole(std::span<const std::uint8_t> bytes,
                                               NotificationProgress& progress,
                                               std::size_t& shortfall) const;
    // Decodes an attributes answer that IsNotificationDataWhole found whole with `progress`;
    // false, leaving `notifData` alone, for a progress not whole over `bytes`.
    [[nodiscard]] bool DecodeWholeNotificationData(std::span<const std::uint8_t> bytes,
                                     const NotificationProgress& progress,
                                     NotificationData& notifData) const;
    // `bytes` is the whole answer, `reader` reads it from just after the CommandID byte. True
    // with `appData` filled when the answer is complete, false when its identifier's terminator
    // or its attribute is still missing. A name of another attribute id is left empty.
    [[nodiscard]] bool ParseAppData(std::span<const std::uint8_t> bytes, LittleEndianReader& reader,
                                    AppData& appData) const;

    // "yyyyMMddTHHmmss" read exactly, as a real date; none otherwise.
    [[nodiscard]] static std::optional<AncsTime> ParseDate(std::string_view text) noexcept;
    // The PC's current local date and time, from the process's clock.
    [[nodiscard]] static AncsTime LocalNow();
};

// UTF-8 with U+FFFD for every byte that starts no valid sequence.
[[nodiscard]] std::string DecodeUtf8Lossy(std::span<const std::uint8_t> bytes);
// ASCII with "?" for every byte above 0x7F.
[[nodiscard]] std::string DecodeAscii(std::span<const std::uint8_t> bytes);

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
