#pragma once

// The request classes, one per operation.

#include <cstdint>
#include <string>

#include "ObexLib/Packets/ObexPacket.h"

namespace ObexLib::Packets {

enum class ObexRequestOpCode : std::int32_t {
    FINAL_FLAG = 0x80,
    CONNECT = 0x80,
    DISCONNECT = 0x81,
    PUT = 0x02,
    GET = 0x03,
    SET_PATH = 0x85,
    SESSION = 0x87,
    ABORT = 0xFF,
};

enum class ObexSetPathRequestFlags : std::int32_t {
    NONE = 0,
    UP_ONE_LEVEL = 1,
    DONT_CREATE_NEW_FOLDERS = 2,
};
[[nodiscard]] constexpr ObexSetPathRequestFlags operator|(ObexSetPathRequestFlags a,
                                                          ObexSetPathRequestFlags b) noexcept {
    return static_cast<ObexSetPathRequestFlags>(static_cast<std::int32_t>(a) |
                                                static_cast<std::int32_t>(b));
}
// "UP_ONE_LEVEL, DONT_CREATE_NEW_FOLDERS"; "0" for none; the number when unknown bits are set.
[[nodiscard]] std::string ToString(ObexSetPathRequestFlags flags);

class ObexRequest : public ObexPacket {
public:
    // The operation code, final flag included; fixed by the class.
    [[nodiscard]] std::uint8_t OpCode() const noexcept { return op_code_; }

    // "REQ: { OpCode: 0x80 (CONNECT), ..., HDRS: { ... } }".
    [[nodiscard]] std::string ToString() const override;
    [[nodiscard]] Bytes GetRawData() const override;

    // "CONNECT", "PUT, FINAL_FLAG", ... or "<UNKNOWN>".
    [[nodiscard]] static std::string ObexRequestOpCodeToString(std::int32_t opCode);

protected:
    explicit ObexRequest(std::uint8_t opCode) noexcept : op_code_(opCode) {}

    void ParseRawData(const Bytes& rawData) override;

    [[nodiscard]] virtual std::string OwnDataToString() const = 0;
    virtual void WriteRequestOwnData(Utils::IByteStream& ms) const = 0;
    virtual void ReadRequestOwnData(Utils::IByteStream& ms) = 0;

    // Stores a field and drops the cached encoding.
    template <typename T>
    void SetValue(T& field, T value) {
        field = std::move(value);
        InvalidateRawDataCache();
    }

private:
    std::uint8_t op_code_;
};

// A request without fields of its own.
class ObexFieldlessRequest : public ObexRequest {
protected:
    explicit ObexFieldlessRequest(std::uint8_t opCode) noexcept : ObexRequest(opCode) {}
    [[nodiscard]] std::string OwnDataToString() const override { return {}; }
    void WriteRequestOwnData(Utils::IByteStream& /*ms*/) const override {}
    void ReadRequestOwnData(Utils::IByteStream& /*ms*/) override {}
};

#define OBEXLIB_FIELDLESS_REQUEST(Name, Code)              \
    class Name final : public ObexFieldlessRequest {       \
    public:                                                \
        static constexpr std::uint8_t OP_CODE = Code;      \
        Name() noexcept : ObexFieldlessRequest(OP_CODE) {} \
    }

OBEXLIB_FIELDLESS_REQUEST(ObexDisconnectRequest, 0x81);
OBEXLIB_FIELDLESS_REQUEST(ObexPutRequest, 0x02);
OBEXLIB_FIELDLESS_REQUEST(ObexPutFinalRequest, 0x82);
OBEXLIB_FIELDLESS_REQUEST(ObexGetRequest, 0x03);
OBEXLIB_FIELDLESS_REQUEST(ObexGetFinalRequest, 0x83);
OBEXLIB_FIELDLESS_REQUEST(ObexAbortRequest, 0xFF);

#undef OBEXLIB_FIELDLESS_REQUEST

// 0x80: version, flags and the largest packet the sender accepts (at least 255).
class ObexConnectRequest final : public ObexRequest {
public:
    static constexpr std::uint8_t OP_CODE = 0x80;

    ObexConnectRequest() noexcept : ObexRequest(OP_CODE) {}

    [[nodiscard]] std::uint8_t ObexVersionNumber() const noexcept { return version_; }
    void SetObexVersionNumber(std::uint8_t value) { SetValue(version_, value); }
    [[nodiscard]] std::uint8_t Flags() const noexcept { return flags_; }
    void SetFlags(std::uint8_t value) { SetValue(flags_, value); }
    [[nodiscard]] std::int32_t MaximumObexPacketSize() const noexcept { return max_size_; }
    // Below 255 is an argument error.
    void SetMaximumObexPacketSize(std::int32_t value);

protected:
    [[nodiscard]] std::string OwnDataToString() const override;
    void WriteRequestOwnData(Utils::IByteStream& ms) const override;
    void ReadRequestOwnData(Utils::IByteStream& ms) override;

private:
    std::uint8_t version_ = OBEX_VERSION_1_0;
    std::uint8_t flags_ = 0;
    std::int32_t max_size_ = MinMaximumObexPacketSize;
};

// 0x85: flags and constants.
class ObexSetPathRequest final : public ObexRequest {
public:
    static constexpr std::uint8_t OP_CODE = 0x85;

    ObexSetPathRequest() noexcept : ObexRequest(OP_CODE) {}

    [[nodiscard]] ObexSetPathRequestFlags Flags() const noexcept { return flags_; }
    void SetFlags(ObexSetPathRequestFlags value) { SetValue(flags_, value); }
    [[nodiscard]] std::uint8_t Constants() const noexcept { return constants_; }
    void SetConstants(std::uint8_t value) { SetValue(constants_, value); }

protected:
    [[nodiscard]] std::string OwnDataToString() const override;
    void WriteRequestOwnData(Utils::IByteStream& ms) const override;
    void ReadRequestOwnData(Utils::IByteStream& ms) override;

private:
    ObexSetPathRequestFlags flags_ = ObexSetPathRequestFlags::NONE;
    std::uint8_t constants_ = 0;
};

}  // namespace ObexLib::Packets
