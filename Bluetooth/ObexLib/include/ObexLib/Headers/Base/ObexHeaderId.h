#pragma once

// Header identifiers. Bits 7-6 of an identifier select its encoding; the wire carries the low
// 8 bits. Any byte is a valid identifier: unknown ones travel with their encoding's generic
// class.

#include <cstdint>
#include <string>

namespace ObexLib::Headers::Base {

enum class ObexHeaderId : std::int32_t {
    UNICODE_STRING_TYPE = 0x00,
    BYTE_SEQUENCE_TYPE = 0x40,
    BYTE_TYPE = 0x80,
    UINT32_TYPE = 0xC0,
    HEADER_TYPE_MASK = 0xC0,

    NAME_HEADER = 0x01,
    DESCRIPTION_HEADER = 0x05,
    TYPE_HEADER = 0x42,
    ISO_8601_TIME_HEADER = 0x44,
    TARGET_HEADER = 0x46,
    HTTP_HEADER = 0x47,
    BODY_HEADER = 0x48,
    END_OF_BODY_HEADER = 0x49,
    WHO_HEADER = 0x4A,
    APP_PARAMETERS_HEADER = 0x4C,
    AUTH_CHALLENGE_HEADER = 0x4D,
    AUTH_RESPONSE_HEADER = 0x4E,
    WAN_UUID_HEADER = 0x50,
    OBJECT_CLASS_HEADER = 0x51,
    SESSION_PARAMETERS_HEADER = 0x52,
    SESSION_SEQUENCE_NUMBER_HEADER = 0x93,
    SINGLE_RESPONSE_MODE_HEADER = 0x97,
    SINGLE_RESPONSE_MODE_PARAMETERS_HEADER = 0x98,
    COUNT_HEADER = 0xC0,
    LENGTH_HEADER = 0xC3,
    BINARY_TIME_HEADER = 0xC4,
    CONNECTION_ID_HEADER = 0xCB,
    CREATOR_ID_HEADER = 0xCF,
};

// The identifier's name ("NAME_HEADER"; 0xC0 is "COUNT_HEADER", the three other encoding
// masks their type names), else its decimal value.
[[nodiscard]] std::string ToString(ObexHeaderId id);

// The encoding bits (one of the four *_TYPE values).
[[nodiscard]] constexpr std::int32_t EncodingOf(std::int32_t id) noexcept {
    return id & static_cast<std::int32_t>(ObexHeaderId::HEADER_TYPE_MASK);
}
[[nodiscard]] constexpr std::int32_t EncodingOf(ObexHeaderId id) noexcept {
    return EncodingOf(static_cast<std::int32_t>(id));
}
[[nodiscard]] constexpr std::uint8_t IdByte(ObexHeaderId id) noexcept {
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(id));
}

}  // namespace ObexLib::Headers::Base
