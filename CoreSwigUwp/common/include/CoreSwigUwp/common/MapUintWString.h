#pragma once

// The dictionary proxy over the core's maps from unsigned 32-bit integers to wide strings (see
// MapProxy.h).

#include <cstdint>

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/MapProxy.h"
#include "CoreSwigUwp/common/UintVector.h"

namespace Brindlewave::Swig::common {

struct MapUintWStringTraits {
    using Runtime = CommonPINVOKE;
    using Key = PlainElement<std::uint32_t>;
    using Value = WideTextElement;
    using KeysVector = UintVector;
    static constexpr bool setitem_checked = false;
    BRINDLEWAVE_SWIG_MAP_ROWS(rows, MapUintWString);
};

using MapUintWString = MapProxy<MapUintWStringTraits>;
using MapUintWStringEnumerator = MapEnumerator<MapUintWStringTraits>;

}  // namespace Brindlewave::Swig::common
