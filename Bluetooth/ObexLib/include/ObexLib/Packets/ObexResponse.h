#pragma once

// The response classes. Every setter drops the cached encoding, so a changed response never
// goes out with old bytes.

#include <cstdint>
#include <string>

#include "ObexLib/Packets/ObexPacket.h"

namespace ObexLib::Packets {

// Response codes; the wire byte adds FINAL_FLAG (0x80) to them.
enum class ObexResponseCode : std::int32_t {
    FINAL_FLAG = 0x80,
    CONTINUE = 0x10,
    OK = 0x20,
    CREATED = 0x21,
    ACCEPTED = 0x22,
    NON_AUTHORITATIVE_INFORMATION = 0x23,
    NO_CONTENT = 0x24,
    RESET_CONTENT = 0x25,
    PARTIAL_CONTENT = 0x26,
    MULTIPLE_CHOICES = 0x30,
    MOVED_PERMANENTLY = 0x31,
    MOVED_TEMPORARILY = 0x32,
    SEE_OTHER = 0x33,
    NOT_MODIFIED = 0x34,
    USE_PROXY = 0x35,
    BAD_REQUEST = 0x40,
    UNAUTHORIZED = 0x41,
    PAYMENT_REQUIRED = 0x42,
    FORBIDDEN = 0x43,
    NOT_FOUND = 0x44,
    METHOD_NOT_ALLOWED = 0x45,
    NOT_ACCEPTABLE = 0x46,
    PROXY_AUTHENTICATION_REQUIRED = 0x47,
    REQUEST_TIME_OUT = 0x48,
    CONFLICT = 0x49,
    GONE = 0x4A,
    LENGTH_REQUIRED = 0x4B,
    PRECONDITION_FAILED = 0x4C,
    REQUESTED_ENTITY_TOO_LARGE = 0x4D,
    REQUEST_URL_TOO_LARGE = 0x4E,
    UNSUPPORTED_MEDIA_TYPE = 0x4F,
    INTERNAL_SERVER_ERROR = 0x50,
    NOT_IMPLEMENTED = 0x51,
    BAD_GATEWAY = 0x52,
    SERVICE_UNAVAILABLE = 0x53,
    GATEWAY_TIMEOUT = 0x54,
    HTTP_VERSION_NOT_SUPPORTED = 0x55,
    DATABASE_FULL = 0x60,
    DATABASE_LOCKED = 0x61,
};

// `code` with the final flag set.
[[nodiscard]] constexpr ObexResponseCode Final(ObexResponseCode code) noexcept {
    return static_cast<ObexResponseCode>(static_cast<std::int32_t>(code) | 0x80);
}

class ObexResponse : public ObexPacket {
public:
    // OK with FINAL_FLAG (0xA0), no headers.
    ObexResponse() = default;
    explicit ObexResponse(ObexResponseCode code) : response_code_(code) {}

    // The code as received or set, final flag included.
    [[nodiscard]] ObexResponseCode ResponseCode() const noexcept { return response_code_; }
    void SetResponseCode(ObexResponseCode code);

    // "RSP: { ResponseCode: 0xA0 (OK, FINAL_FLAG) }".
    [[nodiscard]] std::string ToString() const override;
    [[nodiscard]] Bytes GetRawData() const override;

    // The name of the code without bit 7, then ", FINAL_FLAG" when bit 7 is set.
    [[nodiscard]] static std::string ResponseCodeToString(std::int32_t responseCode);

protected:
    void ParseRawData(const Bytes& rawData) override;

    [[nodiscard]] virtual std::string OwnFieldsToString() const { return {}; }
    virtual void WriteOwnFields(Utils::IByteStream& /*ms*/) const {}
    virtual void ReadOwnFields(Utils::IByteStream& /*ms*/) {}

private:
    ObexResponseCode response_code_ = Final(ObexResponseCode::OK);
};

// The response to CONNECT: the same 4 bytes as the request (a refusal carries them too).
class ObexConnectResponse final : public ObexResponse {
public:
    ObexConnectResponse() = default;
    explicit ObexConnectResponse(ObexResponseCode code) : ObexResponse(code) {}

    [[nodiscard]] std::uint8_t ObexVersionNumber() const noexcept { return version_; }
    void SetObexVersionNumber(std::uint8_t value);
    [[nodiscard]] std::uint8_t Flags() const noexcept { return flags_; }
    void SetFlags(std::uint8_t value);
    // No lower bound when received.
    [[nodiscard]] std::int32_t MaximumObexPacketSize() const noexcept { return max_size_; }
    void SetMaximumObexPacketSize(std::int32_t value);

protected:
    [[nodiscard]] std::string OwnFieldsToString() const override;
    void WriteOwnFields(Utils::IByteStream& ms) const override;
    void ReadOwnFields(Utils::IByteStream& ms) override;

private:
    std::uint8_t version_ = OBEX_VERSION_1_0;
    std::uint8_t flags_ = 0;
    std::int32_t max_size_ = MinMaximumObexPacketSize;
};

}  // namespace ObexLib::Packets
