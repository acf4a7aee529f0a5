#pragma once

// The list proxy over the core's arrays of unsigned 32-bit integers (see VectorProxy.h).

#include <cstdint>

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/VectorProxy.h"

namespace Brindlewave::Swig::common {

struct UintVectorTraits {
    using Runtime = CommonPINVOKE;
    using Element = PlainElement<std::uint32_t>;
    static constexpr bool has_search = true;
    BRINDLEWAVE_SWIG_VECTOR_ROWS(rows, UintVector);
    BRINDLEWAVE_SWIG_VECTOR_SEARCH_ROWS(rows, UintVector);
};

using UintVector = VectorProxy<UintVectorTraits>;
using UintVectorEnumerator = VectorEnumerator<UintVectorTraits>;

}  // namespace Brindlewave::Swig::common
