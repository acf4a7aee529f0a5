// The five vectors: one implementation over the element's storage type, one macro that
// defines a vector's entries against the table's prototypes.

#include "VectorEntries.h"

namespace plat::corepwa {
namespace {

#define CORE_VEC_MODULE common
#define CORE_VEC_ROWS ::corepwa::rows::common
#define CORE_VEC_CORE CommonCore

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
