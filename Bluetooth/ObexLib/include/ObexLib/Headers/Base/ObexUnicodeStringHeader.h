#pragma once

// Encoding 0x00: identifier, 16-bit length, UTF-16BE text, 2-byte NUL terminator.

#include <optional>
#include <span>
#include <string>

#include "ObexLib/Headers/Base/ObexHeader.h"

namespace ObexLib::Headers::Base {

class ObexUnicodeStringHeader : public ObexHeader {
public:
    static constexpr std::uint8_t NUL_TERMINATOR[] = {0x00, 0x00};
    static constexpr std::int32_t NUL_TERMINATOR_LENGTH = 2;
    static constexpr std::int32_t MIN_HEADER_LENGTH = 5;
    static constexpr std::int32_t EMPTY_STRING_HEADER_LENGTH = 3;
    static constexpr std::int32_t MAX_TEXT_BYTES = 65530;

    // No value: encoding fails until one is set.
    explicit ObexUnicodeStringHeader(ObexHeaderId id) : ObexHeader(id) {}
    ObexUnicodeStringHeader(ObexHeaderId id, std::optional<std::string> value,
                            bool dontNullTerminateEmptyString = false)
        : ObexHeader(id),
          value_(std::move(value)),
          dont_null_terminate_empty_string_(dontNullTerminateEmptyString) {}

    [[nodiscard]] const std::optional<std::string>& Value() const noexcept { return value_; }
    void SetValue(std::optional<std::string> value);

    [[nodiscard]] std::string ToString() const override;
    [[nodiscard]] Bytes GetRawData() const override;

    [[nodiscard]] static Bytes EncodeStringValue(ObexHeaderId headerId,
                                                 const std::optional<std::string>& value,
                                                 bool dontNullTerminateEmptyString);
    // Parsing errors carry object type HEADER and `rawData`; mode decides what is tolerated.
    [[nodiscard]] static std::string DecodeStringValue(ObexHeaderId headerId,
                                                       std::span<const std::uint8_t> rawData);

protected:
    void ParseRawData(const Bytes& rawData) override;

private:
    std::optional<std::string> value_;
    bool dont_null_terminate_empty_string_ = false;
};

}  // namespace ObexLib::Headers::Base
