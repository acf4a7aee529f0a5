#pragma once

// Encoding 0xC0: identifier, four bytes big-endian.

#include <span>

#include "ObexLib/Headers/Base/ObexHeader.h"

namespace ObexLib::Headers::Base {

class ObexUint32Header : public ObexHeader {
public:
    static constexpr std::int32_t HEADER_LENGTH = 5;

    explicit ObexUint32Header(ObexHeaderId id, std::uint32_t value = 0)
        : ObexHeader(id), value_(value) {}

    [[nodiscard]] std::uint32_t Value() const noexcept { return value_; }
    void SetValue(std::uint32_t value);

    [[nodiscard]] std::string ToString() const override;
    [[nodiscard]] Bytes GetRawData() const override;

    [[nodiscard]] static Bytes EncodeUint32Value(ObexHeaderId headerId, std::uint32_t value);
    [[nodiscard]] static std::uint32_t DecodeUint32Value(ObexHeaderId headerId,
                                                         std::span<const std::uint8_t> rawData);

protected:
    void ParseRawData(const Bytes& rawData) override;

private:
    std::uint32_t value_;
};

}  // namespace ObexLib::Headers::Base
