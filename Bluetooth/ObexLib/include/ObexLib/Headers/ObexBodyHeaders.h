#pragma once

// The body headers: plain byte sequences without a default value.

#include "ObexLib/Headers/Base/ObexByteSequenceHeader.h"

namespace ObexLib::Headers {

// 0x48: a part of the object's body.
class ObexBodyHeader : public Base::ObexByteSequenceHeader {
public:
    explicit ObexBodyHeader(Bytes value)
        : ObexByteSequenceHeader(Base::ObexHeaderId::BODY_HEADER, std::move(value)) {}
    explicit ObexBodyHeader(Base::ObexHeaderId /*ignored*/)
        : ObexByteSequenceHeader(Base::ObexHeaderId::BODY_HEADER) {}
};

// 0x49: the last part of the object's body.
class ObexEndOfBodyHeader : public Base::ObexByteSequenceHeader {
public:
    explicit ObexEndOfBodyHeader(Bytes value)
        : ObexByteSequenceHeader(Base::ObexHeaderId::END_OF_BODY_HEADER, std::move(value)) {}
    explicit ObexEndOfBodyHeader(Base::ObexHeaderId /*ignored*/)
        : ObexByteSequenceHeader(Base::ObexHeaderId::END_OF_BODY_HEADER) {}
};

}  // namespace ObexLib::Headers
