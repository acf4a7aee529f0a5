#pragma once

// Reads and writes one header on a byte stream.

#include <cstdint>
#include <memory>

#include "ObexLib/Headers/Base/ObexHeader.h"
#include "ObexLib/Utils/ByteStream.h"

namespace ObexLib::Io {

class ObexHeaderIo {
public:
    ObexHeaderIo() = delete;

    // One complete header from a stream positioned at its identifier. Every failure is
    // logged at warn and answers null; the packet decides what that means.
    [[nodiscard]] static std::shared_ptr<Headers::Base::ObexHeader> ReadHeader(
        Utils::IByteStream& stream) noexcept;
    // The rest of a header whose identifier byte was consumed, as the complete encoded header.
    [[nodiscard]] static Bytes ReadRawData(Utils::IByteStream& stream, std::uint8_t headerId);
    static void WriteHeader(Utils::IByteStream& stream, const Headers::Base::ObexHeader& header);
};

}  // namespace ObexLib::Io
