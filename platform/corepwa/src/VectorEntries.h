/*
 * Turns an ordinary in-memory sequence into a set of C entries for creating, reading, editing and
 * searching it. An entry stamped out by the macros runs its body in Shim, resolves its handles
 * through the registry, and either works on the Data directly or passes it to a VectorOps function
 * that checks the numbers first. Failures travel as exceptions: a body throws CoreError or
 * MisuseStop, and the frame raises the failure or returns zero. A vector made here belongs to its
 * receiver until the matching delete entry takes it. The operations hold no state of their own.
 */
#pragma once

// One implementation of the vector family over the element's storage type (VectorOps), and
// the macros that define a vector's entries against the table's prototypes, for any module:
// the includer defines CORE_VEC_MODULE (the lower-case module), CORE_VEC_ROWS (its rows
// namespace) and CORE_VEC_CORE (its CoreModule type) before it expands CORE_VECTOR_BASE
// (and CORE_VECTOR_SEARCH). An `Element` says how an element crosses: Take from an
// argument, Give as a result.

#include <algorithm>

#include "Objects.h"
#include "Shim.h"

namespace plat::corepwa {

// Cls is a reference template parameter, so two vector classes with the same Data and Element
// still get separate instantiations, and the registry, which compares class identities by address,
// can tell their handles apart. It also means that the ClassId needs static storage duration.
// Members that are not used are not instantiated, so an element type without operator== works here
// as long as the search functions are left alone.
template <class Data, class Element, const ClassId& Cls>
struct VectorOps {
    // Resolves the receiver of a call. A handle that is not live as Cls ends the body with
    // MisuseStop, so the code after this call can dereference the result without a check.
    static Data* Self(void* self, std::string_view entry) { return Expect<Data>(self, Cls, entry); }
    // Resolves a second vector passed as an argument. Unlike Self, a null here is raised as a null
    // argument named "values". The lookup uses the same Cls as the receiver, so a vector of
    // another class is misuse even if its Data type is the same.
    static Data* Values(void* values, std::string_view entry) {
        return ExpectArgument<Data>(values, Cls, entry, "values");
    }
    // The constructors, GetRange and Repeat all end here. Data comes in by value so that callers
    // can move a finished vector in, and the heap copy goes to Adopt together with Cls, the
    // identity by which Self and Delete later look the address up.
    static void* Make(Data data) { return Adopt(std::make_unique<Data>(std::move(data)), Cls); }

    // Validates one position before it is used in iterator arithmetic or operator[], neither of
    // which checks bounds. With allowEnd the position just past the last element is accepted,
    // which suits insertion; reads, writes and erasure pass false. For a vector of 3, index 2
    // passes both ways, index 3 passes with allowEnd only, and index 4 or -1 raises.
    static std::size_t CheckIndex(const Data& data, std::int32_t index, bool allowEnd) {
        // Widened to a signed 64-bit value so that the comparisons with index stay signed; against
        // an unsigned size a negative index would turn into a huge number.
        const auto size = static_cast<std::int64_t>(data.size());
        if (index < 0 || index > size || (!allowEnd && index == size)) {
            RaiseOutOfRange("index", "index");
        }
        return static_cast<std::size_t>(index);
    }
    // Validates a slice and returns it as unsigned start and length. The order of the checks
    // decides which failure the caller sees: a negative index comes first, then a negative count,
    // then a slice that runs past the end. A zero count is valid even at index == size, giving an
    // empty slice.
    static std::pair<std::size_t, std::size_t> CheckRange(const Data& data, std::int32_t index,
                                                          std::int32_t count) {
        if (index < 0) {
            RaiseOutOfRange("index", "index");
        }
        if (count < 0) {
            RaiseOutOfRange("count", "count");
        }
        // The sum is taken in 64 bits because two large int32 values would overflow. With 5
        // elements, index 3 and count 2 give 5 and pass, while count 3 gives 6 and raises. This
        // failure is a plain argument error without a parameter name, since neither number is
        // wrong by itself.
        if (static_cast<std::int64_t>(index) + count > static_cast<std::int64_t>(data.size())) {
            RaiseArgument("", "invalid range");
        }
        return {static_cast<std::size_t>(index), static_cast<std::size_t>(count)};
    }

    // Makes an empty vector with room reserved. In contrast to Reserve, an allocation failure is
    // not swallowed: it leaves the body as an exception, the shim raises it, and the entry returns
    // null.
    static void* New2(std::int32_t capacity) {
        if (capacity < 0) {
            RaiseOutOfRange("capacity", "capacity");
        }
        Data data;
        data.reserve(static_cast<std::size_t>(capacity));
        // Moved rather than copied, because a copy of an empty vector need not keep the reserved
        // capacity.
        return Make(std::move(data));
    }
    // Null is accepted and does nothing. Any other address must be a counted object of Cls; a
    // borrowed view of a vector is refused here although Self would accept it, since its memory
    // belongs to the owner.
    static void Delete(void* self, std::string_view entry) {
        if (self == nullptr || !Registry::Instance().ExpectObject(self, Cls, entry)) {
            return;
        }
        // Unregister before freeing. Once the memory is released, the allocator may give the same
        // address to a new object on another thread, and removing the record afterwards could hit
        // that object's record instead.
        Registry::Instance().RemoveObject(self, Cls);
        delete static_cast<Data*>(self);
    }
    static void Reserve(Data& data, std::uint32_t n) {
        // An unchecked entry: a request the core cannot meet is ignored.
        try {
            // Too large a request throws length_error or bad_alloc before anything changes, so the
            // elements stay as they were. A value of n at or below the current capacity has no
            // effect, and the size does not change in either case.
            data.reserve(n);
        } catch (const std::exception&) {
        }
    }
    // Copies a slice into a new vector that the receiver must delete. From [A, B, C, D], index 1
    // and count 2 give [B, C] and leave the source as it is. An empty slice gives an empty vector,
    // not null.
    static void* GetRange(Data& data, std::int32_t index, std::int32_t count) {
        const auto [first, n] = CheckRange(data, index, count);
        return Make(Data(data.begin() + first, data.begin() + first + n));
    }
    // Inserts all of values before position index; index == size appends, which is how the
    // AddRange entry uses it. Inserting [A, B] into itself at 1 gives [A, A, B, B].
    static void InsertRange(Data& data, std::int32_t index, const Data& values) {
        const auto at = CheckIndex(data, index, true);
        // A range insert must not be given iterators into the vector being changed, as shifting or
        // reallocating the elements would invalidate them. The copy is made after the index check,
        // so a bad index costs no allocation.
        const Data copy = values;  // values may be data itself
        data.insert(data.begin() + at, copy.begin(), copy.end());
    }
    // Erases the slice and closes the gap: [A, B, C, D] with index 1 and count 2 becomes [A, D]. A
    // zero count passes the check and changes nothing.
    static void RemoveRange(Data& data, std::int32_t index, std::int32_t count) {
        const auto [first, n] = CheckRange(data, index, count);
        data.erase(data.begin() + first, data.begin() + first + n);
    }
    // Builds a vector from scratch, so it has no receiver to resolve. A count of 0 gives an empty
    // vector rather than null.
    template <class Value>
    static void* Repeat(Value value, std::int32_t count) {
        if (count < 0) {
            RaiseOutOfRange("count", "count");
        }
        // Element::Take runs once and its result is copied count times. Keep the parentheses: with
        // braces, a numeric element type could select the initializer-list constructor and produce
        // a vector of two elements.
        return Make(Data(static_cast<std::size_t>(count), Element::Take(value)));
    }
    // Reverses the slice in place and leaves the elements around it alone: [A, B, C, D] with index
    // 1 and count 2 becomes [A, C, B, D].
    static void Reverse(Data& data, std::int32_t index, std::int32_t count) {
        const auto [first, n] = CheckRange(data, index, count);
        std::reverse(data.begin() + first, data.begin() + first + n);
    }
    // Overwrites elements starting at index and never grows the vector, so values must fit
    // completely. With 5 elements and index 3, two values replace positions 3 and 4, while three
    // values raise and nothing is written.
    static void SetRange(Data& data, std::int32_t index, const Data& values) {
        // The sign test has to come first: adding the unsigned size can make the sum unsigned,
        // where a negative index would wrap. An overlong range is reported as a bad index, not as
        // the invalid range that CheckRange raises. Empty values pass at index == size.
        if (index < 0 || static_cast<std::int64_t>(index) + values.size() > data.size()) {
            RaiseOutOfRange("index", "index");
        }
        // values may be the same vector, which passes the check above only at index 0. std::copy
        // does not allow its destination to start inside the source range, so the source has to be
        // separate.
        const Data copy = values;
        std::copy(copy.begin(), copy.end(), data.begin() + index);
    }
    // Position of the first element equal to value by the element type's own ==, or -1 if there is
    // none. The argument is converted once, before the search.
    template <class Value>
    static std::int32_t IndexOf(const Data& data, Value value) {
        auto it = std::find(data.begin(), data.end(), Element::Take(value));
        return it == data.end() ? -1 : static_cast<std::int32_t>(it - data.begin());
    }
    template <class Value>
    static std::int32_t LastIndexOf(const Data& data, Value value) {
        auto it = std::find(data.rbegin(), data.rend(), Element::Take(value));
        // A reverse iterator counts from the back, so its distance to rend is the forward index
        // plus one. In a vector of 4 with the last match at index 2, the distance from the match
        // to rend is 3, and 3 - 1 gives 2.
        return it == data.rend() ? -1 : static_cast<std::int32_t>(data.rend() - it - 1);
    }
    // Erases the first match only and tells whether there was one: removing A from [A, B, A]
    // leaves [B, A] and returns true.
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

// Expand this at namespace scope, once per vector class, where a ClassId named k followed by V is
// visible. Data and Element are plain macro arguments, so a type with a comma in it needs an alias
// first. The bodies capture by reference, which holds because Shim runs them before it returns.
// They resolve self first, then a second vector, and check positions after that, so a null values
// argument is raised ahead of a bad index. getitemcopy and getitem share one body; what the caller
// receives is up to Element::Give.
#define CORE_VECTOR_BASE(V, Data, Element, Arg, Res)                                               \
    using Ops_##V = VectorOps<Data, Element, k##V>;                                                \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void*, new_##V##__SWIG_0, ()) {                                \
        return Shim<CORE_VEC_ROWS::new_##V##__SWIG_0, CORE_VEC_CORE>(                              \
            [&](auto) { return Ops_##V::Make({}); });                                              \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void*, new_##V##__SWIG_1, (void* other)) {                     \
        return Shim<CORE_VEC_ROWS::new_##V##__SWIG_1, CORE_VEC_CORE>([&](auto entry) {             \
            return Ops_##V::Make(*ExpectArgument<Data>(other, k##V, entry, "other"));              \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void*, new_##V##__SWIG_2, (int32_t capacity)) {                \
        return Shim<CORE_VEC_ROWS::new_##V##__SWIG_2, CORE_VEC_CORE>(                              \
            [&](auto) { return Ops_##V::New2(capacity); });                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, delete_##V, (void* self)) {                              \
        Shim<CORE_VEC_ROWS::delete_##V, CORE_VEC_CORE>(                                            \
            [&](auto entry) { Ops_##V::Delete(self, entry); });                                    \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_Clear, (void* self)) {                               \
        Shim<CORE_VEC_ROWS::V##_Clear, CORE_VEC_CORE>(                                             \
            [&](auto entry) { Ops_##V::Self(self, entry)->clear(); });                             \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_Add, (void* self, Arg x)) {                          \
        Shim<CORE_VEC_ROWS::V##_Add, CORE_VEC_CORE>(                                               \
            [&](auto entry) { Ops_##V::Self(self, entry)->push_back(Element::Take(x)); });         \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, uint32_t, V##_size, (void* self)) {                            \
        return Shim<CORE_VEC_ROWS::V##_size, CORE_VEC_CORE>([&](auto entry) {                      \
            return static_cast<uint32_t>(Ops_##V::Self(self, entry)->size());                      \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, uint32_t, V##_capacity, (void* self)) {                        \
        return Shim<CORE_VEC_ROWS::V##_capacity, CORE_VEC_CORE>([&](auto entry) {                  \
            return static_cast<uint32_t>(Ops_##V::Self(self, entry)->capacity());                  \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_reserve, (void* self, uint32_t n)) {                 \
        Shim<CORE_VEC_ROWS::V##_reserve, CORE_VEC_CORE>(                                           \
            [&](auto entry) { Ops_##V::Reserve(*Ops_##V::Self(self, entry), n); });                \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, Res, V##_getitemcopy, (void* self, int32_t index)) {           \
        return Shim<CORE_VEC_ROWS::V##_getitemcopy, CORE_VEC_CORE>([&](auto entry) {               \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            return Element::Give(data[Ops_##V::CheckIndex(data, index, false)]);                   \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, Res, V##_getitem, (void* self, int32_t index)) {               \
        return Shim<CORE_VEC_ROWS::V##_getitem, CORE_VEC_CORE>([&](auto entry) {                   \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            return Element::Give(data[Ops_##V::CheckIndex(data, index, false)]);                   \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_setitem, (void* self, int32_t index, Arg val)) {     \
        Shim<CORE_VEC_ROWS::V##_setitem, CORE_VEC_CORE>([&](auto entry) {                          \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            data[Ops_##V::CheckIndex(data, index, false)] = Element::Take(val);                    \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_AddRange, (void* self, void* values)) {              \
        Shim<CORE_VEC_ROWS::V##_AddRange, CORE_VEC_CORE>([&](auto entry) {                         \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            Ops_##V::InsertRange(data, static_cast<int32_t>(data.size()),                          \
                                 *Ops_##V::Values(values, entry));                                 \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void*, V##_GetRange,                                           \
                   (void* self, int32_t index, int32_t count)) {                                   \
        return Shim<CORE_VEC_ROWS::V##_GetRange, CORE_VEC_CORE>([&](auto entry) {                  \
            return Ops_##V::GetRange(*Ops_##V::Self(self, entry), index, count);                   \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_Insert, (void* self, int32_t index, Arg x)) {        \
        Shim<CORE_VEC_ROWS::V##_Insert, CORE_VEC_CORE>([&](auto entry) {                           \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            data.insert(data.begin() + Ops_##V::CheckIndex(data, index, true), Element::Take(x));  \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_InsertRange,                                         \
                   (void* self, int32_t index, void* values)) {                                    \
        Shim<CORE_VEC_ROWS::V##_InsertRange, CORE_VEC_CORE>([&](auto entry) {                      \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            Ops_##V::InsertRange(data, index, *Ops_##V::Values(values, entry));                    \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_RemoveAt, (void* self, int32_t index)) {             \
        Shim<CORE_VEC_ROWS::V##_RemoveAt, CORE_VEC_CORE>([&](auto entry) {                         \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            data.erase(data.begin() + Ops_##V::CheckIndex(data, index, false));                    \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_RemoveRange,                                         \
                   (void* self, int32_t index, int32_t count)) {                                   \
        Shim<CORE_VEC_ROWS::V##_RemoveRange, CORE_VEC_CORE>(                                       \
            [&](auto entry) { Ops_##V::RemoveRange(*Ops_##V::Self(self, entry), index, count); }); \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void*, V##_Repeat, (Arg value, int32_t count)) {               \
        return Shim<CORE_VEC_ROWS::V##_Repeat, CORE_VEC_CORE>(                                     \
            [&](auto) { return Ops_##V::Repeat(value, count); });                                  \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_Reverse__SWIG_0, (void* self)) {                     \
        Shim<CORE_VEC_ROWS::V##_Reverse__SWIG_0, CORE_VEC_CORE>([&](auto entry) {                  \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            std::reverse(data.begin(), data.end());                                                \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_Reverse__SWIG_1,                                     \
                   (void* self, int32_t index, int32_t count)) {                                   \
        Shim<CORE_VEC_ROWS::V##_Reverse__SWIG_1, CORE_VEC_CORE>(                                   \
            [&](auto entry) { Ops_##V::Reverse(*Ops_##V::Self(self, entry), index, count); });     \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, void, V##_SetRange,                                            \
                   (void* self, int32_t index, void* values)) {                                    \
        Shim<CORE_VEC_ROWS::V##_SetRange, CORE_VEC_CORE>([&](auto entry) {                         \
            auto& data = *Ops_##V::Self(self, entry);                                              \
            Ops_##V::SetRange(data, index, *Ops_##V::Values(values, entry));                       \
        });                                                                                        \
    }

// Needs CORE_VECTOR_BASE expanded earlier for the same V, since it uses the Ops_ alias defined
// there, and an element type with ==. Contains and Remove pass their bool through
// Control::FromBool to get the int32_t result, whereas the index entries return the position
// itself. A search that finds nothing gives -1, but an entry stopped by misuse or a raised failure
// gives the frame's zero value, so 0 from an index entry means a match at the front only when the
// call went through.
#define CORE_VECTOR_SEARCH(V, Arg)                                                                 \
    CORE_DEFINE_IN(CORE_VEC_MODULE, int32_t, V##_Contains, (void* self, Arg value)) {              \
        return Shim<CORE_VEC_ROWS::V##_Contains, CORE_VEC_CORE>([&](auto entry) {                  \
            return Control::Instance().FromBool(                                                   \
                Ops_##V::IndexOf(*Ops_##V::Self(self, entry), value) >= 0);                        \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, int32_t, V##_IndexOf, (void* self, Arg value)) {               \
        return Shim<CORE_VEC_ROWS::V##_IndexOf, CORE_VEC_CORE>(                                    \
            [&](auto entry) { return Ops_##V::IndexOf(*Ops_##V::Self(self, entry), value); });     \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, int32_t, V##_LastIndexOf, (void* self, Arg value)) {           \
        return Shim<CORE_VEC_ROWS::V##_LastIndexOf, CORE_VEC_CORE>(                                \
            [&](auto entry) { return Ops_##V::LastIndexOf(*Ops_##V::Self(self, entry), value); }); \
    }                                                                                              \
    CORE_DEFINE_IN(CORE_VEC_MODULE, int32_t, V##_Remove, (void* self, Arg value)) {                \
        return Shim<CORE_VEC_ROWS::V##_Remove, CORE_VEC_CORE>([&](auto entry) {                    \
            return Control::Instance().FromBool(                                                   \
                Ops_##V::Remove(*Ops_##V::Self(self, entry), value));                              \
        });                                                                                        \
    }

}  // namespace plat::corepwa
