#pragma once

// Encoding 0x40: identifier, 16-bit length, bytes. Checks do not depend on the parsing mode.

#include <span>

#include "ObexLib/Headers/Base/ObexHeader.h"

namespace ObexLib::Headers::Base {

class ObexByteSequenceHeader : public ObexHeader {
public:
    static constexpr std::int32_t MAX_VALUE_BYTES = 65532;

    // No value: encoding fails until one is set.
    explicit ObexByteSequenceHeader(ObexHeaderId id) : ObexHeader(id) {}
    ObexByteSequenceHeader(ObexHeaderId id, OptionalBytes value)
        : ObexHeader(id), value_(std::move(value)) {}

    [[nodiscard]] const OptionalBytes& Value() const noexcept { return value_; }
    void SetValue(OptionalBytes value);
    // The bytes, for derived classes whose own Value() is typed.
    [[nodiscard]] const OptionalBytes& ByteSequenceValue() const noexcept { return value_; }

    // "{id} -> [hex dump of the whole header]".
    [[nodiscard]] std::string ToString() const override;
    [[nodiscard]] Bytes GetRawData() const override;

    [[nodiscard]] static Bytes EncodeByteSequenceValue(ObexHeaderId headerId,
                                                       const OptionalBytes& value);
    [[nodiscard]] static Bytes DecodeByteSequenceValue(ObexHeaderId headerId,
                                                       std::span<const std::uint8_t> rawData);

protected:
    void ParseRawData(const Bytes& rawData) override;

private:
    OptionalBytes value_;
};

}  // namespace ObexLib::Headers::Base
