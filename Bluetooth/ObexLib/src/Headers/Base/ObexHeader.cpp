#include "ObexLib/Headers/Base/ObexHeader.h"

#include "ObexLib/Utils/LogUtils.h"

namespace ObexLib::Headers::Base {

std::string ToString(ObexHeaderId id) {
    switch (id) {
        case ObexHeaderId::UNICODE_STRING_TYPE:
            return "UNICODE_STRING_TYPE";
        case ObexHeaderId::BYTE_SEQUENCE_TYPE:
            return "BYTE_SEQUENCE_TYPE";
        case ObexHeaderId::BYTE_TYPE:
            return "BYTE_TYPE";
        case ObexHeaderId::COUNT_HEADER:
            return "COUNT_HEADER";
        case ObexHeaderId::NAME_HEADER:
            return "NAME_HEADER";
        case ObexHeaderId::DESCRIPTION_HEADER:
            return "DESCRIPTION_HEADER";
        case ObexHeaderId::TYPE_HEADER:
            return "TYPE_HEADER";
        case ObexHeaderId::ISO_8601_TIME_HEADER:
            return "ISO_8601_TIME_HEADER";
        case ObexHeaderId::TARGET_HEADER:
            return "TARGET_HEADER";
        case ObexHeaderId::HTTP_HEADER:
            return "HTTP_HEADER";
        case ObexHeaderId::BODY_HEADER:
            return "BODY_HEADER";
        case ObexHeaderId::END_OF_BODY_HEADER:
            return "END_OF_BODY_HEADER";
        case ObexHeaderId::WHO_HEADER:
            return "WHO_HEADER";
        case ObexHeaderId::APP_PARAMETERS_HEADER:
            return "APP_PARAMETERS_HEADER";
        case ObexHeaderId::AUTH_CHALLENGE_HEADER:
            return "AUTH_CHALLENGE_HEADER";
        case ObexHeaderId::AUTH_RESPONSE_HEADER:
            return "AUTH_RESPONSE_HEADER";
        case ObexHeaderId::WAN_UUID_HEADER:
            return "WAN_UUID_HEADER";
        case ObexHeaderId::OBJECT_CLASS_HEADER:
            return "OBJECT_CLASS_HEADER";
        case ObexHeaderId::SESSION_PARAMETERS_HEADER:
            return "SESSION_PARAMETERS_HEADER";
        case ObexHeaderId::SESSION_SEQUENCE_NUMBER_HEADER:
            return "SESSION_SEQUENCE_NUMBER_HEADER";
        case ObexHeaderId::SINGLE_RESPONSE_MODE_HEADER:
            return "SINGLE_RESPONSE_MODE_HEADER";
        case ObexHeaderId::SINGLE_RESPONSE_MODE_PARAMETERS_HEADER:
            return "SINGLE_RESPONSE_MODE_PARAMETERS_HEADER";
        case ObexHeaderId::LENGTH_HEADER:
            return "LENGTH_HEADER";
        case ObexHeaderId::BINARY_TIME_HEADER:
            return "BINARY_TIME_HEADER";
        case ObexHeaderId::CONNECTION_ID_HEADER:
            return "CONNECTION_ID_HEADER";
        case ObexHeaderId::CREATOR_ID_HEADER:
            return "CREATOR_ID_HEADER";
    }
    return std::to_string(static_cast<std::int32_t>(id));
}

const Bytes& ObexHeader::RawData() const {
    if (!cache_) {
        cache_ = GetRawData();
    }
    return *cache_;
}

void ObexHeader::SetRawData(Bytes rawData) {
    ParseRawData(rawData);
    cache_ = std::move(rawData);
}

std::string ObexHeader::RawDataDump() const {
    try {
        return Utils::LogUtils::HexDump(std::span<const std::uint8_t>(RawData()));
    } catch (const std::exception&) {
        return Utils::LogUtils::HexDump(OptionalBytes());
    }
}

}  // namespace ObexLib::Headers::Base
