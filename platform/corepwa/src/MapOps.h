#pragma once

// The core's maps: one implementation over a key and a value storage policy, and one macro
// that defines a map's 15 entries against a module table's prototypes. Entries keep the key
// order of std::map.
//
//   Key:   Stored; Take(argument) gives none for a null key; Give(stored) makes the result.
//   Value: Stored; Take(argument, entry); Give(stored, map) makes the result; Retire(stored)
//          runs before a stored value goes.

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "Objects.h"
#include "Shim.h"

namespace plat::corepwa {

// Walks the keys by value, so a change of the map never leaves it dangling; at the end it
// gives the empty key.
template <class K>
struct KeyIterator {
    std::optional<K> last;
};

// `Data` is the map's storage: a std::map of the stored keys and values, or a class derived
// from one with a `keptKeys` list, which getKeys fills and hands out as the map's own.
template <class Key, class Value, const ClassId& Cls, class KeysData, const ClassId& KeysCls,
          class Data_ = std::map<typename Key::Stored, typename Value::Stored>>
struct MapOps {
    using K = typename Key::Stored;
    using V = typename Value::Stored;
    using Data = Data_;
    using Iterator = KeyIterator<K>;

    static Data* Self(void* self, std::string_view entry) { return Expect<Data>(self, Cls, entry); }
    static void* Make(Data data) { return Adopt(std::make_unique<Data>(std::move(data)), Cls); }
    static void Delete(void* self, std::string_view entry) {
        if (self == nullptr || !Registry::Instance().ExpectObject(self, Cls, entry)) {
            return;
        }
        Registry::Instance().RemoveObject(self, Cls);
        delete static_cast<Data*>(self);
    }
    template <class Arg>
    static K RequireKey(Arg key) {
        auto taken = Key::Take(key);
        if (!taken) {
            RaiseArgumentNull("key");
        }
        return *taken;
    }
    static void Clear(Data& data) {
        for (auto& [key, value] : data) {
            Value::Retire(value);
        }
        data.clear();
    }
    template <class Arg>
    static auto GetItem(Data& data, Arg key) {
        auto it = data.find(RequireKey(key));
        if (it == data.end()) {
            RaiseOutOfRange("key", "key not found");
        }
        return Value::Give(it->second, &data);
    }
    static void Put(Data& data, K key, V value) {
        auto it = data.find(key);
        if (it == data.end()) {
            data.emplace(std::move(key), std::move(value));
            return;
        }
        Value::Retire(it->second);
        it->second = std::move(value);
    }
    template <class Arg, class ValueArg>
    static void SetItem(Data& data, Arg key, ValueArg value, std::string_view entry, bool checked) {
        auto taken = Key::Take(key);
        if (!taken) {
            if (checked) {
                RaiseArgumentNull("key");
            }
            return;
        }
        Put(data, std::move(*taken), Value::Take(value, entry));
    }
    template <class Arg, class ValueArg>
    static void Add(Data& data, Arg key, ValueArg value, std::string_view entry) {
        auto k = RequireKey(key);
        if (data.contains(k)) {
            RaiseArgument("key", "An item with the same key has already been added.");
        }
        data.emplace(std::move(k), Value::Take(value, entry));
    }
    template <class Arg>
    static bool Contains(const Data& data, Arg key) {
        auto taken = Key::Take(key);
        return taken && data.contains(*taken);
    }
    template <class Arg>
    static bool Remove(Data& data, Arg key) {
        auto taken = Key::Take(key);
        if (!taken) {
            return false;
        }
        auto it = data.find(*taken);
        if (it == data.end()) {
            return false;
        }
        Value::Retire(it->second);
        data.erase(it);
        return true;
    }
    static void* Begin() { return Adopt(std::make_unique<Iterator>(), kMapIterator); }
    static auto NextKey(Data& data, void* iterator, std::string_view entry) {
        auto* it = Expect<Iterator>(iterator, kMapIterator, entry);
        auto next = it->last ? data.upper_bound(*it->last) : data.begin();
        if (next == data.end()) {
            return Key::Give(K{});
        }
        it->last = next->first;
        return Key::Give(next->first);
    }
    static void DestroyIterator(void* iterator, std::string_view entry) {
        if (iterator == nullptr ||
            !Registry::Instance().ExpectObject(iterator, kMapIterator, entry)) {
            return;
        }
        Registry::Instance().RemoveObject(iterator, kMapIterator);
        delete static_cast<Iterator*>(iterator);
    }
    static void* Keys(Data& data) {
        if constexpr (requires { data.keptKeys; }) {
            data.keptKeys.clear();
            for (const auto& [key, value] : data) {
                data.keptKeys.emplace_back(key);
            }
            return &data.keptKeys;
        }
        KeysData keys;
        keys.reserve(data.size());
        for (const auto& [key, value] : data) {
            keys.emplace_back(key);
        }
        return Adopt(std::make_unique<KeysData>(std::move(keys)), KeysCls);
    }
};

#define CORE_MAP_IN(mod, CoreT, M, KeyT, ValueT, KeyArg, KeyRes, ValueArg, ValueRes, KeysData,  \
                    KeysCls, SetChecked, ...)                                                   \
    using Ops_##M = MapOps<KeyT, ValueT, k##M, KeysData, KeysCls __VA_OPT__(, ) __VA_ARGS__>;   \
    CORE_DEFINE_IN(mod, void*, new_##M##__SWIG_0, ()) {                                         \
        return Shim<::corepwa::rows::mod::new_##M##__SWIG_0, CoreT>(                            \
            [&](auto) { return Ops_##M::Make({}); });                                           \
    }                                                                                           \
    CORE_DEFINE_IN(mod, void*, new_##M##__SWIG_1, (void* other)) {                              \
        return Shim<::corepwa::rows::mod::new_##M##__SWIG_1, CoreT>([&](auto entry) {           \
            return Ops_##M::Make(*ExpectArgument<Ops_##M::Data>(other, k##M, entry, "other"));  \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(mod, void, delete_##M, (void* self)) {                                       \
        Shim<::corepwa::rows::mod::delete_##M, CoreT>(                                          \
            [&](auto entry) { Ops_##M::Delete(self, entry); });                                 \
    }                                                                                           \
    CORE_DEFINE_IN(mod, uint32_t, M##_size, (void* self)) {                                     \
        return Shim<::corepwa::rows::mod::M##_size, CoreT>([&](auto entry) {                    \
            return static_cast<uint32_t>(Ops_##M::Self(self, entry)->size());                   \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(mod, int32_t, M##_empty, (void* self)) {                                     \
        return Shim<::corepwa::rows::mod::M##_empty, CoreT>([&](auto entry) {                   \
            return Control::Instance().FromBool(Ops_##M::Self(self, entry)->empty());           \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(mod, void, M##_Clear, (void* self)) {                                        \
        Shim<::corepwa::rows::mod::M##_Clear, CoreT>(                                           \
            [&](auto entry) { Ops_##M::Clear(*Ops_##M::Self(self, entry)); });                  \
    }                                                                                           \
    CORE_DEFINE_IN(mod, ValueRes, M##_getitem, (void* self, KeyArg key)) {                      \
        return Shim<::corepwa::rows::mod::M##_getitem, CoreT>(                                  \
            [&](auto entry) { return Ops_##M::GetItem(*Ops_##M::Self(self, entry), key); });    \
    }                                                                                           \
    CORE_DEFINE_IN(mod, void, M##_setitem, (void* self, KeyArg key, ValueArg x)) {              \
        Shim<::corepwa::rows::mod::M##_setitem, CoreT>([&](auto entry) {                        \
            Ops_##M::SetItem(*Ops_##M::Self(self, entry), key, x, entry, SetChecked);           \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(mod, int32_t, M##_ContainsKey, (void* self, KeyArg key)) {                   \
        return Shim<::corepwa::rows::mod::M##_ContainsKey, CoreT>([&](auto entry) {             \
            return Control::Instance().FromBool(                                                \
                Ops_##M::Contains(*Ops_##M::Self(self, entry), key));                           \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(mod, void, M##_Add, (void* self, KeyArg key, ValueArg value)) {              \
        Shim<::corepwa::rows::mod::M##_Add, CoreT>(                                             \
            [&](auto entry) { Ops_##M::Add(*Ops_##M::Self(self, entry), key, value, entry); }); \
    }                                                                                           \
    CORE_DEFINE_IN(mod, int32_t, M##_Remove, (void* self, KeyArg key)) {                        \
        return Shim<::corepwa::rows::mod::M##_Remove, CoreT>([&](auto entry) {                  \
            return Control::Instance().FromBool(                                                \
                Ops_##M::Remove(*Ops_##M::Self(self, entry), key));                             \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(mod, void*, M##_create_iterator_begin, (void* self)) {                       \
        return Shim<::corepwa::rows::mod::M##_create_iterator_begin, CoreT>([&](auto entry) {   \
            (void)Ops_##M::Self(self, entry);                                                   \
            return Ops_##M::Begin();                                                            \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(mod, KeyRes, M##_get_next_key, (void* self, void* swigiterator)) {           \
        return Shim<::corepwa::rows::mod::M##_get_next_key, CoreT>([&](auto entry) {            \
            return Ops_##M::NextKey(*Ops_##M::Self(self, entry), swigiterator, entry);          \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(mod, void, M##_destroy_iterator, (void* self, void* swigiterator)) {         \
        Shim<::corepwa::rows::mod::M##_destroy_iterator, CoreT>([&](auto entry) {               \
            (void)Ops_##M::Self(self, entry);                                                   \
            Ops_##M::DestroyIterator(swigiterator, entry);                                      \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(mod, void*, M##_getKeys, (void* self)) {                                     \
        return Shim<::corepwa::rows::mod::M##_getKeys, CoreT>(                                  \
            [&](auto entry) { return Ops_##M::Keys(*Ops_##M::Self(self, entry)); });            \
    }

}  // namespace plat::corepwa
