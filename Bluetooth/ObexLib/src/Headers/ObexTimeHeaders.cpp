#include <cctype>

#include <fmt/format.h>

#include "ObexLib/Headers/ObexBinaryTimeHeader.h"
#include "ObexLib/Headers/ObexIso8601TimeHeader.h"
#include "plat/Exception.h"

namespace ObexLib::Headers {

using Utils::DateTime;
using Utils::DateTimeKind;

namespace {

// Reads `count` digits at `pos` as a number, or -1.
int Digits(std::string_view text, std::size_t pos, std::size_t count) {
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "yyyyMMddTHHmmss" followed by `suffix`, exactly, naming an existing time.
std::optional<DateTime> ParseExact(std::string_view text, std::string_view suffix,
                                   DateTimeKind kind) {
    if (text.size() != 15 + suffix.size() || text[8] != 'T' || text.substr(15) != suffix) {
        return std::nullopt;
    }
    const int fields[] = {Digits(text, 0, 4), Digits(text, 4, 2),  Digits(text, 6, 2),
                          Digits(text, 9, 2), Digits(text, 11, 2), Digits(text, 13, 2)};
    for (const int field : fields) {
        if (field < 0) {
            return std::nullopt;
        }
    }
    try {
        return DateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], kind);
    } catch (const plat::ArgumentOutOfRangeException&) {
        return std::nullopt;
    }
}

}  // namespace

ObexIso8601TimeHeader::ObexIso8601TimeHeader(const DateTime& value)
    : ObexAsciiStringHeader(Base::ObexHeaderId::ISO_8601_TIME_HEADER, EncodeIso8061Time(value),
                            false) {}

ObexIso8601TimeHeader::ObexIso8601TimeHeader(Base::ObexHeaderId /*ignored*/)
    : ObexIso8601TimeHeader(DateTime::Now(*plat::DefaultClock())) {}

DateTime ObexIso8601TimeHeader::Value() const {
    return DecodeIso8061Time(ObexAsciiStringHeader::Value());
}

void ObexIso8601TimeHeader::SetValue(const DateTime& value) {
    ObexAsciiStringHeader::SetValue(EncodeIso8061Time(value));
}

std::string ObexIso8601TimeHeader::ToString() const {
    return fmt::format("{0} -> '{1}'", IdName(), ObexAsciiStringHeader::Value());
}

std::string ObexIso8601TimeHeader::EncodeIso8061Time(const DateTime& dateTime) {
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}{}", dateTime.Year(), dateTime.Month(),
                       dateTime.Day(), dateTime.Hour(), dateTime.Minute(), dateTime.Second(),
                       dateTime.Kind() == DateTimeKind::Utc ? "Z" : "");
}

DateTime ObexIso8601TimeHeader::DecodeIso8061Time(std::string_view iso8061Time) {
    if (auto utc = ParseExact(iso8061Time, "Z", DateTimeKind::Utc)) {
        return *utc;
    }
    if (auto local = ParseExact(iso8061Time, "", DateTimeKind::Unspecified)) {
        return *local;
    }
    throw plat::FormatException(
        fmt::format("String '{0}' was not recognized as a valid DateTime.", iso8061Time));
}

const DateTime ObexBinaryTimeHeader::EPOCH{1970, 1, 1, 0, 0, 0, DateTimeKind::Unspecified};

ObexBinaryTimeHeader::ObexBinaryTimeHeader(const DateTime& value)
    : ObexUint32Header(Base::ObexHeaderId::BINARY_TIME_HEADER, EncodeDateTimeValue(value)) {}

ObexBinaryTimeHeader::ObexBinaryTimeHeader(Base::ObexHeaderId /*ignored*/)
    : ObexUint32Header(Base::ObexHeaderId::BINARY_TIME_HEADER, 0) {}

std::uint32_t ObexBinaryTimeHeader::EncodeDateTimeValue(const DateTime& dateTime) {
    constexpr std::int64_t kMaxSeconds = 4294967295LL;
    const std::int64_t ticks = dateTime.Ticks() - EPOCH.Ticks();
    if (ticks < 0 || ticks > kMaxSeconds * DateTime::TicksPerSecond) {
        throw plat::ArgumentOutOfRangeException(fmt::format(
            "The Date '{0}'cannot be represented as a 32 bit offset", dateTime.ToString()));
    }
    std::int64_t seconds = ticks / DateTime::TicksPerSecond;
    const std::int64_t rest = ticks % DateTime::TicksPerSecond;
    const std::int64_t half = DateTime::TicksPerSecond / 2;
    if (rest > half || (rest == half && seconds % 2 != 0)) {
        ++seconds;
    }
    return static_cast<std::uint32_t>(seconds);
}

DateTime ObexBinaryTimeHeader::DecodeDateTimeValue(std::uint32_t secondsSince01011970) {
    return EPOCH.AddTicks(static_cast<std::int64_t>(secondsSince01011970) *
                          DateTime::TicksPerSecond);
}

}  // namespace ObexLib::Headers
