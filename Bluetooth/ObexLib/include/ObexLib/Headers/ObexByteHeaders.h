#pragma once

// The named one-byte headers; default 0. Single Response Mode has no logic of its own here.

#include "ObexLib/Headers/Base/ObexByteHeader.h"

namespace ObexLib::Headers {

// 0x97
class ObexSingleResponseModeHeader : public Base::ObexByteHeader {
public:
    explicit ObexSingleResponseModeHeader(std::uint8_t value)
        : ObexByteHeader(Base::ObexHeaderId::SINGLE_RESPONSE_MODE_HEADER, value) {}
    explicit ObexSingleResponseModeHeader(Base::ObexHeaderId /*ignored*/)
        : ObexSingleResponseModeHeader(std::uint8_t{0}) {}
};

// 0x98
class ObexSingleModeResponseParameterHeader : public Base::ObexByteHeader {
public:
    explicit ObexSingleModeResponseParameterHeader(std::uint8_t value)
        : ObexByteHeader(Base::ObexHeaderId::SINGLE_RESPONSE_MODE_PARAMETERS_HEADER, value) {}
    explicit ObexSingleModeResponseParameterHeader(Base::ObexHeaderId /*ignored*/)
        : ObexSingleModeResponseParameterHeader(std::uint8_t{0}) {}
};

}  // namespace ObexLib::Headers
