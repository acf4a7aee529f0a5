#pragma once

// The values a caller exchanges with the OBEX client and server: plain property bags. A byte
// field that is none was absent on the wire; an empty one was present and empty.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ObexLib/Utils/Bytes.h"

namespace ObexWrapper {

using Bytes = ObexLib::Bytes;

struct UwpBinarySequenceObexHeader {
    std::int32_t Id = 0;
    std::optional<Bytes> Header;
};

struct UwpIntegerObexHeader {
    std::int32_t Id = 0;
    std::uint32_t Header = 0;
};

struct UwpByteObexHeader {
    std::int32_t Id = 0;
    std::uint8_t Header = 0;
};

struct UwpObexRequest {
    std::int32_t OpCode = 0;
    std::vector<UwpBinarySequenceObexHeader> BinarySequenceHeaders;
    std::vector<UwpIntegerObexHeader> IntegerHeaders;
    std::vector<UwpByteObexHeader> ByteHeaders;
    // Carried for the caller; the client does not send it.
    std::optional<Bytes> NoHeaderData;
};

struct UwpObexResponse {
    // The operation code of the request this answers.
    std::int32_t CommandCode = 0;
    // The response code byte as received, final bit included.
    std::int32_t ResponseCode = 0;
    std::optional<Bytes> Body;
    // The Name header's text as UTF-16BE, without terminator.
    std::optional<Bytes> Name;
    std::optional<Bytes> AppParams;
    std::optional<Bytes> SdpBlob;
};

// Null stands for "no response".
using UwpObexResponsePtr = std::shared_ptr<UwpObexResponse>;

}  // namespace ObexWrapper
