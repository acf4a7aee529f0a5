#pragma once

// The dictionary proxy over the core's maps from narrow keys to key-value stores: a store's
// whole content (KVStore::getKVStoreMap) and nested stores (see MapProxy.h).
//
// Every read of a value makes a new borrowed KVStore over the store inside the map: disposing
// it deletes nothing, and it is valid only while the map holds that element. Writes take a
// nullable store and pass its address; the map copies it and the caller keeps its own. Two
// values are the same when they are the same native store. Unlike the string maps, `set` is
// checked.

#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/KVStore.h"
#include "CoreSwigUwp/common/MapProxy.h"
#include "CoreSwigUwp/common/StringVector.h"

namespace Brindlewave::Swig::common {

struct KVStoreMapTraits {
    using Runtime = CommonPINVOKE;
    using Key = NarrowTextElement;
    using Value = BorrowedProxyElement<KVStore>;
    using KeysVector = StringVector;
    static constexpr bool setitem_checked = true;
    BRINDLEWAVE_SWIG_MAP_ROWS(rows, KVStoreMap);
};

using KVStoreMap = MapProxy<KVStoreMapTraits>;  // also named in KVStore.h
using KVStoreMapEnumerator = MapEnumerator<KVStoreMapTraits>;

}  // namespace Brindlewave::Swig::common
