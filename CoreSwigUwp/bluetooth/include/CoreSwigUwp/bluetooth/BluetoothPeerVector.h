#pragma once

// The list proxy over the core's arrays of peers (see VectorProxy.h), without search
// members. A read gives a new peer proxy owning its own counted reference (none for a null
// element); a write passes the peer's handle.

#include "CoreSwigUwp/bluetooth/BluetoothPINVOKE.h"
#include "CoreSwigUwp/bluetooth/BluetoothPeer.h"
#include "CoreSwigUwp/common/VectorProxy.h"

namespace Brindlewave::Swig::bluetooth {

struct BluetoothPeerVectorTraits {
    using Runtime = BluetoothPINVOKE;
    using Element = common::SharedProxyElement<BluetoothPeer>;
    static constexpr bool has_search = false;
    BRINDLEWAVE_SWIG_VECTOR_ROWS(rows, BluetoothPeerVector);
};

using BluetoothPeerVector = common::VectorProxy<BluetoothPeerVectorTraits>;
using BluetoothPeerVectorEnumerator = common::VectorEnumerator<BluetoothPeerVectorTraits>;

}  // namespace Brindlewave::Swig::bluetooth
