#pragma once

// 0xC4: a time as seconds since 1970-01-01 00:00:00, with no time-zone conversion.

#include "ObexLib/Headers/Base/ObexUint32Header.h"
#include "ObexLib/Utils/DateTime.h"

namespace ObexLib::Headers {

class ObexBinaryTimeHeader : public Base::ObexUint32Header {
public:
    // 1970-01-01 00:00:00, no time zone.
    static const Utils::DateTime EPOCH;

    explicit ObexBinaryTimeHeader(const Utils::DateTime& value);
    // The epoch itself (0).
    explicit ObexBinaryTimeHeader(Base::ObexHeaderId ignored);

    [[nodiscard]] Utils::DateTime Value() const { return DecodeDateTimeValue(Seconds()); }
    // Throws the out-of-range error of EncodeDateTimeValue.
    void SetValue(const Utils::DateTime& value) {
        ObexUint32Header::SetValue(EncodeDateTimeValue(value));
    }
    [[nodiscard]] std::uint32_t Seconds() const noexcept { return ObexUint32Header::Value(); }

    // Whole seconds since EPOCH, a half second rounded to the even one; a time before EPOCH
    // or beyond 4294967295 s is plat::ArgumentOutOfRangeException.
    [[nodiscard]] static std::uint32_t EncodeDateTimeValue(const Utils::DateTime& dateTime);
    [[nodiscard]] static Utils::DateTime DecodeDateTimeValue(std::uint32_t secondsSince01011970);
};

}  // namespace ObexLib::Headers
