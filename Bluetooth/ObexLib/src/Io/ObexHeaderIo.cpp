#include "ObexLib/Io/ObexHeaderIo.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Factories/ObexHeaderFactory.h"
#include "ObexLib/Utils/ObexBitConverter.h"
#include "ObexLib/Utils/StreamExtensions.h"
#include "plat/Exception.h"

namespace ObexLib::Io {

using Headers::Base::ObexHeaderId;

std::shared_ptr<Headers::Base::ObexHeader> ObexHeaderIo::ReadHeader(
    Utils::IByteStream& stream) noexcept {
    try {
        const auto id = stream.ReadByte();
        if (id < 0) {
            throw plat::EndOfStreamException(
                "End of stream occured while trying to read header ID");
        }
        auto raw = ReadRawData(stream, static_cast<std::uint8_t>(id));
        auto header = Factories::ObexHeaderFactory::CreateObexHeader(static_cast<std::uint8_t>(id));
        header->SetRawData(std::move(raw));
        return header;
    } catch (const std::exception& error) {
        try {
            Brindlewave::UiCommon::Logger::Log(
                Brindlewave::UiCommon::level_enum::warn,
                fmt::format("Failed to read HEADER. Got exception {0}: {1}",
                            Errors::TypeNameOf(error), error.what()));
        } catch (...) {
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

Bytes ObexHeaderIo::ReadRawData(Utils::IByteStream& stream, std::uint8_t headerId) {
    std::int32_t length = 0;
    std::int32_t consumed = 0;
    const auto encoding = static_cast<ObexHeaderId>(Headers::Base::EncodingOf(headerId));
    switch (encoding) {
        case ObexHeaderId::UNICODE_STRING_TYPE:
        case ObexHeaderId::BYTE_SEQUENCE_TYPE:
            length = Utils::StreamExtensions::ReadBe16(stream);
            if (length < 3) {
                throw plat::ArgumentException(
                    fmt::format("Packet length ({0}) is too small (expected >= 3)", length));
            }
            consumed = 3;
            break;
        case ObexHeaderId::BYTE_TYPE:
            length = 2;
            consumed = 1;
            break;
        default:
            length = 5;
            consumed = 1;
            break;
    }
    Bytes header(static_cast<std::size_t>(length));
    header[0] = headerId;
    Utils::StreamExtensions::ReadNBytes(stream, header, consumed, length - consumed);
    if (consumed == 3) {
        Utils::ObexBitConverter::ToBe16(length, header, 1);
    }
    return header;
}

void ObexHeaderIo::WriteHeader(Utils::IByteStream& stream,
                               const Headers::Base::ObexHeader& header) {
    stream.Write(header.RawData());
}

}  // namespace ObexLib::Io
