#pragma once

// The named Unicode text headers. Every named header has a constructor taking its value and
// one taking an identifier (the header factory's), which ignores the identifier and sets its
// own identifier and default value.

#include "ObexLib/Headers/Base/ObexUnicodeStringHeader.h"

namespace ObexLib::Headers {

// 0x01. An empty name is sent without terminator (01 00 03); default "".
class ObexNameHeader : public Base::ObexUnicodeStringHeader {
public:
    explicit ObexNameHeader(std::string value)
        : ObexUnicodeStringHeader(Base::ObexHeaderId::NAME_HEADER, std::move(value), true) {}
    explicit ObexNameHeader(Base::ObexHeaderId /*ignored*/) : ObexNameHeader(std::string()) {}
};

// 0x05. Every text is terminated (an empty one is 05 00 05 00 00); no default value.
class ObexDescriptionHeader : public Base::ObexUnicodeStringHeader {
public:
    explicit ObexDescriptionHeader(std::string value)
        : ObexUnicodeStringHeader(Base::ObexHeaderId::DESCRIPTION_HEADER, std::move(value), false) {
    }
    explicit ObexDescriptionHeader(Base::ObexHeaderId /*ignored*/)
        : ObexUnicodeStringHeader(Base::ObexHeaderId::DESCRIPTION_HEADER, std::nullopt, false) {}
};

}  // namespace ObexLib::Headers
