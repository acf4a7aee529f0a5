// The entries of InputFormat, a plain record of the kinds of mouse, keyboard and touch input
// a device carries and its type flags. Omitted constructor values are 0 (no mouse, no
// keyboard, no touch, no flags). In a key-value store the four fields are unsigned integers
// under their own names; a field the store lacks (or holds as another kind) keeps 0.

#include <array>
#include <memory>

#include "Modules.h"
#include "Objects.h"
#include "Shim.h"
#include "corepwa/input_rows.h"
#include "input/InputFormatRecord.h"

namespace plat::corepwa {

namespace irows = ::corepwa::rows::input;

namespace {

inline constexpr const char* kMouseTypeKey = "mouseType";
inline constexpr const char* kKeyboardTypeKey = "keyboardType";
inline constexpr const char* kTouchTypeKey = "touchType";
inline constexpr const char* kTypeFlagsKey = "typeFlags";

void* NewFormat(InputFormatRecord record) {
    return Adopt(std::make_unique<InputFormatRecord>(record), kInputFormat);
}

InputFormatRecord* Self(void* self, std::string_view entry) {
    return Expect<InputFormatRecord>(self, kInputFormat, entry);
}

std::uint32_t ReadField(const KVStore& store, const char* key) {
    const auto it = store.entries.find(key);
    if (it == store.entries.end()) {
        return 0;
    }
    const auto* value = std::get_if<std::uint32_t>(&it->second.value);
    return value == nullptr ? 0 : *value;
}

KVStore AsStore(const InputFormatRecord& record) {
    KVStore store{{}, KVStore::Value{NestedStore{}}};
    const std::array<std::pair<const char*, std::uint32_t>, 4> fields{{
        {kMouseTypeKey, static_cast<std::uint32_t>(record.mouseType)},
        {kKeyboardTypeKey, static_cast<std::uint32_t>(record.keyboardType)},
        {kTouchTypeKey, static_cast<std::uint32_t>(record.touchType)},
        {kTypeFlagsKey, record.typeFlags},
    }};
    for (const auto& [key, value] : fields) {
        store.entries.emplace(key, KVStore{{}, KVStore::Value{value}});
    }
    return store;
}

}  // namespace

#define FORMAT_SHIM(member) Shim<irows::member, InputCore>

CORE_DEFINE_IN(input, void*, new_InputFormat__SWIG_0, ()) {
    return FORMAT_SHIM(new_InputFormat__SWIG_0)([&](auto) { return NewFormat({}); });
}
CORE_DEFINE_IN(input, void*, new_InputFormat__SWIG_1,
               (int32_t _mouseType, int32_t _keyboardType, int32_t _touchType,
                uint32_t _typeFlags)) {
    return FORMAT_SHIM(new_InputFormat__SWIG_1)([&](auto) {
        return NewFormat({_mouseType, _keyboardType, _touchType, _typeFlags});
    });
}
CORE_DEFINE_IN(input, void*, new_InputFormat__SWIG_2,
               (int32_t _mouseType, int32_t _keyboardType, int32_t _touchType)) {
    return FORMAT_SHIM(new_InputFormat__SWIG_2)(
        [&](auto) { return NewFormat({_mouseType, _keyboardType, _touchType, 0}); });
}
CORE_DEFINE_IN(input, void*, new_InputFormat__SWIG_3, (int32_t _mouseType, int32_t _keyboardType)) {
    return FORMAT_SHIM(new_InputFormat__SWIG_3)(
        [&](auto) { return NewFormat({_mouseType, _keyboardType, 0, 0}); });
}
CORE_DEFINE_IN(input, void*, new_InputFormat__SWIG_4, (int32_t _mouseType)) {
    return FORMAT_SHIM(new_InputFormat__SWIG_4)(
        [&](auto) { return NewFormat({_mouseType, 0, 0, 0}); });
}
CORE_DEFINE_IN(input, void*, new_InputFormat__SWIG_5, (void* kvstore)) {
    return FORMAT_SHIM(new_InputFormat__SWIG_5)([&](auto entry) {
        const auto* store = ExpectArgument<KVStore>(kvstore, kKVStore, entry, "kvstore");
        return NewFormat({static_cast<std::int32_t>(ReadField(*store, kMouseTypeKey)),
                          static_cast<std::int32_t>(ReadField(*store, kKeyboardTypeKey)),
                          static_cast<std::int32_t>(ReadField(*store, kTouchTypeKey)),
                          ReadField(*store, kTypeFlagsKey)});
    });
}
CORE_DEFINE_IN(input, void*, InputFormat_getAsKVStore, (void* self)) {
    return FORMAT_SHIM(InputFormat_getAsKVStore)([&](auto entry) -> void* {
        return Adopt(std::make_unique<KVStore>(AsStore(*Self(self, entry))), kKVStore);
    });
}
CORE_DEFINE_IN(input, void, delete_InputFormat, (void* self)) {
    FORMAT_SHIM(delete_InputFormat)([&](auto entry) {
        if (self == nullptr) {
            return;
        }
        auto* record = Self(self, entry);
        Registry::Instance().RemoveObject(record, kInputFormat);
        delete record;
    });
}

#define FORMAT_FIELD(field, T)                                                         \
    CORE_DEFINE_IN(input, void, InputFormat_##field##_set, (void* self, T field)) {    \
        FORMAT_SHIM(InputFormat_##field##_set)                                         \
        ([&](auto entry) { Self(self, entry)->field = field; });                       \
    }                                                                                  \
    CORE_DEFINE_IN(input, T, InputFormat_##field##_get, (void* self)) {                \
        return FORMAT_SHIM(InputFormat_##field##_get)(                                 \
            [&](auto entry) { return Self(self, entry)->field; });                     \
    }

FORMAT_FIELD(mouseType, int32_t)
FORMAT_FIELD(keyboardType, int32_t)
FORMAT_FIELD(touchType, int32_t)
FORMAT_FIELD(typeFlags, uint32_t)

}  // namespace plat::corepwa
