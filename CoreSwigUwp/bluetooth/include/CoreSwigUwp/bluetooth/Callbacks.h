#pragma once

// The callback families of the core's `bluetooth` module (corepwa/bluetooth_callbacks.def):
// PeerCallback (a peer), PeerCallbackError (a peer and an error code) and
// PeerListUpdateCallback (a flag and a vector of peers), each as X, XImpl and SignalX like
// the common families. They deliver at once on the core's calling thread
// (SynchronousDelivery). A peer arrives as an owning proxy (none for a null handle); the
// vector is lent for the call only, and its proxy reads null once the call returned.

#include <string_view>

#include "CoreSwigUwp/Callbacks/Callback.h"
#include "CoreSwigUwp/Callbacks/Delivery.h"
#include "CoreSwigUwp/Callbacks/FamilyTag.h"
#include "CoreSwigUwp/Callbacks/Impl.h"
#include "CoreSwigUwp/Callbacks/Kinds.h"
#include "CoreSwigUwp/Callbacks/Signal.h"
#include "CoreSwigUwp/bluetooth/BluetoothPINVOKE.h"
#include "CoreSwigUwp/bluetooth/BluetoothPeer.h"
#include "CoreSwigUwp/bluetooth/BluetoothPeerVector.h"
#include "CoreSwigUwp/common/Callbacks.h"
#include "corepwa/bluetooth_callbacks.h"

namespace Brindlewave::Swig {

template <>
struct ProxyOf<kinds::BluetoothPeer> {
    using type = bluetooth::BluetoothPeer;
};
template <>
struct ProxyOf<kinds::BluetoothPeerVector> {
    using type = bluetooth::BluetoothPeerVector;
};

namespace bluetooth {
#define CORE_CALLBACK(X, R, ...) \
    BRINDLEWAVE_SWIG_CALLBACK_FAMILY(bluetooth, X, BluetoothPINVOKE, SynchronousDelivery)
#include "corepwa/bluetooth_callbacks.def"
}  // namespace bluetooth

#define CORE_CALLBACK(X, R, ...) BRINDLEWAVE_SWIG_CALLBACK_TAG_OF(bluetooth, X)
#include "corepwa/bluetooth_callbacks.def"

}  // namespace Brindlewave::Swig
