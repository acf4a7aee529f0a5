#pragma once

// The dictionary proxy over the core's maps from wide to wide strings (see MapProxy.h).

#include <cstdint>

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/MapProxy.h"
#include "CoreSwigUwp/common/WStringVector.h"

namespace Brindlewave::Swig::common {

struct MapWstringWstringTraits {
    using Runtime = CommonPINVOKE;
    using Key = WideTextElement;
    using Value = WideTextElement;
    using KeysVector = WStringVector;
    static constexpr bool setitem_checked = false;
    BRINDLEWAVE_SWIG_MAP_ROWS(rows, MapWstringWstring);
};

using MapWstringWstring = MapProxy<MapWstringWstringTraits>;
using MapWstringWstringEnumerator = MapEnumerator<MapWstringWstringTraits>;

}  // namespace Brindlewave::Swig::common
