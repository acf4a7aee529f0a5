#pragma once

// The core's typed key-value store: named values of eight kinds (bool, unsigned integer,
// float, narrow text, wide text, bytes, an opaque context value, a nested store).
//
// Getters come in two forms: the key alone, and the key with the answer for an absent key.
// `getDataAt`, `getKVStoreAt` and `getKVStoreMap` return borrowed proxies into the store
// (none when the core gives a null address): valid while the store lives and the element is
// neither replaced nor removed. Stores and vectors passed in stay the caller's.
// Only the copy constructor, the two-argument `getDataAt`/`getKVStoreAt` and
// `setDataAt`/`setKVStoreAt` throw a failure the core raised during the call; a failure of
// the other members stays pending until the next member that checks.

#include <cstdint>
#include <optional>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/common/ByteVector.h"
#include "CoreSwigUwp/common/CommonPINVOKE.h"

namespace Brindlewave::Swig::common {

template <class Traits>
class MapProxy;
struct KVStoreMapTraits;
// The store's whole content as a map (KVStoreMap.h, included at the end).
using KVStoreMap = MapProxy<KVStoreMapTraits>;

class KVStore : public OwnedProxy<CommonPINVOKE, rows::delete_KVStore> {
public:
    KVStore();
    // A copy of `other` (null is the core's argument-null failure).
    explicit KVStore(const KVStore* other);
    KVStore(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    KVStore(KVStore&&) noexcept = default;
    KVStore& operator=(KVStore&&) noexcept = default;

    [[nodiscard]] bool getBoolAt(const Text& key) const;
    [[nodiscard]] bool getBoolAt(const Text& key, bool value) const;
    [[nodiscard]] std::uint32_t getIntAt(const Text& key) const;
    [[nodiscard]] std::uint32_t getIntAt(const Text& key, std::uint32_t value) const;
    [[nodiscard]] float getFloatAt(const Text& key) const;
    [[nodiscard]] float getFloatAt(const Text& key, float value) const;
    [[nodiscard]] Text getStringAt(const Text& key) const;
    [[nodiscard]] Text getStringAt(const Text& key, const Text& value) const;
    [[nodiscard]] Text getWStringAt(const Text& key) const;
    [[nodiscard]] Text getWStringAt(const Text& key, const Text& value) const;
    [[nodiscard]] std::uintptr_t getContextAt(const Text& key) const;
    [[nodiscard]] std::uintptr_t getContextAt(const Text& key, std::uintptr_t value) const;
    [[nodiscard]] std::optional<ByteVector> getDataAt(const Text& key) const;
    [[nodiscard]] std::optional<ByteVector> getDataAt(const Text& key,
                                                      const ByteVector* value) const;
    [[nodiscard]] std::optional<KVStore> getKVStoreAt(const Text& key) const;
    [[nodiscard]] std::optional<KVStore> getKVStoreAt(const Text& key, const KVStore* value) const;

    void setBoolAt(const Text& key, bool value);
    void setIntAt(const Text& key, std::uint32_t value);
    void setFloatAt(const Text& key, float value);
    void setStringAt(const Text& key, const Text& value);
    void setWStringAt(const Text& key, const Text& value);
    void setContextAt(const Text& key, std::uintptr_t value);
    void setDataAt(const Text& key, const ByteVector* value);
    void setKVStoreAt(const Text& key, const KVStore* value);

    // The whole store as the core's map from key to stored value, borrowed.
    [[nodiscard]] KVStoreMap getKVStoreMap() const;
};

}  // namespace Brindlewave::Swig::common

// Callers of getKVStoreMap need the complete map.
#include "CoreSwigUwp/common/KVStoreMap.h"  // IWYU pragma: export
