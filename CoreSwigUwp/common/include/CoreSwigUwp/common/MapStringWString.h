#pragma once

// The dictionary proxy over the core's maps from narrow to wide strings (see MapProxy.h).

#include <cstdint>

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/MapProxy.h"
#include "CoreSwigUwp/common/StringVector.h"

namespace Brindlewave::Swig::common {

struct MapStringWStringTraits {
    using Runtime = CommonPINVOKE;
    using Key = NarrowTextElement;
    using Value = WideTextElement;
    using KeysVector = StringVector;
    static constexpr bool setitem_checked = false;
    BRINDLEWAVE_SWIG_MAP_ROWS(rows, MapStringWString);
};

using MapStringWString = MapProxy<MapStringWStringTraits>;
using MapStringWStringEnumerator = MapEnumerator<MapStringWStringTraits>;

}  // namespace Brindlewave::Swig::common
