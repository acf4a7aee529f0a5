#include "ObexLib/Headers/Base/ObexByteSequenceHeader.h"

#include <fmt/format.h>

#include "HeaderChecks.h"
#include "ObexLib/Utils/ObexBitConverter.h"
#include "plat/Exception.h"

namespace ObexLib::Headers::Base {

void ObexByteSequenceHeader::SetValue(OptionalBytes value) {
    value_ = std::move(value);
    InvalidateRawDataCache();
}

std::string ObexByteSequenceHeader::ToString() const {
    return fmt::format("{0} -> {1}", IdName(), RawDataDump());
}

Bytes ObexByteSequenceHeader::GetRawData() const {
    return EncodeByteSequenceValue(Id(), value_);
}

void ObexByteSequenceHeader::ParseRawData(const Bytes& rawData) {
    value_ = DecodeByteSequenceValue(Id(), rawData);
}

Bytes ObexByteSequenceHeader::EncodeByteSequenceValue(ObexHeaderId headerId,
                                                      const OptionalBytes& value) {
    if (EncodingOf(headerId) != static_cast<std::int32_t>(ObexHeaderId::BYTE_SEQUENCE_TYPE)) {
        throw plat::ArgumentException(detail::InvalidIdText(headerId, "byte sequence value"));
    }
    if (!value) {
        throw plat::ArgumentNullException();
    }
    if (value->size() > static_cast<std::size_t>(MAX_VALUE_BYTES)) {
        throw plat::ArgumentException(fmt::format(
            "Byte sequence length {0} exceeds the maximum {1}", value->size(), MAX_VALUE_BYTES));
    }
    Bytes header(3);
    header.reserve(3 + value->size());
    header[0] = IdByte(headerId);
    Utils::ObexBitConverter::ToBe16(static_cast<std::int32_t>(value->size()) + 3, header, 1);
    header.insert(header.end(), value->begin(), value->end());
    return header;
}

Bytes ObexByteSequenceHeader::DecodeByteSequenceValue(ObexHeaderId headerId,
                                                      std::span<const std::uint8_t> rawData) {
    if (rawData.empty() || rawData[0] != IdByte(headerId)) {
        throw plat::ArgumentException(
            detail::IdMismatchText(headerId, rawData.empty() ? 0 : rawData[0]));
    }
    if (EncodingOf(rawData[0]) != static_cast<std::int32_t>(ObexHeaderId::BYTE_SEQUENCE_TYPE)) {
        throw plat::ArgumentException(detail::InvalidIdText(headerId, "byte sequence value"));
    }
    const auto length = Utils::ObexBitConverter::FromBe16(rawData, 1);
    if (length != static_cast<std::int32_t>(rawData.size())) {
        throw plat::ArgumentException(detail::LengthMismatchText(length, rawData.size()));
    }
    if (length < 3) {
        throw plat::ArgumentException(detail::LengthTooSmallText(length));
    }
    return Bytes(rawData.begin() + 3, rawData.end());
}

}  // namespace ObexLib::Headers::Base
