// The typed key-value store. Getters hand out addresses inside the store (views the registry
// ties to the store); setters copy their value in and may change the kind of a key.

#include "KVStoreViews.h"
#include "Shim.h"

namespace plat::corepwa {

void DropNodeViews(KVStore& node) {
    auto& registry = Registry::Instance();
    registry.DropView(&node, kKVStore);
    registry.DropView(&node.entries, kKVStoreMap);
    if (auto* data = std::get_if<ByteVectorData>(&node.value)) {
        registry.DropView(data, kByteVector);
    }
}

void ReplaceNode(KVStore& store, const std::string& key, KVStore node) {
    auto it = store.entries.find(key);
    if (it == store.entries.end()) {
        store.entries.emplace(key, std::move(node));
        return;
    }
    DropNodeViews(it->second);
    it->second = std::move(node);
}

namespace {

KVStore* Self(void* self, std::string_view entry) {
    return Expect<KVStore>(self, kKVStore, entry);
}

// The node under `key` holding a value of kind `T`, or null.
template <class T>
KVStore* Find(KVStore& store, const char* key) {
    if (key == nullptr) {
        return nullptr;
    }
    auto it = store.entries.find(key);
    if (it == store.entries.end() || !std::holds_alternative<T>(it->second.value)) {
        return nullptr;
    }
    return &it->second;
}

template <class T>
const T* FindValue(KVStore& store, const char* key) {
    auto* node = Find<T>(store, key);
    return node == nullptr ? nullptr : &std::get<T>(node->value);
}

// Stores a plain value; a null key has nowhere to go and is ignored.
template <class T>
void Set(KVStore& store, const char* key, T value) {
    if (key == nullptr) {
        return;
    }
    ReplaceNode(store, key, KVStore{{}, KVStore::Value{std::move(value)}});
}

void* DataView(KVStore& store, KVStore& node) {
    auto* data = &std::get<ByteVectorData>(node.value);
    Registry::Instance().AddView(data, kByteVector, {&store, &kKVStore});
    return data;
}

void* StoreView(KVStore& store, KVStore& node) {
    Registry::Instance().AddView(&node, kKVStore, {&store, &kKVStore});
    return &node;
}

}  // namespace

CORE_DEFINE(void*, new_KVStore__SWIG_0, ()) {
    return Shim<rows::new_KVStore__SWIG_0>(
        [&](auto) { return Adopt(std::make_unique<KVStore>(), kKVStore); });
}

CORE_DEFINE(void*, new_KVStore__SWIG_1, (void* other)) {
    return Shim<rows::new_KVStore__SWIG_1>([&](auto entry) {
        const auto* source = ExpectArgument<KVStore>(other, kKVStore, entry, "other");
        return Adopt(std::make_unique<KVStore>(*source), kKVStore);
    });
}

CORE_DEFINE(void, delete_KVStore, (void* self)) {
    Shim<rows::delete_KVStore>([&](auto entry) {
        if (self == nullptr || !Registry::Instance().ExpectObject(self, kKVStore, entry)) {
            return;
        }
        Registry::Instance().RemoveObject(self, kKVStore);
        delete static_cast<KVStore*>(self);
    });
}

// Bool, Int, Float, Context: values.
#define CORE_KV_PLAIN(Name, CoreType, StoredType, ToCore)                                 \
    CORE_DEFINE(CoreType, KVStore_get##Name##At__SWIG_0,                                  \
                (void* self, const char* key, CoreType value)) {                          \
        return Shim<rows::KVStore_get##Name##At__SWIG_0>([&](auto entry) -> CoreType {    \
            const auto* found = FindValue<StoredType>(*Self(self, entry), key);           \
            return found == nullptr ? value : ToCore(*found);                             \
        });                                                                               \
    }                                                                                     \
    CORE_DEFINE(CoreType, KVStore_get##Name##At__SWIG_1, (void* self, const char* key)) { \
        return Shim<rows::KVStore_get##Name##At__SWIG_1>([&](auto entry) -> CoreType {    \
            const auto* found = FindValue<StoredType>(*Self(self, entry), key);           \
            return found == nullptr ? CoreType{} : ToCore(*found);                        \
        });                                                                               \
    }

inline std::int32_t BoolToCore(bool value) {
    return Control::Instance().FromBool(value);
}
template <class T>
T Same(T value) {
    return value;
}

CORE_KV_PLAIN(Bool, int32_t, bool, BoolToCore)
CORE_KV_PLAIN(Int, uint32_t, std::uint32_t, Same)
CORE_KV_PLAIN(Float, float, float, Same)
CORE_KV_PLAIN(Context, uintptr_t, Context, Same)

CORE_DEFINE(char*, KVStore_getStringAt__SWIG_0, (void* self, const char* key, const char* value)) {
    return Shim<rows::KVStore_getStringAt__SWIG_0>([&](auto entry) {
        const auto* found = FindValue<NarrowText>(*Self(self, entry), key);
        return CommonCallbacks().MakeString(found == nullptr ? Narrow(value) : *found);
    });
}

CORE_DEFINE(char*, KVStore_getStringAt__SWIG_1, (void* self, const char* key)) {
    return Shim<rows::KVStore_getStringAt__SWIG_1>([&](auto entry) {
        const auto* found = FindValue<NarrowText>(*Self(self, entry), key);
        return CommonCallbacks().MakeString(found == nullptr ? NarrowText{} : *found);
    });
}

CORE_DEFINE(char16_t*, KVStore_getWStringAt__SWIG_0,
            (void* self, const char* key, const char16_t* value)) {
    return Shim<rows::KVStore_getWStringAt__SWIG_0>([&](auto entry) {
        const auto* found = FindValue<WideText>(*Self(self, entry), key);
        return CommonCallbacks().MakeWString(found == nullptr ? Wide(value) : *found);
    });
}

CORE_DEFINE(char16_t*, KVStore_getWStringAt__SWIG_1, (void* self, const char* key)) {
    return Shim<rows::KVStore_getWStringAt__SWIG_1>([&](auto entry) {
        const auto* found = FindValue<WideText>(*Self(self, entry), key);
        return CommonCallbacks().MakeWString(found == nullptr ? WideText{} : *found);
    });
}

CORE_DEFINE(void*, KVStore_getDataAt__SWIG_0, (void* self, const char* key, void* value)) {
    return Shim<rows::KVStore_getDataAt__SWIG_0>([&](auto entry) -> void* {
        auto* store = Self(self, entry);
        ExpectArgument<ByteVectorData>(value, kByteVector, entry, "value");
        auto* node = Find<ByteVectorData>(*store, key);
        return node == nullptr ? value : DataView(*store, *node);
    });
}

CORE_DEFINE(void*, KVStore_getDataAt__SWIG_1, (void* self, const char* key)) {
    return Shim<rows::KVStore_getDataAt__SWIG_1>([&](auto entry) -> void* {
        auto* store = Self(self, entry);
        auto* node = Find<ByteVectorData>(*store, key);
        return node == nullptr ? nullptr : DataView(*store, *node);
    });
}

CORE_DEFINE(void*, KVStore_getKVStoreAt__SWIG_0, (void* self, const char* key, void* value)) {
    return Shim<rows::KVStore_getKVStoreAt__SWIG_0>([&](auto entry) -> void* {
        auto* store = Self(self, entry);
        ExpectArgument<KVStore>(value, kKVStore, entry, "value");
        auto* node = Find<NestedStore>(*store, key);
        return node == nullptr ? value : StoreView(*store, *node);
    });
}

CORE_DEFINE(void*, KVStore_getKVStoreAt__SWIG_1, (void* self, const char* key)) {
    return Shim<rows::KVStore_getKVStoreAt__SWIG_1>([&](auto entry) -> void* {
        auto* store = Self(self, entry);
        auto* node = Find<NestedStore>(*store, key);
        return node == nullptr ? nullptr : StoreView(*store, *node);
    });
}

CORE_DEFINE(void, KVStore_setBoolAt, (void* self, const char* key, int32_t value)) {
    Shim<rows::KVStore_setBoolAt>([&](auto entry) { Set(*Self(self, entry), key, value != 0); });
}

CORE_DEFINE(void, KVStore_setIntAt, (void* self, const char* key, uint32_t value)) {
    Shim<rows::KVStore_setIntAt>([&](auto entry) { Set(*Self(self, entry), key, value); });
}

CORE_DEFINE(void, KVStore_setFloatAt, (void* self, const char* key, float value)) {
    Shim<rows::KVStore_setFloatAt>([&](auto entry) { Set(*Self(self, entry), key, value); });
}

CORE_DEFINE(void, KVStore_setStringAt, (void* self, const char* key, const char* value)) {
    Shim<rows::KVStore_setStringAt>(
        [&](auto entry) { Set(*Self(self, entry), key, Narrow(value)); });
}

CORE_DEFINE(void, KVStore_setWStringAt, (void* self, const char* key, const char16_t* value)) {
    Shim<rows::KVStore_setWStringAt>(
        [&](auto entry) { Set(*Self(self, entry), key, Wide(value)); });
}

CORE_DEFINE(void, KVStore_setContextAt, (void* self, const char* key, uintptr_t value)) {
    Shim<rows::KVStore_setContextAt>(
        [&](auto entry) { Set(*Self(self, entry), key, Context{value}); });
}

CORE_DEFINE(void, KVStore_setDataAt, (void* self, const char* key, void* value)) {
    Shim<rows::KVStore_setDataAt>([&](auto entry) {
        auto* store = Self(self, entry);
        if (key == nullptr) {
            RaiseArgumentNull("key");
        }
        auto data = *ExpectArgument<ByteVectorData>(value, kByteVector, entry, "value");
        Set(*store, key, std::move(data));
    });
}

CORE_DEFINE(void, KVStore_setKVStoreAt, (void* self, const char* key, void* value)) {
    Shim<rows::KVStore_setKVStoreAt>([&](auto entry) {
        auto* store = Self(self, entry);
        if (key == nullptr) {
            RaiseArgumentNull("key");
        }
        // Copy first: the value may be the very node being replaced, or hold it.
        KVStore copy = *ExpectArgument<KVStore>(value, kKVStore, entry, "value");
        copy.value = NestedStore{};
        ReplaceNode(*store, key, std::move(copy));
    });
}

CORE_DEFINE(void*, KVStore_getKVStoreMap, (void* self)) {
    return Shim<rows::KVStore_getKVStoreMap>([&](auto entry) -> void* {
        auto* store = Self(self, entry);
        Registry::Instance().AddView(&store->entries, kKVStoreMap, {store, &kKVStore});
        return &store->entries;
    });
}

}  // namespace plat::corepwa
