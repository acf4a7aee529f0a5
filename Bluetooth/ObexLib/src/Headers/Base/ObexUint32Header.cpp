#include "ObexLib/Headers/Base/ObexUint32Header.h"

#include <fmt/format.h>

#include "HeaderChecks.h"
#include "ObexLib/Utils/ObexBitConverter.h"
#include "plat/Exception.h"

namespace ObexLib::Headers::Base {

void ObexUint32Header::SetValue(std::uint32_t value) {
    value_ = value;
    InvalidateRawDataCache();
}

std::string ObexUint32Header::ToString() const {
    return fmt::format("{0} -> {1}", IdName(), value_);
}

Bytes ObexUint32Header::GetRawData() const {
    return EncodeUint32Value(Id(), value_);
}

void ObexUint32Header::ParseRawData(const Bytes& rawData) {
    value_ = DecodeUint32Value(Id(), rawData);
}

Bytes ObexUint32Header::EncodeUint32Value(ObexHeaderId headerId, std::uint32_t value) {
    if (EncodingOf(headerId) != static_cast<std::int32_t>(ObexHeaderId::UINT32_TYPE)) {
        throw plat::ArgumentException(detail::InvalidIdText(headerId, "Uint32 value"));
    }
    Bytes header(HEADER_LENGTH);
    header[0] = IdByte(headerId);
    Utils::ObexBitConverter::ToBe32(value, header, 1);
    return header;
}

std::uint32_t ObexUint32Header::DecodeUint32Value(ObexHeaderId headerId,
                                                  std::span<const std::uint8_t> rawData) {
    if (rawData.size() != static_cast<std::size_t>(HEADER_LENGTH)) {
        throw plat::ArgumentException(
            fmt::format("Invalid raw data length, must be ${0}", HEADER_LENGTH));
    }
    if (rawData[0] != IdByte(headerId)) {
        throw plat::ArgumentException(detail::IdMismatchText(headerId, rawData[0]));
    }
    if (EncodingOf(rawData[0]) != static_cast<std::int32_t>(ObexHeaderId::UINT32_TYPE)) {
        throw plat::ArgumentException(detail::InvalidIdText(headerId, "uint32 value"));
    }
    return Utils::ObexBitConverter::FromBe32(rawData, 1);
}

}  // namespace ObexLib::Headers::Base
