#pragma once

// The tag-length-value headers; no default value.

#include "ObexLib/Headers/UtilityIntermediate/ObexTlvHeader.h"

namespace ObexLib::Headers {

#define OBEXLIB_TLV_HEADER(Name, Id)                                 \
    class Name : public UtilityIntermediate::ObexTlvHeader {         \
    public:                                                          \
        explicit Name(const UtilityIntermediate::TlvList& value)     \
            : ObexTlvHeader(Base::ObexHeaderId::Id, value) {}        \
        explicit Name(Base::ObexHeaderId /*ignored*/)                \
            : ObexTlvHeader(Base::ObexHeaderId::Id, std::nullopt) {} \
    }

// 0x4C
OBEXLIB_TLV_HEADER(ObexApplicationParametersHeader, APP_PARAMETERS_HEADER);
// 0x4D
OBEXLIB_TLV_HEADER(ObexAuthenticateChallengeHeader, AUTH_CHALLENGE_HEADER);
// 0x4E
OBEXLIB_TLV_HEADER(ObexAuthenticateResponseHeader, AUTH_RESPONSE_HEADER);

#undef OBEXLIB_TLV_HEADER

}  // namespace ObexLib::Headers
