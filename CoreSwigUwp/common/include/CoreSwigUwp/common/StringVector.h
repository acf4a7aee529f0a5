#pragma once

// The list proxy over the core's arrays of narrow strings (see VectorProxy.h).

#include <cstdint>

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/VectorProxy.h"

namespace Brindlewave::Swig::common {

struct StringVectorTraits {
    using Runtime = CommonPINVOKE;
    using Element = NarrowTextElement;
    static constexpr bool has_search = true;
    BRINDLEWAVE_SWIG_VECTOR_ROWS(rows, StringVector);
    BRINDLEWAVE_SWIG_VECTOR_SEARCH_ROWS(rows, StringVector);
};

using StringVector = VectorProxy<StringVectorTraits>;
using StringVectorEnumerator = VectorEnumerator<StringVectorTraits>;

}  // namespace Brindlewave::Swig::common
