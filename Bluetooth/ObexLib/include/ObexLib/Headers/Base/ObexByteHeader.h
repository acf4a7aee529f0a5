#pragma once

// Encoding 0x80: identifier, one byte.

#include <span>

#include "ObexLib/Headers/Base/ObexHeader.h"

namespace ObexLib::Headers::Base {

class ObexByteHeader : public ObexHeader {
public:
    static constexpr std::int32_t HEADER_LENGTH = 2;

    explicit ObexByteHeader(ObexHeaderId id, std::uint8_t value = 0)
        : ObexHeader(id), value_(value) {}

    [[nodiscard]] std::uint8_t Value() const noexcept { return value_; }
    void SetValue(std::uint8_t value);

    [[nodiscard]] std::string ToString() const override;
    [[nodiscard]] Bytes GetRawData() const override;

    [[nodiscard]] static Bytes EncodeByteValue(ObexHeaderId headerId, std::uint8_t value);
    [[nodiscard]] static std::uint8_t DecodeByteValue(ObexHeaderId headerId,
                                                      std::span<const std::uint8_t> rawData);

protected:
    void ParseRawData(const Bytes& rawData) override;

private:
    std::uint8_t value_;
};

}  // namespace ObexLib::Headers::Base
