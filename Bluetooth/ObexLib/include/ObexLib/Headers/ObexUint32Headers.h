#pragma once

// The named 32-bit headers.

#include "ObexLib/Headers/Base/ObexUint32Header.h"

namespace ObexLib::Headers {

// 0xC0, default 0.
class ObexCountHeader : public Base::ObexUint32Header {
public:
    explicit ObexCountHeader(std::uint32_t value)
        : ObexUint32Header(Base::ObexHeaderId::COUNT_HEADER, value) {}
    explicit ObexCountHeader(Base::ObexHeaderId /*ignored*/) : ObexCountHeader(0U) {}
};

// 0xC3, default 0.
class ObexLengthHeader : public Base::ObexUint32Header {
public:
    explicit ObexLengthHeader(std::uint32_t value)
        : ObexUint32Header(Base::ObexHeaderId::LENGTH_HEADER, value) {}
    explicit ObexLengthHeader(Base::ObexHeaderId /*ignored*/) : ObexLengthHeader(0U) {}
};

// 0xCB, default INVALID_CONNECTION_ID.
class ObexConnectionIdHeader : public Base::ObexUint32Header {
public:
    static constexpr std::uint32_t INVALID_CONNECTION_ID = 0xFFFFFFFF;

    explicit ObexConnectionIdHeader(std::uint32_t value)
        : ObexUint32Header(Base::ObexHeaderId::CONNECTION_ID_HEADER, value) {}
    explicit ObexConnectionIdHeader(Base::ObexHeaderId /*ignored*/)
        : ObexConnectionIdHeader(INVALID_CONNECTION_ID) {}
};

}  // namespace ObexLib::Headers
