#pragma once

// The list proxy over the core's arrays of bytes (see VectorProxy.h).

#include <cstdint>

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/VectorProxy.h"

namespace Brindlewave::Swig::common {

struct ByteVectorTraits {
    using Runtime = CommonPINVOKE;
    using Element = PlainElement<std::uint8_t>;
    static constexpr bool has_search = true;
    BRINDLEWAVE_SWIG_VECTOR_ROWS(rows, ByteVector);
    BRINDLEWAVE_SWIG_VECTOR_SEARCH_ROWS(rows, ByteVector);
};

using ByteVector = VectorProxy<ByteVectorTraits>;
using ByteVectorEnumerator = VectorEnumerator<ByteVectorTraits>;

}  // namespace Brindlewave::Swig::common
