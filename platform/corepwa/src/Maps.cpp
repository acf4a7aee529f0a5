// The six maps: one implementation over the key and value storage, one macro that defines a
// map's 15 entries against the table's prototypes. Entries keep the key order of std::map.

#include "KVStoreViews.h"
#include "MapOps.h"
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

}  // namespace

#define CORE_MAP(...) CORE_MAP_IN(common, CommonCore, __VA_ARGS__)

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
