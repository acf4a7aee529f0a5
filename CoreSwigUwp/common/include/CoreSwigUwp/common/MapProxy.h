#pragma once

// A dictionary proxy over one of the core's maps. The proxy holds no copy of the entries:
// every read, write, count and walk over the keys is a native call, and the keys come in the
// core's own order.
//
// One template serves every map of the bridge; `Traits` names the module's runtime, the
// map's 15 entries (BRINDLEWAVE_SWIG_MAP_ROWS), how a key and a value cross (`Key`, `Value`,
// see ContainerElements.h), the proxy `getKeys` returns (`KeysVector`, made from an address
// and an owns flag) and whether the core's `setitem` is checked (`setitem_checked`).
//
// Failures: `get`, `Add` and the copy constructor (and `set` where `setitem_checked`) throw a
// failure the core raised during their call; so do the members built on `get` (`Contains`,
// `Remove(pair)`, `CopyTo`, `Values`, each enumeration step). A key the core lacks or
// already has, and a null key or value, are the core's to report. The proxy itself checks
// only `CopyTo` and its enumerators, with the messages and parameter names below.
//
// Threads: no lock beyond Dispose (ProxyBase); nothing is atomic across native calls.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/common/ContainerElements.h"
#include "CoreSwigUwp/common/EnumeratorIterator.h"
#include "CoreSwigUwp/common/VectorProxy.h"
#include "plat/Exception.h"

// The row types of map `M` in the entry table namespace `rowsNs`, as Traits members.
#define BRINDLEWAVE_SWIG_MAP_ROWS(rowsNs, M)                 \
    using New0 = rowsNs::new_##M##__SWIG_0;                  \
    using New1 = rowsNs::new_##M##__SWIG_1;                  \
    using Delete = rowsNs::delete_##M;                       \
    using Size = rowsNs::M##_size;                           \
    using Empty = rowsNs::M##_empty;                         \
    using ClearRow = rowsNs::M##_Clear;                      \
    using GetItem = rowsNs::M##_getitem;                     \
    using SetItem = rowsNs::M##_setitem;                     \
    using ContainsKeyRow = rowsNs::M##_ContainsKey;          \
    using AddRow = rowsNs::M##_Add;                          \
    using RemoveRow = rowsNs::M##_Remove;                    \
    using IteratorBegin = rowsNs::M##_create_iterator_begin; \
    using NextKey = rowsNs::M##_get_next_key;                \
    using IteratorDestroy = rowsNs::M##_destroy_iterator;    \
    using GetKeysRow = rowsNs::M##_getKeys

namespace Brindlewave::Swig::common {

namespace detail {

template <class T>
inline constexpr bool kMapRowsChecked =
    !T::New0::checks && T::New1::checks && !T::Delete::checks && !T::Size::checks &&
    !T::Empty::checks && !T::ClearRow::checks && T::GetItem::checks &&
    T::SetItem::checks == T::setitem_checked && !T::ContainsKeyRow::checks && T::AddRow::checks &&
    !T::RemoveRow::checks && !T::IteratorBegin::checks && !T::NextKey::checks &&
    !T::IteratorDestroy::checks && !T::GetKeysRow::checks;

}  // namespace detail

template <class T>
concept MapTraits =
    ContainerElement<typename T::Key> && ContainerElement<typename T::Value> && requires {
    typename T::Runtime;
    typename T::KeysVector;
    { T::setitem_checked } -> std::convertible_to<bool>;
};

template <class Traits>
class MapEnumerator;

// The traits are checked when the class is instantiated, not where it is named, so a map
// may be named before its traits are complete (KVStore names KVStoreMap).
template <class Traits>
class MapProxy : public OwnedProxy<typename Traits::Runtime, typename Traits::Delete> {
    static_assert(MapTraits<Traits>);
    using Base = OwnedProxy<typename Traits::Runtime, typename Traits::Delete>;
    using Runtime = typename Traits::Runtime;
    using KeyElement = typename Traits::Key;
    using ValueElement = typename Traits::Value;
    static_assert(detail::kMapRowsChecked<Traits>);

public:
    using key_type = typename KeyElement::value_type;
    using mapped_type = typename ValueElement::value_type;
    using key_param = typename KeyElement::param_type;
    using mapped_param = typename ValueElement::param_type;
    using value_type = std::pair<key_type, mapped_type>;
    using KeysVector = typename Traits::KeysVector;
    using Enumerator = MapEnumerator<Traits>;
    using traits_type = Traits;

    // A new empty native map, owned.
    MapProxy() : Base(Runtime::template Invoke<typename Traits::New0>(), true) {}
    // A native copy of `other`, owned (checked: null is the core's to report).
    explicit MapProxy(const MapProxy* other)
        : Base(Runtime::template Call<typename Traits::New1>(ProxyBase::getCPtr(other)), true) {
        Runtime::template CheckAfter<typename Traits::New1>();
    }
    MapProxy(void* cPtr, bool cMemoryOwn) noexcept : Base(cPtr, cMemoryOwn) {}
    MapProxy(MapProxy&&) noexcept = default;
    MapProxy& operator=(MapProxy&&) noexcept = default;

    [[nodiscard]] std::int32_t Count() const {
        return static_cast<std::int32_t>(Runtime::template Invoke<typename Traits::Size>(Self()));
    }
    [[nodiscard]] bool IsReadOnly() const noexcept { return false; }
    [[nodiscard]] bool empty() const {
        return Runtime::template InvokeBool<typename Traits::Empty>(Self());
    }
    void Clear() { Runtime::template Invoke<typename Traits::ClearRow>(Self()); }

    // The value under `key` (checked: an absent key is the core's failure).
    [[nodiscard]] mapped_type get(key_param key) const {
        return ValueElement::template Read<Runtime, typename Traits::GetItem>(Self(),
                                                                              KeyElement::Arg(key));
    }
    // Stores `value` under `key`, adding or replacing.
    void set(key_param key, mapped_param value) {
        Runtime::template Invoke<typename Traits::SetItem>(Self(), KeyElement::Arg(key),
                                                           ValueElement::Arg(value));
    }
    [[nodiscard]] bool ContainsKey(key_param key) const {
        return Runtime::template InvokeBool<typename Traits::ContainsKeyRow>(Self(),
                                                                             KeyElement::Arg(key));
    }
    // Adds an entry (checked: a present key is the core's failure).
    void Add(key_param key, mapped_param value) {
        Runtime::template Invoke<typename Traits::AddRow>(Self(), KeyElement::Arg(key),
                                                          ValueElement::Arg(value));
    }
    void Add(const value_type& pair) {
        Add(KeyElement::ToParam(pair.first), ValueElement::ToParam(pair.second));
    }
    // Whether an entry was removed.
    bool Remove(key_param key) {
        return Runtime::template InvokeBool<typename Traits::RemoveRow>(Self(),
                                                                        KeyElement::Arg(key));
    }
    // Whether the value under the pair's key is the pair's value (read with `get`, so an
    // absent key throws the core's failure).
    [[nodiscard]] bool Contains(const value_type& pair) const {
        return ValueElement::Same(get(KeyElement::ToParam(pair.first)), pair.second);
    }
    // Removes the pair's key only when it holds the pair's value.
    bool Remove(const value_type& pair) {
        return Contains(pair) && Remove(KeyElement::ToParam(pair.first));
    }
    // The value under `key`, or none when the map lacks it; asks ContainsKey first, so it
    // never meets the absent-key failure.
    [[nodiscard]] std::optional<mapped_type> TryGetValue(key_param key) const {
        if (!ContainsKey(key)) {
            return std::nullopt;
        }
        return get(key);
    }

    // A snapshot of the keys in the core's order: the count, then (for a positive count) a
    // native iterator asked that many times for the next key, then destroyed: n + 3 calls.
    [[nodiscard]] std::vector<key_type> Keys() const {
        std::vector<key_type> keys;
        const std::int32_t count = Count();
        if (count <= 0) {
            return keys;
        }
        keys.reserve(static_cast<std::size_t>(count));
        const NativeKeyIterator iterator(Self());
        for (std::int32_t i = 0; i < count; ++i) {
            keys.push_back(KeyElement::template Read<Runtime, typename Traits::NextKey>(
                Self(), iterator.handle));
        }
        return keys;
    }
    // A snapshot of the values, walked with a new enumerator.
// g++ 12 at -O2 takes the enumerator's nested optional (a pair holding an optional value) for
// possibly unset where it inlines the enumerator's destructor at the end of this walk: GCC bug
// 80635, a false positive (the pair is only ever emplaced whole). Silenced for this member only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    [[nodiscard]] std::vector<mapped_type> Values() const {
        std::vector<mapped_type> values;
        Enumerator enumerator(*this);
        const DisposeOnExit disposal{enumerator};
        while (enumerator.MoveNext()) {
            values.push_back(enumerator.TakeCurrentValue());
        }
        return values;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // The core's vector of the keys, owned by the caller; none when the core gives none.
    [[nodiscard]] std::optional<KeysVector> getKeys() const {
        void* address = Runtime::template Call<typename Traits::GetKeysRow>(Self());
        std::optional<KeysVector> keys;
        if (address != nullptr) {
            keys.emplace(address, true);
        }
        Runtime::template CheckAfter<typename Traits::GetKeysRow>();
        return keys;
    }

    // Writes every entry, in key order, to `array` from `arrayIndex`. Checks before anything
    // is written: a negative `arrayIndex` (argument-out-of-range "Value is less than zero"),
    // then too little room from `arrayIndex` for the count (argument, "Number of elements to
    // copy is too large."), summed in 64 bits; the room is checked again against the keys
    // actually read, so entries added meanwhile cannot write past the array.
    void CopyTo(std::span<value_type> array, std::int32_t arrayIndex = 0) const {
        if (arrayIndex < 0) {
            detail::ThrowLessThanZero("arrayIndex");
        }
        const auto room = static_cast<std::int64_t>(array.size());
        if (std::int64_t{arrayIndex} + Count() > room) {
            detail::ThrowTooLarge();
        }
        auto keys = Keys();
        if (std::int64_t{arrayIndex} + static_cast<std::int64_t>(keys.size()) > room) {
            detail::ThrowTooLarge();
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto value = get(KeyElement::ToParam(keys[i]));
            array[static_cast<std::size_t>(arrayIndex) + i] =
                value_type(std::move(keys[i]), std::move(value));
        }
    }

    // A new enumerator over this map, which must outlive it and stay where it is.
    [[nodiscard]] Enumerator GetEnumerator() const { return Enumerator(*this); }
    [[nodiscard]] EnumeratorIterator<Enumerator> begin() const {
        return EnumeratorIterator<Enumerator>(GetEnumerator());
    }
    [[nodiscard]] std::default_sentinel_t end() const noexcept { return {}; }

private:
    [[nodiscard]] void* Self() const noexcept { return this->CPtr(); }

    // One native key iterator, destroyed however the walk ends.
    struct NativeKeyIterator {
        explicit NativeKeyIterator(void* map)
            : map(map), handle(Runtime::template Invoke<typename Traits::IteratorBegin>(map)) {}
        NativeKeyIterator(const NativeKeyIterator&) = delete;
        NativeKeyIterator& operator=(const NativeKeyIterator&) = delete;
        ~NativeKeyIterator() {
            Runtime::template Invoke<typename Traits::IteratorDestroy>(map, handle);
        }
        void* map;
        void* handle;
    };
    struct DisposeOnExit {
        Enumerator& enumerator;
        ~DisposeOnExit() { enumerator.Dispose(); }
    };
};

// Walks a copy of the keys taken when the enumerator is made, reading each value anew. A
// change of the count ends the walk ("Collection modified."); a change that keeps the count
// is not seen, and a key of the copy the map no longer has throws the core's failure out of
// MoveNext. The current pair is kept apart from its presence, so none values are pairs too.
template <class Traits>
class MapEnumerator {
public:
    using Map = MapProxy<Traits>;
    using value_type = typename Map::value_type;
    using key_type = typename Map::key_type;

    explicit MapEnumerator(const Map& collection)
        : collectionRef_(&collection),
          keyCollection_(collection.Keys()),
          currentSize_(collection.Count()) {}

    // Reads the count on every step. A count that differs from the one taken at the start
    // ends the walk where it is; the end moves the position past the last pair; otherwise the
    // next key's value is read (checked).
    bool MoveNext() {
        const std::int32_t size = collectionRef_->Count();
        currentObject_.reset();
        if (size != currentSize_) {
            return false;
        }
        const std::int64_t next = std::int64_t{currentIndex_} + 1;
        // The copy bounds the walk too: the map may have grown between the copy and the count.
        if (next >= size || next >= static_cast<std::int64_t>(keyCollection_.size())) {
            currentIndex_ = currentSize_;
            return false;
        }
        ++currentIndex_;
        const auto& key = keyCollection_[static_cast<std::size_t>(currentIndex_)];
        auto value = collectionRef_->get(Traits::Key::ToParam(key));
        currentObject_.emplace(key, std::move(value));
        return true;
    }

    // InvalidOperationException "Enumeration not started." before the first MoveNext,
    // "Enumeration finished." past the end, "Collection modified." after a change of the count.
    [[nodiscard]] const value_type& Current() const {
        if (currentIndex_ == -1) {
            detail::ThrowInvalidOperation(container_messages::kNotStarted);
        }
        if (std::int64_t{currentIndex_} > std::int64_t{currentSize_} - 1) {
            detail::ThrowInvalidOperation(container_messages::kFinished);
        }
        if (!currentObject_) {
            detail::ThrowInvalidOperation(container_messages::kModified);
        }
        return *currentObject_;
    }

    // Back to the start, keeping the key copy; then "Collection modified." when the count
    // differs from the one taken at the start (the reset has happened either way).
    void Reset() {
        currentIndex_ = -1;
        currentObject_.reset();
        if (collectionRef_->Count() != currentSize_) {
            detail::ThrowInvalidOperation(container_messages::kModified);
        }
    }

    // Back to the start; nothing native is touched.
    void Dispose() noexcept {
        currentIndex_ = -1;
        currentObject_.reset();
    }

private:
    friend Map;
    // The current value, moved out (Values: values may be move-only proxies).
    [[nodiscard]] typename Map::mapped_type&& TakeCurrentValue() {
        (void)Current();
        return std::move(currentObject_->second);
    }

    const Map* collectionRef_;
    std::vector<key_type> keyCollection_;
    std::int32_t currentIndex_ = -1;
    std::optional<value_type> currentObject_;
    std::int32_t currentSize_;
};

}  // namespace Brindlewave::Swig::common
