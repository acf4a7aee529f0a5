#pragma once

// A byte-sequence header whose value is ASCII text, kept as its bytes and converted on every
// read and write of Value(), so a defect surfaces when Value() is read.

#include <optional>
#include <string>

#include "ObexLib/Headers/Base/ObexByteSequenceHeader.h"

namespace ObexLib::Headers::UtilityIntermediate {

class ObexAsciiStringHeader : public Base::ObexByteSequenceHeader {
public:
    ObexAsciiStringHeader(Base::ObexHeaderId id, std::string_view value, bool nullTerminated);

    // Throws the decoding errors of DecodeAsciiString.
    [[nodiscard]] std::string Value() const;
    void SetValue(std::string_view value);
    [[nodiscard]] bool NullTerminated() const noexcept { return null_terminated_; }

    // "{id} -> '{text}'", or the hex dump when the text does not decode.
    [[nodiscard]] std::string ToString() const override;

    // The text as ASCII ("?" for each character outside it), plus a NUL when asked.
    [[nodiscard]] static Bytes EncodeAsciiString(std::string_view asciiString, bool nullTerminated);
    [[nodiscard]] static std::string DecodeAsciiString(const OptionalBytes& encodedAsciiString,
                                                       bool nullTerminated);

private:
    bool null_terminated_;
};

}  // namespace ObexLib::Headers::UtilityIntermediate
