#pragma once

// The dictionary proxy over the core's maps from wide to narrow strings (see MapProxy.h).

#include <cstdint>

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/MapProxy.h"
#include "CoreSwigUwp/common/WStringVector.h"

namespace Brindlewave::Swig::common {

struct MapWStringStringTraits {
    using Runtime = CommonPINVOKE;
    using Key = WideTextElement;
    using Value = NarrowTextElement;
    using KeysVector = WStringVector;
    static constexpr bool setitem_checked = false;
    BRINDLEWAVE_SWIG_MAP_ROWS(rows, MapWStringString);
};

using MapWStringString = MapProxy<MapWStringStringTraits>;
using MapWStringStringEnumerator = MapEnumerator<MapWStringStringTraits>;

}  // namespace Brindlewave::Swig::common
