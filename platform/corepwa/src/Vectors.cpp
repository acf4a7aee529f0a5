// The five vectors: one implementation over the element's storage type, one macro that
// defines a vector's entries against the table's prototypes.

#include <algorithm>

#include "Objects.h"
#include "Shim.h"

namespace plat::corepwa {
namespace {

// How an element crosses the boundary: Take from an argument, Give as a result.
template <class T>
struct PlainElement {
    static T Take(T value) { return value; }
    static T Give(const T& value) { return value; }
};
struct NarrowElement {
    static NarrowText Take(const char* value) { return Narrow(value); }
    static char* Give(const NarrowText& value) { return CommonCallbacks().MakeString(value); }
};
struct WideElement {
    static WideText Take(const char16_t* value) { return Wide(value); }
    static char16_t* Give(const WideText& value) { return CommonCallbacks().MakeWString(value); }
};

template <class Data, class Element, const ClassId& Cls>
struct VectorOps {
    static Data* Self(void* self, std::string_view entry) { return Expect<Data>(self, Cls, entry); }
    static Data* Values(void* values, std::string_view entry) {
        return ExpectArgument<Data>(values, Cls, entry, "values");
    }
    static void* Make(Data data) { return Adopt(std::make_unique<Data>(std::move(data)), Cls); }

    static std::size_t CheckIndex(const Data& data, std::int32_t index, bool allowEnd) {
        const auto size = static_cast<std::int64_t>(data.size());
        if (index < 0 || index > size || (!allowEnd && index == size)) {
            RaiseOutOfRange("index", "index");
        }
        return static_cast<std::size_t>(index);
    }
    static std::pair<std::size_t, std::size_t> CheckRange(const Data& data, std::int32_t index,
                                                          std::int32_t count) {
        if (index < 0) {
            RaiseOutOfRange("index", "index");
        }
        if (count < 0) {
            RaiseOutOfRange("count", "count");
        }
        if (static_cast<std::int64_t>(index) + count > static_cast<std::int64_t>(data.size())) {
            RaiseArgument("", "invalid range");
        }
        return {static_cast<std::size_t>(index), static_cast<std::size_t>(count)};
    }

    static void* New2(std::int32_t capacity) {
        if (capacity < 0) {
            RaiseOutOfRange("capacity", "capacity");
        }
        Data data;
        data.reserve(static_cast<std::size_t>(capacity));
        return Make(std::move(data));
    }
    static void Delete(void* self, std::string_view entry) {
        if (self == nullptr || !Registry::Instance().ExpectObject(self, Cls, entry)) {
            return;
        }
        Registry::Instance().RemoveObject(self, Cls);
        delete static_cast<Data*>(self);
    }
    static void Reserve(Data& data, std::uint32_t n) {
        // An unchecked entry: a request the core cannot meet is ignored.
        try {
            data.reserve(n);
        } catch (const std::exception&) {
        }
    }
    static void* GetRange(Data& data, std::int32_t index, std::int32_t count) {
        const auto [first, n] = CheckRange(data, index, count);
        return Make(Data(data.begin() + first, data.begin() + first + n));
    }
    static void InsertRange(Data& data, std::int32_t index, const Data& values) {
        const auto at = CheckIndex(data, index, true);
        const Data copy = values;  // values may be data itself
        data.insert(data.begin() + at, copy.begin(), copy.end());
    }
    static void RemoveRange(Data& data, std::int32_t index, std::int32_t count) {
        const auto [first, n] = CheckRange(data, index, count);
        data.erase(data.begin() + first, data.begin() + first + n);
    }
    template <class Value>
    static void* Repeat(Value value, std::int32_t count) {
        if (count < 0) {
            RaiseOutOfRange("count", "count");
        }
        return Make(Data(static_cast<std::size_t>(count), Element::Take(value)));
    }
    static void Reverse(Data& data, std::int32_t index, std::int32_t count) {
        const auto [first, n] = CheckRange(data, index, count);
        std::reverse(data.begin() + first, data.begin() + first + n);
    }
    static void SetRange(Data& data, std::int32_t index, const Data& values) {
        if (index < 0 || static_cast<std::int64_t>(index) + values.size() > data.size()) {
            RaiseOutOfRange("index", "index");
        }
        const Data copy = values;
        std::copy(copy.begin(), copy.end(), data.begin() + index);
    }
    template <class Value>
    static std::int32_t IndexOf(const Data& data, Value value) {
        auto it = std::find(data.begin(), data.end(), Element::Take(value));
        return it == data.end() ? -1 : static_cast<std::int32_t>(it - data.begin());
    }
    template <class Value>
    static std::int32_t LastIndexOf(const Data& data, Value value) {
        auto it = std::find(data.rbegin(), data.rend(), Element::Take(value));
        return it == data.rend() ? -1 : static_cast<std::int32_t>(data.rend() - it - 1);
    }
    template <class Value>
    static bool Remove(Data& data, Value value) {
        auto it = std::find(data.begin(), data.end(), Element::Take(value));
        if (it == data.end()) {
            return false;
        }
        data.erase(it);
        return true;
    }
};

#define CORE_VECTOR_BASE(V, Data, Element, Arg, Res)                                               \
    using Ops_##V = VectorOps<Data, Element, k##V>;                                                \
    CORE_DEFINE(void*, new_##V##__SWIG_0, ()) {                                                    \
        return Shim<rows::new_##V##__SWIG_0>([&](auto) { return Ops_##V::Make({}); });             \
    }                                                                                              \
    CORE_DEFINE(void*, new_##V##__SWIG_1, (void* other)) {                                         \
        return Shim<rows::new_##V##__SWIG_1>([&](auto entry) {                                     \
            return Ops_##V::Make(*ExpectArgument<Data>(other, k##V, entry, "other"));              \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void*, new_##V##__SWIG_2, (int32_t capacity)) {                                    \
        return Shim<rows::new_##V##__SWIG_2>([&](auto) { return Ops_##V::New2(capacity); });       \
    }                                                                                              \
    CORE_DEFINE(void, delete_##V, (void* self)) {                                                  \
        Shim<rows::delete_##V>([&](auto entry) { Ops_##V::Delete(self, entry); });                 \
    }                                                                                              \
    CORE_DEFINE(void, V##_Clear, (void* self)) {                                                   \
        Shim<rows::V##_Clear>([&](auto entry) { Ops_##V::Self(self, entry)->clear(); });           \
    }                                                                                              \
    CORE_DEFINE(void, V##_Add, (void* self, Arg x)) {                                              \
        Shim<rows::V##_Add>(                                                                       \
            [&](auto entry) { Ops_##V::Self(self, entry)->push_back(Element::Take(x)); });         \
    }                                                                                              \
    CORE_DEFINE(uint32_t, V##_size, (void* self)) {                                                \
        return Shim<rows::V##_size>([&](auto entry) {                                              \
            return static_cast<uint32_t>(Ops_##V::Self(self, entry)->size());                      \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(uint32_t, V##_capacity, (void* self)) {                                            \
        return Shim<rows::V##_capacity>([&](auto entry) {                                          \
            return static_cast<uint32_t>(Ops_##V::Self(self, entry)->capacity());                  \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, V##_reserve, (void* self, uint32_t n)) {                                     \
        Shim<rows::V##_reserve>(                                                                   \
            [&](auto entry) { Ops_##V::Reserve(*Ops_##V::Self(self, entry), n); });                \
    }                                                                                              \
    CORE_DEFINE(Res, V##_getitemcopy, (void* self, int32_t index)) {                               \
        return Shim<rows::V##_getitemcopy>([&](auto entry) {                                       \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            return Element::Give(data[Ops_##V::CheckIndex(data, index, false)]);                   \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(Res, V##_getitem, (void* self, int32_t index)) {                                   \
        return Shim<rows::V##_getitem>([&](auto entry) {                                           \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            return Element::Give(data[Ops_##V::CheckIndex(data, index, false)]);                   \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, V##_setitem, (void* self, int32_t index, Arg val)) {                         \
        Shim<rows::V##_setitem>([&](auto entry) {                                                  \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            data[Ops_##V::CheckIndex(data, index, false)] = Element::Take(val);                    \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, V##_AddRange, (void* self, void* values)) {                                  \
        Shim<rows::V##_AddRange>([&](auto entry) {                                                 \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            Ops_##V::InsertRange(data, static_cast<int32_t>(data.size()),                          \
                                 *Ops_##V::Values(values, entry));                                 \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void*, V##_GetRange, (void* self, int32_t index, int32_t count)) {                 \
        return Shim<rows::V##_GetRange>([&](auto entry) {                                          \
            return Ops_##V::GetRange(*Ops_##V::Self(self, entry), index, count);                   \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, V##_Insert, (void* self, int32_t index, Arg x)) {                            \
        Shim<rows::V##_Insert>([&](auto entry) {                                                   \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            data.insert(data.begin() + Ops_##V::CheckIndex(data, index, true), Element::Take(x));  \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, V##_InsertRange, (void* self, int32_t index, void* values)) {                \
        Shim<rows::V##_InsertRange>([&](auto entry) {                                              \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            Ops_##V::InsertRange(data, index, *Ops_##V::Values(values, entry));                    \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, V##_RemoveAt, (void* self, int32_t index)) {                                 \
        Shim<rows::V##_RemoveAt>([&](auto entry) {                                                 \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            data.erase(data.begin() + Ops_##V::CheckIndex(data, index, false));                    \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, V##_RemoveRange, (void* self, int32_t index, int32_t count)) {               \
        Shim<rows::V##_RemoveRange>(                                                               \
            [&](auto entry) { Ops_##V::RemoveRange(*Ops_##V::Self(self, entry), index, count); }); \
    }                                                                                              \
    CORE_DEFINE(void*, V##_Repeat, (Arg value, int32_t count)) {                                   \
        return Shim<rows::V##_Repeat>([&](auto) { return Ops_##V::Repeat(value, count); });        \
    }                                                                                              \
    CORE_DEFINE(void, V##_Reverse__SWIG_0, (void* self)) {                                         \
        Shim<rows::V##_Reverse__SWIG_0>([&](auto entry) {                                          \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            std::reverse(data.begin(), data.end());                                                \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, V##_Reverse__SWIG_1, (void* self, int32_t index, int32_t count)) {           \
        Shim<rows::V##_Reverse__SWIG_1>(                                                           \
            [&](auto entry) { Ops_##V::Reverse(*Ops_##V::Self(self, entry), index, count); });     \
    }                                                                                              \
    CORE_DEFINE(void, V##_SetRange, (void* self, int32_t index, void* values)) {                   \
        Shim<rows::V##_SetRange>([&](auto entry) {                                                 \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            Ops_##V::SetRange(data, index, *Ops_##V::Values(values, entry));                       \
        });                                                                                        \
    }

#define CORE_VECTOR_SEARCH(V, Arg)                                                                 \
    CORE_DEFINE(int32_t, V##_Contains, (void* self, Arg value)) {                                  \
        return Shim<rows::V##_Contains>([&](auto entry) {                                          \
            return Control::Instance().FromBool(                                                   \
                Ops_##V::IndexOf(*Ops_##V::Self(self, entry), value) >= 0);                        \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(int32_t, V##_IndexOf, (void* self, Arg value)) {                                   \
        return Shim<rows::V##_IndexOf>(                                                            \
            [&](auto entry) { return Ops_##V::IndexOf(*Ops_##V::Self(self, entry), value); });     \
    }                                                                                              \
    CORE_DEFINE(int32_t, V##_LastIndexOf, (void* self, Arg value)) {                               \
        return Shim<rows::V##_LastIndexOf>(                                                        \
            [&](auto entry) { return Ops_##V::LastIndexOf(*Ops_##V::Self(self, entry), value); }); \
    }                                                                                              \
    CORE_DEFINE(int32_t, V##_Remove, (void* self, Arg value)) {                                    \
        return Shim<rows::V##_Remove>([&](auto entry) {                                            \
            return Control::Instance().FromBool(                                                   \
                Ops_##V::Remove(*Ops_##V::Self(self, entry), value));                              \
        });                                                                                        \
    }

}  // namespace

CORE_VECTOR_BASE(ByteVector, ByteVectorData, PlainElement<uint8_t>, uint8_t, uint8_t)
CORE_VECTOR_SEARCH(ByteVector, uint8_t)
CORE_VECTOR_BASE(IntVector, IntVectorData, PlainElement<int32_t>, int32_t, int32_t)
CORE_VECTOR_SEARCH(IntVector, int32_t)
CORE_VECTOR_BASE(UintVector, UintVectorData, PlainElement<uint32_t>, uint32_t, uint32_t)
CORE_VECTOR_SEARCH(UintVector, uint32_t)
CORE_VECTOR_BASE(StringVector, StringVectorData, NarrowElement, const char*, char*)
CORE_VECTOR_SEARCH(StringVector, const char*)
CORE_VECTOR_BASE(WStringVector, WStringVectorData, WideElement, const char16_t*, char16_t*)

}  // namespace plat::corepwa
