#pragma once

// 0x44: a time as ISO-8601 text ("20240131T235959Z" for UTC, "20240131T235959" otherwise),
// stored as ASCII without terminator.

#include <string>
#include <string_view>

#include "ObexLib/Headers/UtilityIntermediate/ObexAsciiStringHeader.h"
#include "ObexLib/Utils/DateTime.h"

namespace ObexLib::Headers {

class ObexIso8601TimeHeader : public UtilityIntermediate::ObexAsciiStringHeader {
public:
    static constexpr std::string_view localTimeStringFormat = "yyyyMMdd'T'HHmmss";
    static constexpr std::string_view utcTimeStringFormat = "yyyyMMdd'T'HHmmss'Z'";

    explicit ObexIso8601TimeHeader(const Utils::DateTime& value);
    // The current local time of the process's default clock.
    explicit ObexIso8601TimeHeader(Base::ObexHeaderId ignored);

    // Throws plat::FormatException when the text matches neither form.
    [[nodiscard]] Utils::DateTime Value() const;
    void SetValue(const Utils::DateTime& value);

    // "{id} -> '{the ASCII text}'".
    [[nodiscard]] std::string ToString() const override;

    // Only a UTC time is written with "Z".
    [[nodiscard]] static std::string EncodeIso8061Time(const Utils::DateTime& dateTime);
    // The UTC form gives a UTC time, the local form an unspecified one.
    [[nodiscard]] static Utils::DateTime DecodeIso8061Time(std::string_view iso8061Time);
};

}  // namespace ObexLib::Headers
