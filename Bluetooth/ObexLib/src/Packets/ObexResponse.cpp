#include "ObexLib/Packets/ObexResponse.h"

#include <fmt/format.h>

#include "ObexLib/Utils/ObexBitConverter.h"
#include "ObexLib/Utils/StreamExtensions.h"
#include "plat/Exception.h"

namespace ObexLib::Packets {
namespace {

std::string CodeName(std::int32_t code) {
    switch (static_cast<ObexResponseCode>(code)) {
        case ObexResponseCode::FINAL_FLAG:
            return "FINAL_FLAG";
        case ObexResponseCode::CONTINUE:
            return "CONTINUE";
        case ObexResponseCode::OK:
            return "OK";
        case ObexResponseCode::CREATED:
            return "CREATED";
        case ObexResponseCode::ACCEPTED:
            return "ACCEPTED";
        case ObexResponseCode::NON_AUTHORITATIVE_INFORMATION:
            return "NON_AUTHORITATIVE_INFORMATION";
        case ObexResponseCode::NO_CONTENT:
            return "NO_CONTENT";
        case ObexResponseCode::RESET_CONTENT:
            return "RESET_CONTENT";
        case ObexResponseCode::PARTIAL_CONTENT:
            return "PARTIAL_CONTENT";
        case ObexResponseCode::MULTIPLE_CHOICES:
            return "MULTIPLE_CHOICES";
        case ObexResponseCode::MOVED_PERMANENTLY:
            return "MOVED_PERMANENTLY";
        case ObexResponseCode::MOVED_TEMPORARILY:
            return "MOVED_TEMPORARILY";
        case ObexResponseCode::SEE_OTHER:
            return "SEE_OTHER";
        case ObexResponseCode::NOT_MODIFIED:
            return "NOT_MODIFIED";
        case ObexResponseCode::USE_PROXY:
            return "USE_PROXY";
        case ObexResponseCode::BAD_REQUEST:
            return "BAD_REQUEST";
        case ObexResponseCode::UNAUTHORIZED:
            return "UNAUTHORIZED";
        case ObexResponseCode::PAYMENT_REQUIRED:
            return "PAYMENT_REQUIRED";
        case ObexResponseCode::FORBIDDEN:
            return "FORBIDDEN";
        case ObexResponseCode::NOT_FOUND:
            return "NOT_FOUND";
        case ObexResponseCode::METHOD_NOT_ALLOWED:
            return "METHOD_NOT_ALLOWED";
        case ObexResponseCode::NOT_ACCEPTABLE:
            return "NOT_ACCEPTABLE";
        case ObexResponseCode::PROXY_AUTHENTICATION_REQUIRED:
            return "PROXY_AUTHENTICATION_REQUIRED";
        case ObexResponseCode::REQUEST_TIME_OUT:
            return "REQUEST_TIME_OUT";
        case ObexResponseCode::CONFLICT:
            return "CONFLICT";
        case ObexResponseCode::GONE:
            return "GONE";
        case ObexResponseCode::LENGTH_REQUIRED:
            return "LENGTH_REQUIRED";
        case ObexResponseCode::PRECONDITION_FAILED:
            return "PRECONDITION_FAILED";
        case ObexResponseCode::REQUESTED_ENTITY_TOO_LARGE:
            return "REQUESTED_ENTITY_TOO_LARGE";
        case ObexResponseCode::REQUEST_URL_TOO_LARGE:
            return "REQUEST_URL_TOO_LARGE";
        case ObexResponseCode::UNSUPPORTED_MEDIA_TYPE:
            return "UNSUPPORTED_MEDIA_TYPE";
        case ObexResponseCode::INTERNAL_SERVER_ERROR:
            return "INTERNAL_SERVER_ERROR";
        case ObexResponseCode::NOT_IMPLEMENTED:
            return "NOT_IMPLEMENTED";
        case ObexResponseCode::BAD_GATEWAY:
            return "BAD_GATEWAY";
        case ObexResponseCode::SERVICE_UNAVAILABLE:
            return "SERVICE_UNAVAILABLE";
        case ObexResponseCode::GATEWAY_TIMEOUT:
            return "GATEWAY_TIMEOUT";
        case ObexResponseCode::HTTP_VERSION_NOT_SUPPORTED:
            return "HTTP_VERSION_NOT_SUPPORTED";
        case ObexResponseCode::DATABASE_FULL:
            return "DATABASE_FULL";
        case ObexResponseCode::DATABASE_LOCKED:
            return "DATABASE_LOCKED";
    }
    return std::to_string(code);
}

}  // namespace

std::string ObexResponse::ResponseCodeToString(std::int32_t responseCode) {
    std::string text = CodeName(responseCode & 0x7F);
    if ((responseCode & 0x80) != 0) {
        text += ", FINAL_FLAG";
    }
    return text;
}

void ObexResponse::SetResponseCode(ObexResponseCode code) {
    response_code_ = code;
    InvalidateRawDataCache();
}

std::string ObexResponse::ToString() const {
    const auto code = static_cast<std::int32_t>(response_code_);
    return fmt::format("RSP: {{ ResponseCode: 0x{0:02X} ({1})", code, ResponseCodeToString(code)) +
           OwnFieldsToString() + HeadersToString() + " }";
}

Bytes ObexResponse::GetRawData() const {
    Utils::MemoryStream ms;
    const std::uint8_t head[] = {static_cast<std::uint8_t>(response_code_), 0, 0};
    ms.Write(head);
    WriteOwnFields(ms);
    WriteHeaders(ms);
    return ConvertToByteArrayAndAdjustLength(ms);
}

void ObexResponse::ParseRawData(const Bytes& rawData) {
    Utils::SpanStream ms(rawData);
    const auto code = ms.ReadByte();
    if (code < 0) {
        throw plat::EndOfStreamException(
            "End of stream encountered while trying to read response code");
    }
    std::uint8_t lengthBytes[2] = {};
    Utils::StreamExtensions::ReadNBytes(ms, lengthBytes, 0, 2);
    const auto length = Utils::ObexBitConverter::FromBe16(lengthBytes, 0);
    if (length != static_cast<std::int32_t>(rawData.size())) {
        throw plat::ArgumentException(
            fmt::format("Mismatched packet length, header says {0}, actual length is {1}", length,
                        rawData.size()));
    }
    SetResponseCode(static_cast<ObexResponseCode>(code));
    ReadOwnFields(ms);
    ReadHeaders(ms);
}

void ObexConnectResponse::SetObexVersionNumber(std::uint8_t value) {
    version_ = value;
    InvalidateRawDataCache();
}

void ObexConnectResponse::SetFlags(std::uint8_t value) {
    flags_ = value;
    InvalidateRawDataCache();
}

void ObexConnectResponse::SetMaximumObexPacketSize(std::int32_t value) {
    max_size_ = value;
    InvalidateRawDataCache();
}

std::string ObexConnectResponse::OwnFieldsToString() const {
    return fmt::format(", ObexVersion: 0x{0:02X}, Flags: 0x{1:02X}, MaximumObexPacketSize: {2}",
                       version_, flags_, max_size_);
}

void ObexConnectResponse::WriteOwnFields(Utils::IByteStream& ms) const {
    ms.WriteByte(version_);
    ms.WriteByte(flags_);
    Utils::StreamExtensions::WriteBe16(ms, max_size_);
}

void ObexConnectResponse::ReadOwnFields(Utils::IByteStream& ms) {
    const auto version = ms.ReadByte();
    if (version < 0) {
        throw plat::EndOfStreamException("End Of Stream while trying to read obex version");
    }
    SetObexVersionNumber(static_cast<std::uint8_t>(version));
    const auto flags = ms.ReadByte();
    if (flags < 0) {
        throw plat::EndOfStreamException(
            "End Of Stream while trying to read connect response flags");
    }
    SetFlags(static_cast<std::uint8_t>(flags));
    SetMaximumObexPacketSize(Utils::StreamExtensions::ReadBe16(ms));
}

}  // namespace ObexLib::Packets
