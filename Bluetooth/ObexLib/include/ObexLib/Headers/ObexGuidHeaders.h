#pragma once

// The GUID headers; default the all-zero GUID.

#include "ObexLib/Headers/UtilityIntermediate/ObexGuidHeader.h"

namespace ObexLib::Headers {

// 0x46: the service a CONNECT is aimed at.
class ObexTargetHeader : public UtilityIntermediate::ObexGuidHeader {
public:
    explicit ObexTargetHeader(const plat::Guid& value)
        : ObexGuidHeader(Base::ObexHeaderId::TARGET_HEADER, value) {}
    explicit ObexTargetHeader(Base::ObexHeaderId /*ignored*/) : ObexTargetHeader(plat::Guid()) {}
};

// 0x4A: the service that answered.
class ObexWhoHeader : public UtilityIntermediate::ObexGuidHeader {
public:
    explicit ObexWhoHeader(const plat::Guid& value)
        : ObexGuidHeader(Base::ObexHeaderId::WHO_HEADER, value) {}
    explicit ObexWhoHeader(Base::ObexHeaderId /*ignored*/) : ObexWhoHeader(plat::Guid()) {}
};

}  // namespace ObexLib::Headers
