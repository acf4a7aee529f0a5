/*
 * Builds the ANCS request packets and decodes what the phone sends back: fixed-size events,
 * notification attributes and app attributes. An answer can arrive in pieces, so the notification
 * path is split in two: IsNotificationDataWhole records in a NotificationProgress how far the
 * attributes are complete, and DecodeWholeNotificationData turns them into text once all are
 * there. TryParseNotificationData does both in one pass. The parser keeps no bytes itself; callers
 * hold the buffer and call again with more. Attributes are told apart by position, so the order in
 * GetNotifAttributesRequest and in Decode must stay the same.
 */
#include "BleClient/Gatt/AncsParser.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ctime>

#include "BleClient/Gatt/GattUtils.h"
#include "Common/Logging/Logger.h"
#include "BleClient/Gatt/DebugLogging.h"
#include "plat/Clock.h"
#include "plat/Utf8.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using plat::bluetooth::Bytes;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

// Event id, flags, category and category count take one byte each, and the notification id takes
// four.
constexpr std::size_t NOTIFICATION_SOURCE_BYTES = 8;
// The largest value the two-byte length field can hold, so in effect the text is asked for uncut.
constexpr std::uint16_t NO_MAX_LENGTH = 0xFFFF;
// The two bytes after an app identifier: DisplayName (0), then 0x80.
constexpr std::uint16_t APP_ATTRIBUTES_TAIL = 128;

// Appends one code point as one to four bytes. U+20AC falls in the three-byte range and becomes E2
// 82 AC. The caller must pass a valid code point: surrogates and values above 0x10FFFF are not
// turned away here.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6U)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3FU)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12U)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3FU)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18U)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3FU)));
    }
}

// Reads a run of decimal digits; signs and spaces count as failure, and the optional keeps a real
// 0 apart from it. The caller must make sure that from + count lies within the text, as the
// indexing is unchecked; ParseDate does so with its length test.
std::optional<int> Digits(std::string_view text, std::size_t from, std::size_t count) noexcept {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// One attribute's header and value into `value`. False when any of it is missing; `shortfall`
// then holds how many more bytes the attribute needs (at least 1 while the header itself is
// cut). The value goes out through a reference, as LittleEndianReader::ReadBytes explains.
// Inlined: called, the reader's position goes through memory on every read, and an
// answer arriving in pieces reads most attribute headers twice.
[[gnu::always_inline]] inline bool ReadAttribute(LittleEndianReader& reader,
                                                 std::span<const std::uint8_t>& value,
                                                 std::size_t& shortfall,
                                                 std::uint8_t* attributeId = nullptr) {
    const auto start = reader.Position();
    const auto id = reader.ReadByte();
    if (id && attributeId) {
        *attributeId = *id;
    }
    const auto length = id ? reader.ReadUInt16() : std::nullopt;
    if (!length) {
        // An attribute header is 3 bytes, an id and a two-byte length. If just 1 byte was left at
        // the start, 2 are missing. This branch is reached with fewer than 3 left, so the
        // subtraction can't wrap.
        shortfall = 3 - (reader.Length() - start);
        return false;
    }
    if (!reader.ReadBytes(*length, value)) {
        // The reader stands behind the header here. With position 8, a length of 20 and 18 bytes
        // in the buffer, 10 are missing. This relies on a failed ReadBytes leaving the position
        // where it was.
        shortfall = reader.Position() + *length - reader.Length();
        return false;
    }
    return true;
}

// Has to match the number of attributes GetNotifAttributesRequest asks for: with a higher number
// answers would never count as whole, with a lower one the last values would be left unread.
constexpr std::size_t NOTIFICATION_ATTRIBUTES = 5;
// The CommandID byte and the UID.
constexpr std::size_t NOTIFICATION_ANSWER_HEAD = 5;

void LogIncompleteUid() {
    Logger::Log("answer is incomplete inside the notifId", "TryParseNotificationData");
}

void LogIncompleteAttribute(std::uint32_t uid, std::size_t missing) {
    Logger::Log(fmt::format("notifId={} is incomplete, missing {} bytes", uid, missing),
                "TryParseNotificationData");
}

}  // namespace

// Pure ASCII, which includes empty input, is copied in one go. Other text is decoded and encoded
// again code point by code point, so malformed bytes never make the call fail.
std::string DecodeUtf8Lossy(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte < 0x80; })) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Runs of ASCII, most of any text, go over as they are.
        std::size_t run = pos;
        while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) {
            ++run;
        }
        out.append(text.substr(pos, run - pos));
        pos = run;
        if (pos < text.size()) {
            // NextCodePoint moves pos past the bytes it has used, and that is what brings the loop
            // forward at a non-ASCII byte.
            AppendUtf8(out, plat::utf8::NextCodePoint(text, pos));
        }
    }
    return out;
}

// Gives one character per byte, so the length is kept. A byte outside ASCII becomes a question
// mark, which ParseDate then rejects as a digit.
std::string DecodeAscii(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const auto byte : bytes) {
        out.push_back(byte > 0x7F ? '?' : static_cast<char>(byte));
    }
    return out;
}

namespace {

// The attribute values by position, in the order asked for: Date, AppIdentifier, Title,
// Subtitle, Message.
void Decode(std::uint32_t uid,
            const std::array<std::span<const std::uint8_t>, NOTIFICATION_ATTRIBUTES>& values,
            AncsParser::NotificationData& notifData) {
    // Starting from an empty record keeps text of an earlier notification from surviving in fields
    // the phone left empty this time.
    notifData = AncsParser::NotificationData{};
    notifData.notifId = uid;
    std::string* const fields[] = {&notifData.appId, &notifData.title, &notifData.subtitle,
                                   &notifData.message};
    // The date sits at position 0 and is handled apart, so field i belongs to value i + 1.
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (!values[i + 1].empty()) {
            *fields[i] = DecodeUtf8Lossy(values[i + 1]);
        }
    }
    // The PC's local now only when the phone gave no date: reading the zone is not free.
    const auto time = AncsParser::ParseDate(DecodeAscii(values[0]));
    notifData.time = time ? *time : AncsParser::LocalNow();
}

}  // namespace

std::optional<AncsParser::NotificationEventData> AncsParser::ParseNotifSourceData(
    const plat::bluetooth::GattValueChangedEventArgs& args) const {
    const auto event = ByteArrayToNotificationSourceData(args.CharacteristicValue);
    if (!event) {
        Logger::Log(level_enum::warn,
                    fmt::format("dropping a notification source value of length={}",
                                args.CharacteristicValue.size()),
                    "ParseNotifSourceData");
        return std::nullopt;
    }
    Logger::Log(fmt::format("Event id={}", ToString(event->eventId)), "ParseNotifSourceData");
    return event;
}

// The bytes 00 02 04 01 2A 00 00 00 give event 0, flags 2, category 4, count 1 and id 42. The size
// test is what allows the reads below to be dereferenced unchecked. Bytes beyond the eighth are
// ignored, and unknown event ids pass through for HandleNotificationEvent to sort out.
std::optional<AncsParser::NotificationEventData> AncsParser::ByteArrayToNotificationSourceData(
    std::span<const std::uint8_t> packet) noexcept {
    if (packet.size() < NOTIFICATION_SOURCE_BYTES) {
        return std::nullopt;
    }
    LittleEndianReader reader(packet);
    NotificationEventData event;
    event.eventId = static_cast<AncsEventId>(*reader.ReadByte());
    event.eventFlags = static_cast<AncsEventFlags>(*reader.ReadByte());
    event.categoryId = static_cast<AncsCategoryId>(*reader.ReadByte());
    event.categoryCount = *reader.ReadByte();
    event.notifId = *reader.ReadUInt32();
    return event;
}

// The answer's attribute ids are not compared with these, so a change of order here would put
// texts into the wrong fields in Decode. Only title, subtitle and message carry a maximum length.
Bytes AncsParser::GetNotifAttributesRequest(std::uint32_t notifId) const {
    NotificationAttributesRequestData request;
    request.commandId = static_cast<std::uint8_t>(AncsCommandId::GetNotificationAttributes);
    request.notifId = notifId;
    request.attrId1Fixed = static_cast<std::uint8_t>(AncsNotificationAttribute::Date);
    request.attrId2Fixed = static_cast<std::uint8_t>(AncsNotificationAttribute::AppIdentifier);
    request.attrId3 = static_cast<std::uint8_t>(AncsNotificationAttribute::Title);
    request.attrId3MaxLen = NO_MAX_LENGTH;
    request.attrId4 = static_cast<std::uint8_t>(AncsNotificationAttribute::Subtitle);
    request.attrId4MaxLen = NO_MAX_LENGTH;
    request.attrId5 = static_cast<std::uint8_t>(AncsNotificationAttribute::Message);
    request.attrId5MaxLen = NO_MAX_LENGTH;
    return GattUtils::StructureToBuffer(request);
}

Bytes AncsParser::GetAppAttributesRequest(const std::string& appId) const {
    Bytes request;
    // The 4 extra bytes are the command, the zero that ends the id and the two-byte tail. An id of
    // 5 characters gives a request of 9 bytes.
    request.reserve(appId.size() + 4);
    request.push_back(static_cast<std::uint8_t>(AncsCommandId::GetAppAttributes));
    request.insert(request.end(), appId.begin(), appId.end());
    request.push_back(0);
    // Big-endian, as the tail is bound to read 00 80.
    request.push_back(static_cast<std::uint8_t>(APP_ATTRIBUTES_TAIL >> 8U));
    request.push_back(static_cast<std::uint8_t>(APP_ATTRIBUTES_TAIL & 0xFFU));
    return request;
}

// Doesn't check whether the notification offers the action; PerformActionLocked does that from the
// event flags beforehand.
Bytes AncsParser::GetPerformActionRequest(std::uint32_t notifId, bool positive) const {
    NotificationActionRequestData request;
    request.commandId = static_cast<std::uint8_t>(AncsCommandId::PerformNotificationAction);
    request.notifId = notifId;
    request.actionId = positive ? AncsActionId::Positive : AncsActionId::Negative;
    return GattUtils::StructureToBuffer(request);
}

// Expects the reader just behind the command byte. On false, notifData is untouched but the reader
// has moved, so a retry needs a new reader. The shortfall is optional, is written on failure only,
// and covers just the part that was cut, not attributes after it.
bool AncsParser::TryParseNotificationData(LittleEndianReader& reader,
                                          NotificationData& notifData,
                                          std::size_t* shortfall) const {
    const auto uid = reader.ReadUInt32();
    if (!uid) {
        if (shortfall) {
            *shortfall = 4 - reader.Remaining();
        }
        LogIncompleteUid();
        return false;
    }
    // Every attribute must be whole before any text is decoded: an answer arriving in pieces
    // is looked at once per piece.
    std::array<std::span<const std::uint8_t>, NOTIFICATION_ATTRIBUTES> values;
    for (auto& value : values) {
        std::size_t missing = 0;
        if (!ReadAttribute(reader, value, missing)) {
            if (DebugLogging()) {
                LogIncompleteAttribute(*uid, missing);
            }
            if (shortfall) {
                *shortfall = missing;
            }
            return false;
        }
    }
    Decode(*uid, values, notifData);
    return true;
}

// Works on the result of IsNotificationDataWhole, and bytes must still begin with the same content
// that was examined there.
bool AncsParser::DecodeWholeNotificationData(std::span<const std::uint8_t> bytes,
                                             const NotificationProgress& progress,
                                             NotificationData& notifData) const {
    // Refuses progress that is unfinished or reaches beyond the buffer, as subspan does no range
    // check of its own.
    if (progress.wholeAttributes != NOTIFICATION_ATTRIBUTES || progress.position > bytes.size()) {
        return false;
    }
    std::array<std::span<const std::uint8_t>, NOTIFICATION_ATTRIBUTES> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The progress holds offsets instead of spans because the buffer may move in memory as it
        // grows between looks.
        values[i] = bytes.subspan(progress.valueStarts[i], progress.valueLengths[i]);
    }
    LittleEndianReader uid(bytes, 1);
    Decode(uid.ReadUInt32().value_or(0), values, notifData);
    return true;
}

// Can be called again with the same progress as the buffer grows: attributes already found whole
// are not read a second time. Fresh progress, with position 0, starts at the front. Bytes before
// the recorded position must not change between calls.
bool AncsParser::IsNotificationDataWhole(std::span<const std::uint8_t> bytes,
                                         NotificationProgress& progress,
                                         std::size_t& shortfall) const {
    if (progress.position < NOTIFICATION_ANSWER_HEAD) {
        if (bytes.size() < NOTIFICATION_ANSWER_HEAD) {
            // With 3 bytes there, the command and half the id, 2 more are missing.
            shortfall = NOTIFICATION_ANSWER_HEAD - std::max<std::size_t>(bytes.size(), 1);
            LogIncompleteUid();
            return false;
        }
        // Field by field: a whole new record goes through the stack. The value places are
        // written as their attributes are found whole.
        progress.position = NOTIFICATION_ANSWER_HEAD;
        progress.wholeAttributes = 0;
    }
    LittleEndianReader reader(bytes, progress.position);
    while (progress.wholeAttributes < NOTIFICATION_ATTRIBUTES) {
        std::span<const std::uint8_t> value;
        std::size_t missing = 0;
        if (!ReadAttribute(reader, value, missing)) {
            // The UID is read for the line only: most looks find an attribute still cut.
            if (DebugLogging()) {
                LittleEndianReader uid(bytes, 1);
                LogIncompleteAttribute(uid.ReadUInt32().value_or(0), missing);
            }
            // Counts what the current attribute lacks. Lengths of later attributes are not known
            // yet, so it is a lower bound for the whole answer.
            shortfall = missing;
            return false;
        }
        // The reader stands just behind the value, so its start is found by going back. A 15-byte
        // date as first attribute has its header at 5 and its value at 8, and leaves the position
        // at 23. The narrowing cast loses nothing, since the length was read from two bytes.
        progress.valueStarts[progress.wholeAttributes] = reader.Position() - value.size();
        progress.valueLengths[progress.wholeAttributes] = static_cast<std::uint16_t>(value.size());
        // Moved on only after a whole attribute, so a cut one is read again from its header at the
        // next look.
        progress.position = reader.Position();
        ++progress.wholeAttributes;
    }
    return true;
}

// The reader must run over the same bytes and stand at the app id. Unlike the notification path,
// this keeps no progress: on false the caller starts again from the front once more bytes are
// there.
bool AncsParser::ParseAppData(std::span<const std::uint8_t> bytes, LittleEndianReader& reader,
                              AppData& appData) const {
    // Limits the start to the buffer's end, because subspan with an offset beyond it is undefined.
    const auto start = std::min(reader.Position(), bytes.size());
    const auto rest = bytes.subspan(start);
    const auto terminator = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    if (terminator == rest.end()) {
        Logger::Log("app answer is incomplete inside the appId", "ParseAppData");
        return false;
    }
    std::span<const std::uint8_t> idBytes;
    // Takes the id and then steps over its zero, so that the reader stands at the first attribute
    // header.
    if (!reader.ReadBytes(static_cast<std::size_t>(terminator - rest.begin()), idBytes) ||
        !reader.ReadByte()) {
        return false;
    }
    appData = AppData{};
    appData.appId = DecodeUtf8Lossy(idBytes);
    // The first attribute names the app. A phone may answer further ids we listed (our request
    // ends in a second one); they must be whole too, or their rest would open the next answer.
    bool first = true;
    // At least one attribute is required, even if no bytes follow the id yet. After it the loop
    // runs to the end of the buffer, so a whole name followed by 2 bytes of another attribute
    // still counts as incomplete.
    while (first || reader.Remaining() > 0) {
        std::uint8_t attributeId = 0;
        std::size_t shortfall = 0;
        std::span<const std::uint8_t> value;
        if (!ReadAttribute(reader, value, shortfall, &attributeId)) {
            Logger::Log(fmt::format("app answer for appId={} is incomplete, missing {} bytes",
                                    appData.appId, shortfall),
                        "ParseAppData");
            return false;
        }
        // If the first attribute is something else, the name stays empty and
        // HandleDataSourceAppLocked shows the app id instead.
        if (first && attributeId == static_cast<std::uint8_t>(AncsAppAttributeId::DisplayName)) {
            appData.appName = DecodeUtf8Lossy(value);
        }
        first = false;
    }
    return true;
}

// Takes exactly 15 characters: 20240305T070809 becomes 5 March 2024, 07:08:09. Anything else gives
// no value, and Decode then uses the current time.
std::optional<AncsTime> AncsParser::ParseDate(std::string_view text) noexcept {
    // yyyyMMddTHHmmss
    if (text.size() != 15 || text[8] != 'T') {
        return std::nullopt;
    }
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 4, 2);
    const auto day = Digits(text, 6, 2);
    const auto hour = Digits(text, 9, 2);
    const auto minute = Digits(text, 11, 2);
    const auto second = Digits(text, 13, 2);
    // Month and day are left to the calendar check below, which knows the length of each month. A
    // leap second written as 60 is rejected.
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{*year},
                                           std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    // Catches dates that have proper digits but don't exist, such as 20230229.
    if (!date.ok()) {
        return std::nullopt;
    }
    // The text names no time zone, so the result is a local time and is not converted.
    return std::chrono::local_days{date} + std::chrono::hours{*hour} +
           std::chrono::minutes{*minute} + std::chrono::seconds{*second};
}

// Gives the PC's wall clock in the same zoneless form as ParseDate, cut to whole seconds, so both
// kinds of time can be compared and shown alike.
AncsTime AncsParser::LocalNow() {
    const auto now = std::chrono::system_clock::to_time_t(plat::DefaultClock()->WallNow());
    std::tm local{};
    // Fills our own struct, where plain localtime would share one static buffer between threads.
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, hence the two corrections.
    const std::chrono::year_month_day date{
        std::chrono::year{local.tm_year + 1900},
        std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
        std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    return std::chrono::local_days{date} + std::chrono::hours{local.tm_hour} +
           std::chrono::minutes{local.tm_min} + std::chrono::seconds{local.tm_sec};
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
