#pragma once

// The `_get`/`_set` entries of a model module's field tables (`sms_model`, `contacts_model`):
// how a scalar or text field crosses, how a view field is written, and the macros that define
// one property's pair of entries. The includer defines `Self<Cls>(self, entry)` (the object
// of a handle) and a namespace `fields` with `kViewClass<T>` (the class of a view field) in
// scope of the expansion.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Control.h"
#include "ModuleCallbacks.h"
#include "Shim.h"
#include "Text.h"

namespace plat::corepwa::model_fields {

// Out: a field as the core's result; In: an argument as a field.
template <ModuleId Id>
char16_t* Out(const WideText& value) {
    return CallbacksOf(Id).MakeWString(value);
}
template <ModuleId Id>
char* Out(const NarrowText& value) {
    return CallbacksOf(Id).MakeString(value);
}
template <ModuleId Id>
std::int32_t Out(bool value) {
    return Control::Instance().FromBool(value);
}
template <ModuleId Id, class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) T Out(T value) {
    return value;
}

template <class T>
T In(const char16_t* value) {
    return Wide(value);
}
template <class T>
T In(const char* value) {
    return Narrow(value);
}
template <class T, class A>
requires std::is_integral_v<A> T In(A value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value != 0;
    } else {
        return static_cast<T>(value);
    }
}

// A view field written through its setter: the core copies the given value in place, so views
// handed out before stay valid. A null value is refused where the row checks, and empties
// the field where it does not.
template <class Row, class T>
void WriteView(T& field, void* value, const ClassId& cls, std::string_view entry) {
    if (value == nullptr && !Row::checks) {
        field = T{};
        return;
    }
    const T copy = *ExpectArgument<T>(value, cls, entry, "value");
    field = copy;
}

}  // namespace plat::corepwa::model_fields

#define CORE_MODEL_VALUE_PAIR(mod, CoreT, Cls, name, GetT, SetT)                                 \
    CORE_DEFINE_IN(mod, GetT, Cls##_##name##_get, (void* self)) {                                \
        return Shim<::corepwa::rows::mod::Cls##_##name##_get, CoreT>([&](auto entry) {           \
            const auto object = Self##Cls(self, entry);                                          \
            auto value = [&] {                                                                   \
                std::lock_guard lock(object->mutex);                                             \
                return object->fields.name;                                                      \
            }();                                                                                 \
            return ::plat::corepwa::model_fields::Out<ModuleId::mod>(value);                     \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE_IN(mod, void, Cls##_##name##_set, (void* self, SetT value)) {                    \
        Shim<::corepwa::rows::mod::Cls##_##name##_set, CoreT>([&](auto entry) {                  \
            const auto object = Self##Cls(self, entry);                                          \
            auto converted =                                                                     \
                ::plat::corepwa::model_fields::In<decltype(object->fields.name)>(value);         \
            std::lock_guard lock(object->mutex);                                                 \
            object->fields.name = std::move(converted);                                          \
        });                                                                                      \
    }
#define CORE_MODEL_VIEW_PAIR(mod, CoreT, Cls, name)                                              \
    CORE_DEFINE_IN(mod, void*, Cls##_##name##_get, (void* self)) {                               \
        return Shim<::corepwa::rows::mod::Cls##_##name##_get, CoreT>(                            \
            [&](auto entry) -> void* {                                                           \
                const auto& object = Self##Cls(self, entry);                                     \
                return PublishView(*object, object->fields.name);                                \
            });                                                                                  \
    }                                                                                            \
    CORE_DEFINE_IN(mod, void, Cls##_##name##_set, (void* self, void* value)) {                   \
        Shim<::corepwa::rows::mod::Cls##_##name##_set, CoreT>([&](auto entry) {                  \
            const auto object = Self##Cls(self, entry);                                          \
            auto& field = object->fields.name;                                                   \
            ::plat::corepwa::model_fields::WriteView<::corepwa::rows::mod::Cls##_##name##_set>(  \
                field, value, *fields::kViewClass<std::remove_cvref_t<decltype(field)>>, entry); \
        });                                                                                      \
    }
