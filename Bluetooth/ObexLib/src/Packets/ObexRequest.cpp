#include "ObexLib/Packets/ObexRequest.h"

#include <fmt/format.h>

#include "ObexLib/Utils/StreamExtensions.h"
#include "plat/Exception.h"

namespace ObexLib::Packets {

using Utils::StreamExtensions;

std::string ToString(ObexSetPathRequestFlags flags) {
    const auto bits = static_cast<std::int32_t>(flags);
    if (bits == 0) {
        return "0";
    }
    if ((bits & ~0x3) != 0) {
        return std::to_string(bits);
    }
    std::string text;
    if ((bits & 1) != 0) {
        text = "UP_ONE_LEVEL";
    }
    if ((bits & 2) != 0) {
        text += text.empty() ? "DONT_CREATE_NEW_FOLDERS" : ", DONT_CREATE_NEW_FOLDERS";
    }
    return text;
}

std::string ObexRequest::ObexRequestOpCodeToString(std::int32_t opCode) {
    switch (opCode) {
        case 0x80:
            return "CONNECT";
        case 0x81:
            return "DISCONNECT";
        case 0x85:
            return "SET_PATH";
        case 0x87:
            return "SESSION";
        case 0xFF:
            return "ABORT";
        case 0x02:
            return "PUT";
        case 0x03:
            return "GET";
        case 0x82:
            return "PUT, FINAL_FLAG";
        case 0x83:
            return "GET, FINAL_FLAG";
        default:
            return "<UNKNOWN>";
    }
}

std::string ObexRequest::ToString() const {
    return fmt::format("REQ: {{ OpCode: 0x{0:02X} ({1})", op_code_,
                       ObexRequestOpCodeToString(op_code_)) +
           OwnDataToString() + HeadersToString() + " }";
}

Bytes ObexRequest::GetRawData() const {
    Utils::MemoryStream ms;
    const std::uint8_t head[] = {op_code_, 0, 0};
    ms.Write(head);
    WriteRequestOwnData(ms);
    WriteHeaders(ms);
    return ConvertToByteArrayAndAdjustLength(ms);
}

void ObexRequest::ParseRawData(const Bytes& rawData) {
    Utils::SpanStream ms(rawData);
    const auto code = ms.ReadByte();
    if (code < 0) {
        throw plat::EndOfStreamException(
            "Unexpected End Of Stream when setting raw data (EOS when reading OpCode)");
    }
    if (code != op_code_) {
        throw plat::ArgumentException(
            fmt::format("Invalid OpCode (expected {0} (0x{1:02X}), got 0x{2:02X}",
                        ObexRequestOpCodeToString(op_code_), op_code_, code));
    }
    const auto length = StreamExtensions::ReadBe16(ms);
    if (length != static_cast<std::int32_t>(rawData.size())) {
        throw plat::ArgumentException(
            fmt::format("Packet Size mismatch (Expected {0}, got {1})", length, rawData.size()));
    }
    ReadRequestOwnData(ms);
    ReadHeaders(ms);
}

void ObexConnectRequest::SetMaximumObexPacketSize(std::int32_t value) {
    if (value < MinMaximumObexPacketSize) {
        throw plat::ArgumentException(
            fmt::format("Invalid Maximum Obex Packet Size, got {0}, expected >= {1}", value,
                        MinMaximumObexPacketSize));
    }
    SetValue(max_size_, value);
}

std::string ObexConnectRequest::OwnDataToString() const {
    return fmt::format(
        ", ObexVersionNumber: 0x{0:02X}, Flags: 0x{1:02X}, MaximumObexPacketSize: {2}", version_,
        flags_, max_size_);
}

void ObexConnectRequest::WriteRequestOwnData(Utils::IByteStream& ms) const {
    ms.WriteByte(version_);
    ms.WriteByte(flags_);
    StreamExtensions::WriteBe16(ms, max_size_);
}

void ObexConnectRequest::ReadRequestOwnData(Utils::IByteStream& ms) {
    const auto version = ms.ReadByte();
    if (version < 0) {
        throw plat::EndOfStreamException(
            "Unexpected End of stream (EOS while reading OBEX Version)");
    }
    SetObexVersionNumber(static_cast<std::uint8_t>(version));
    const auto flags = ms.ReadByte();
    if (flags < 0) {
        throw plat::EndOfStreamException("Unexpected End of stream (EOS while reading OBEX Flags)");
    }
    SetFlags(static_cast<std::uint8_t>(flags));
    SetMaximumObexPacketSize(StreamExtensions::ReadBe16(ms));
}

std::string ObexSetPathRequest::OwnDataToString() const {
    return fmt::format(", Flags: {0} (0x{1:02X}), Constants: 0x{2:02X}", Packets::ToString(flags_),
                       static_cast<std::int32_t>(flags_) & 0xFF, constants_);
}

void ObexSetPathRequest::WriteRequestOwnData(Utils::IByteStream& ms) const {
    ms.WriteByte(static_cast<std::uint8_t>(static_cast<std::int32_t>(flags_)));
    ms.WriteByte(constants_);
}

void ObexSetPathRequest::ReadRequestOwnData(Utils::IByteStream& ms) {
    const auto flags = ms.ReadByte();
    if (flags < 0) {
        throw plat::EndOfStreamException("Unexpected End Of Stream while reading SetPath.Flags");
    }
    SetFlags(static_cast<ObexSetPathRequestFlags>(flags));
    const auto constants = ms.ReadByte();
    if (constants < 0) {
        throw plat::EndOfStreamException(
            "Unexpected End Of Stream while reading SetPath.Constants");
    }
    SetConstants(static_cast<std::uint8_t>(constants));
}

}  // namespace ObexLib::Packets
