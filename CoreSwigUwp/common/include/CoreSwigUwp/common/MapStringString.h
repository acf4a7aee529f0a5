#pragma once

// The dictionary proxy over the core's maps from narrow to narrow strings (see MapProxy.h).

#include <cstdint>

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/MapProxy.h"
#include "CoreSwigUwp/common/StringVector.h"

namespace Brindlewave::Swig::common {

struct MapStringStringTraits {
    using Runtime = CommonPINVOKE;
    using Key = NarrowTextElement;
    using Value = NarrowTextElement;
    using KeysVector = StringVector;
    static constexpr bool setitem_checked = false;
    BRINDLEWAVE_SWIG_MAP_ROWS(rows, MapStringString);
};

using MapStringString = MapProxy<MapStringStringTraits>;
using MapStringStringEnumerator = MapEnumerator<MapStringStringTraits>;

}  // namespace Brindlewave::Swig::common
