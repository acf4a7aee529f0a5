#include "ObexLib/Headers/Base/ObexByteHeader.h"

#include <fmt/format.h>

#include "HeaderChecks.h"
#include "plat/Exception.h"

namespace ObexLib::Headers::Base {

void ObexByteHeader::SetValue(std::uint8_t value) {
    value_ = value;
    InvalidateRawDataCache();
}

std::string ObexByteHeader::ToString() const {
    return fmt::format("{0} -> {1}", IdName(), value_);
}

Bytes ObexByteHeader::GetRawData() const {
    return EncodeByteValue(Id(), value_);
}

void ObexByteHeader::ParseRawData(const Bytes& rawData) {
    value_ = DecodeByteValue(Id(), rawData);
}

Bytes ObexByteHeader::EncodeByteValue(ObexHeaderId headerId, std::uint8_t value) {
    if (EncodingOf(headerId) != static_cast<std::int32_t>(ObexHeaderId::BYTE_TYPE)) {
        throw plat::ArgumentException(detail::InvalidIdText(headerId, "byte value"));
    }
    return {IdByte(headerId), value};
}

std::uint8_t ObexByteHeader::DecodeByteValue(ObexHeaderId headerId,
                                             std::span<const std::uint8_t> rawData) {
    if (rawData.size() != static_cast<std::size_t>(HEADER_LENGTH)) {
        throw plat::ArgumentException(
            fmt::format("Invalid raw data length, must be ${0}", HEADER_LENGTH));
    }
    if (rawData[0] != IdByte(headerId)) {
        throw plat::ArgumentException(detail::IdMismatchText(headerId, rawData[0]));
    }
    if (EncodingOf(rawData[0]) != static_cast<std::int32_t>(ObexHeaderId::BYTE_TYPE)) {
        throw plat::ArgumentException(detail::InvalidIdText(headerId, "byte value"));
    }
    return rawData[1];
}

}  // namespace ObexLib::Headers::Base
