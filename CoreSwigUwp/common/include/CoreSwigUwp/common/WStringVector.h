#pragma once

// The list proxy over the core's arrays of wide strings (see VectorProxy.h). It has no search
// members: the core gives no entries for them.

#include <cstdint>

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/VectorProxy.h"

namespace Brindlewave::Swig::common {

struct WStringVectorTraits {
    using Runtime = CommonPINVOKE;
    using Element = WideTextElement;
    static constexpr bool has_search = false;
    BRINDLEWAVE_SWIG_VECTOR_ROWS(rows, WStringVector);
};

using WStringVector = VectorProxy<WStringVectorTraits>;
using WStringVectorEnumerator = VectorEnumerator<WStringVectorTraits>;

}  // namespace Brindlewave::Swig::common
