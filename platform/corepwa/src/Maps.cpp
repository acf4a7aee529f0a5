// The six maps: one implementation over the key and value storage, one macro that defines a
// map's 15 entries against the table's prototypes. Entries keep the key order of std::map.

#include "KVStoreViews.h"
#include "Shim.h"

namespace plat::corepwa {
namespace {

// Keys: Take gives none for a null argument; Give makes the result.
struct NarrowKey {
    using Stored = std::string;
    static std::optional<std::string> Take(const char* key) {
        return key == nullptr ? std::nullopt : std::optional<std::string>(key);
    }
    static char* Give(const std::string& key) { return CommonCallbacks().MakeString(key); }
};
struct WideKey {
    using Stored = std::u16string;
    static std::optional<std::u16string> Take(const char16_t* key) {
        return key == nullptr ? std::nullopt : std::optional<std::u16string>(key);
    }
    static char16_t* Give(const std::u16string& key) { return CommonCallbacks().MakeWString(key); }
};
struct UintKey {
    using Stored = std::uint32_t;
    static std::optional<std::uint32_t> Take(std::uint32_t key) { return key; }
    static std::uint32_t Give(std::uint32_t key) { return key; }
};

// Values: the string maps keep none apart from empty; KVStoreMap copies a store in and hands
// out a view of the stored node.
struct NarrowValue {
    using Stored = NarrowText;
    static Stored Take(const char* value, std::string_view) { return Narrow(value); }
    static char* Give(Stored& value, void*) { return CommonCallbacks().MakeString(value); }
    static void Retire(Stored&) {}
};
struct WideValue {
    using Stored = WideText;
    static Stored Take(const char16_t* value, std::string_view) { return Wide(value); }
    static char16_t* Give(Stored& value, void*) { return CommonCallbacks().MakeWString(value); }
    static void Retire(Stored&) {}
};
struct StoreValue {
    using Stored = KVStore;
    static Stored Take(void* value, std::string_view entry) {
        KVStore copy = *ExpectArgument<KVStore>(value, kKVStore, entry, "value");
        copy.value = NestedStore{};
        return copy;
    }
    static void* Give(Stored& value, void* map) {
        Registry::Instance().AddView(&value, kKVStore, {map, &kKVStoreMap});
        return &value;
    }
    static void Retire(Stored& value) { DropNodeViews(value); }
};

// Walks the keys by value, so a change of the map never leaves it dangling; at the end it
// gives the empty key.
template <class K>
struct KeyIterator {
    std::optional<K> last;
};

template <class Key, class Value, const ClassId& Cls, class KeysData, const ClassId& KeysCls>
struct MapOps {
    using K = typename Key::Stored;
    using V = typename Value::Stored;
    using Data = std::map<K, V>;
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
    static void* Keys(const Data& data) {
        KeysData keys;
        keys.reserve(data.size());
        for (const auto& [key, value] : data) {
            keys.emplace_back(key);
        }
        return Adopt(std::make_unique<KeysData>(std::move(keys)), KeysCls);
    }
};

#define CORE_MAP(M, KeyT, ValueT, KeyArg, KeyRes, ValueArg, ValueRes, KeysData, KeysCls,         \
                 SetChecked)                                                                     \
    using Ops_##M = MapOps<KeyT, ValueT, k##M, KeysData, KeysCls>;                               \
    CORE_DEFINE(void*, new_##M##__SWIG_0, ()) {                                                  \
        return Shim<rows::new_##M##__SWIG_0>([&](auto) { return Ops_##M::Make({}); });           \
    }                                                                                            \
    CORE_DEFINE(void*, new_##M##__SWIG_1, (void* other)) {                                       \
        return Shim<rows::new_##M##__SWIG_1>([&](auto entry) {                                   \
            return Ops_##M::Make(*ExpectArgument<Ops_##M::Data>(other, k##M, entry, "other"));   \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE(void, delete_##M, (void* self)) {                                                \
        Shim<rows::delete_##M>([&](auto entry) { Ops_##M::Delete(self, entry); });               \
    }                                                                                            \
    CORE_DEFINE(uint32_t, M##_size, (void* self)) {                                              \
        return Shim<rows::M##_size>([&](auto entry) {                                            \
            return static_cast<uint32_t>(Ops_##M::Self(self, entry)->size());                    \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE(int32_t, M##_empty, (void* self)) {                                              \
        return Shim<rows::M##_empty>([&](auto entry) {                                           \
            return Control::Instance().FromBool(Ops_##M::Self(self, entry)->empty());            \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE(void, M##_Clear, (void* self)) {                                                 \
        Shim<rows::M##_Clear>([&](auto entry) { Ops_##M::Clear(*Ops_##M::Self(self, entry)); }); \
    }                                                                                            \
    CORE_DEFINE(ValueRes, M##_getitem, (void* self, KeyArg key)) {                               \
        return Shim<rows::M##_getitem>(                                                          \
            [&](auto entry) { return Ops_##M::GetItem(*Ops_##M::Self(self, entry), key); });     \
    }                                                                                            \
    CORE_DEFINE(void, M##_setitem, (void* self, KeyArg key, ValueArg x)) {                       \
        Shim<rows::M##_setitem>([&](auto entry) {                                                \
            Ops_##M::SetItem(*Ops_##M::Self(self, entry), key, x, entry, SetChecked);            \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE(int32_t, M##_ContainsKey, (void* self, KeyArg key)) {                            \
        return Shim<rows::M##_ContainsKey>([&](auto entry) {                                     \
            return Control::Instance().FromBool(                                                 \
                Ops_##M::Contains(*Ops_##M::Self(self, entry), key));                            \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE(void, M##_Add, (void* self, KeyArg key, ValueArg value)) {                       \
        Shim<rows::M##_Add>(                                                                     \
            [&](auto entry) { Ops_##M::Add(*Ops_##M::Self(self, entry), key, value, entry); });  \
    }                                                                                            \
    CORE_DEFINE(int32_t, M##_Remove, (void* self, KeyArg key)) {                                 \
        return Shim<rows::M##_Remove>([&](auto entry) {                                          \
            return Control::Instance().FromBool(                                                 \
                Ops_##M::Remove(*Ops_##M::Self(self, entry), key));                              \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE(void*, M##_create_iterator_begin, (void* self)) {                                \
        return Shim<rows::M##_create_iterator_begin>([&](auto entry) {                           \
            (void)Ops_##M::Self(self, entry);                                                    \
            return Ops_##M::Begin();                                                             \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE(KeyRes, M##_get_next_key, (void* self, void* swigiterator)) {                    \
        return Shim<rows::M##_get_next_key>([&](auto entry) {                                    \
            return Ops_##M::NextKey(*Ops_##M::Self(self, entry), swigiterator, entry);           \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE(void, M##_destroy_iterator, (void* self, void* swigiterator)) {                  \
        Shim<rows::M##_destroy_iterator>([&](auto entry) {                                       \
            (void)Ops_##M::Self(self, entry);                                                    \
            Ops_##M::DestroyIterator(swigiterator, entry);                                       \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE(void*, M##_getKeys, (void* self)) {                                              \
        return Shim<rows::M##_getKeys>(                                                          \
            [&](auto entry) { return Ops_##M::Keys(*Ops_##M::Self(self, entry)); });             \
    }

}  // namespace

CORE_MAP(MapStringString, NarrowKey, NarrowValue, const char*, char*, const char*, char*,
         StringVectorData, kStringVector, false)
CORE_MAP(MapStringWString, NarrowKey, WideValue, const char*, char*, const char16_t*, char16_t*,
         StringVectorData, kStringVector, false)
CORE_MAP(MapWStringString, WideKey, NarrowValue, const char16_t*, char16_t*, const char*, char*,
         WStringVectorData, kWStringVector, false)
CORE_MAP(MapWstringWstring, WideKey, WideValue, const char16_t*, char16_t*, const char16_t*,
         char16_t*, WStringVectorData, kWStringVector, false)
CORE_MAP(MapUintWString, UintKey, WideValue, uint32_t, uint32_t, const char16_t*, char16_t*,
         UintVectorData, kUintVector, false)
CORE_MAP(KVStoreMap, NarrowKey, StoreValue, const char*, char*, void*, void*, StringVectorData,
         kStringVector, true)

}  // namespace plat::corepwa
