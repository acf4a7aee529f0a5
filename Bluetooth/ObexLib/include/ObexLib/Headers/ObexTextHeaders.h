#pragma once

// The named ASCII text headers.

#include "ObexLib/Headers/UtilityIntermediate/ObexAsciiStringHeader.h"

namespace ObexLib::Headers {

// 0x42, NUL-terminated; default "" (the single byte 00), so a default Type is 42 00 04 00.
class ObexTypeHeader : public UtilityIntermediate::ObexAsciiStringHeader {
public:
    explicit ObexTypeHeader(std::string_view value)
        : ObexAsciiStringHeader(Base::ObexHeaderId::TYPE_HEADER, value, true) {}
    explicit ObexTypeHeader(Base::ObexHeaderId /*ignored*/) : ObexTypeHeader(std::string_view()) {}
};

// 0x47, not terminated; default "".
class ObexHttpHeader : public UtilityIntermediate::ObexAsciiStringHeader {
public:
    explicit ObexHttpHeader(std::string_view value)
        : ObexAsciiStringHeader(Base::ObexHeaderId::HTTP_HEADER, value, false) {}
    explicit ObexHttpHeader(Base::ObexHeaderId /*ignored*/) : ObexHttpHeader(std::string_view()) {}
};

}  // namespace ObexLib::Headers
