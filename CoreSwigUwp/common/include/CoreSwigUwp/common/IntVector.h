#pragma once

// The list proxy over the core's arrays of signed 32-bit integers (see VectorProxy.h).

#include <cstdint>

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/VectorProxy.h"

namespace Brindlewave::Swig::common {

struct IntVectorTraits {
    using Runtime = CommonPINVOKE;
    using Element = PlainElement<std::int32_t>;
    static constexpr bool has_search = true;
    BRINDLEWAVE_SWIG_VECTOR_ROWS(rows, IntVector);
    BRINDLEWAVE_SWIG_VECTOR_SEARCH_ROWS(rows, IntVector);
};

using IntVector = VectorProxy<IntVectorTraits>;
using IntVectorEnumerator = VectorEnumerator<IntVectorTraits>;

}  // namespace Brindlewave::Swig::common
