#pragma once

// A list proxy over one of the core's growable arrays. The proxy holds no copy of the
// elements: every read, write, count and search is one native call, nothing is cached.
//
// One template serves every vector of the bridge; `Traits` names the module's runtime, the
// vector's entries (BRINDLEWAVE_SWIG_VECTOR_ROWS, and BRINDLEWAVE_SWIG_VECTOR_SEARCH_ROWS
// when `has_search`), and how an element crosses (`Element`, see ContainerElements.h).
//
// Failures: the members marked "checked" throw a failure the core raised during their call;
// the others leave it pending on the thread for the next checked member. Bad indexes, counts
// and ranges and null vector arguments are the core's to report; the proxy itself checks only
// `SetCapacity` and `CopyTo`, with the messages and parameter names below.
//
// Counts are the core's unsigned 32-bit sizes with their bits read as int32_t.
//
// Threads: no lock beyond Dispose (ProxyBase); a walk, a CopyTo or SetCapacity reads the
// count and the elements in separate calls and sees another thread's change part-way.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/common/ContainerElements.h"
#include "CoreSwigUwp/common/EnumeratorIterator.h"
#include "plat/Exception.h"

// The row types of vector `V` in the entry table namespace `rowsNs`, as Traits members.
#define BRINDLEWAVE_SWIG_VECTOR_ROWS(rowsNs, V)      \
    using New0 = rowsNs::new_##V##__SWIG_0;          \
    using New1 = rowsNs::new_##V##__SWIG_1;          \
    using New2 = rowsNs::new_##V##__SWIG_2;          \
    using Delete = rowsNs::delete_##V;               \
    using ClearRow = rowsNs::V##_Clear;              \
    using AddRow = rowsNs::V##_Add;                  \
    using Size = rowsNs::V##_size;                   \
    using CapacityRow = rowsNs::V##_capacity;        \
    using Reserve = rowsNs::V##_reserve;             \
    using GetItemCopy = rowsNs::V##_getitemcopy;     \
    using GetItem = rowsNs::V##_getitem;             \
    using SetItem = rowsNs::V##_setitem;             \
    using AddRangeRow = rowsNs::V##_AddRange;        \
    using GetRangeRow = rowsNs::V##_GetRange;        \
    using InsertRow = rowsNs::V##_Insert;            \
    using InsertRangeRow = rowsNs::V##_InsertRange;  \
    using RemoveAtRow = rowsNs::V##_RemoveAt;        \
    using RemoveRangeRow = rowsNs::V##_RemoveRange;  \
    using RepeatRow = rowsNs::V##_Repeat;            \
    using ReverseAll = rowsNs::V##_Reverse__SWIG_0;  \
    using ReverseSpan = rowsNs::V##_Reverse__SWIG_1; \
    using SetRangeRow = rowsNs::V##_SetRange

#define BRINDLEWAVE_SWIG_VECTOR_SEARCH_ROWS(rowsNs, V) \
    using ContainsRow = rowsNs::V##_Contains;          \
    using IndexOfRow = rowsNs::V##_IndexOf;            \
    using LastIndexOfRow = rowsNs::V##_LastIndexOf;    \
    using RemoveRow = rowsNs::V##_Remove

namespace Brindlewave::Swig::common {

namespace container_messages {
inline constexpr const char* kNotStarted = "Enumeration not started.";
inline constexpr const char* kFinished = "Enumeration finished.";
inline constexpr const char* kModified = "Collection modified.";
inline constexpr const char* kLessThanZero = "Value is less than zero";
inline constexpr const char* kTooLarge = "Number of elements to copy is too large.";
}  // namespace container_messages

namespace detail {

[[noreturn]] inline void ThrowLessThanZero(const char* paramName) {
    throw plat::ArgumentOutOfRangeException(container_messages::kLessThanZero, paramName, nullptr);
}
[[noreturn]] inline void ThrowTooLarge() {
    throw plat::ArgumentException(container_messages::kTooLarge);
}
[[noreturn]] inline void ThrowInvalidOperation(const char* message) {
    throw plat::InvalidOperationException(message);
}

// Whether the table checks after the rows exactly where the vector family does; a drifted
// table fails to compile here instead of changing which members throw.
// The empty constructor and Add check in some modules' vectors (a vector of shared objects)
// and not in others; the proxy calls both through Invoke, so either works.
template <class T>
inline constexpr bool kVectorRowsChecked =
    T::New1::checks && T::New2::checks && !T::Delete::checks &&
    !T::ClearRow::checks && !T::Size::checks && !T::CapacityRow::checks &&
    !T::Reserve::checks && T::GetItemCopy::checks && T::GetItem::checks && T::SetItem::checks &&
    T::AddRangeRow::checks && T::GetRangeRow::checks && T::InsertRow::checks &&
    T::InsertRangeRow::checks && T::RemoveAtRow::checks && T::RemoveRangeRow::checks &&
    T::RepeatRow::checks && !T::ReverseAll::checks && T::ReverseSpan::checks &&
    T::SetRangeRow::checks;

template <class T>
inline constexpr bool kSearchRowsUnchecked = !T::ContainsRow::checks && !T::IndexOfRow::checks &&
                                             !T::LastIndexOfRow::checks && !T::RemoveRow::checks;

}  // namespace detail

template <class T>
concept VectorTraits = ContainerElement<typename T::Element> && requires {
    typename T::Runtime;
    { T::has_search } -> std::convertible_to<bool>;
};

template <class Traits>
class VectorEnumerator;

// The traits are checked when the class is instantiated, not where it is named, so a vector
// may be named before its traits are complete.
template <class Traits>
class VectorProxy : public OwnedProxy<typename Traits::Runtime, typename Traits::Delete> {
    static_assert(VectorTraits<Traits>);
    using Base = OwnedProxy<typename Traits::Runtime, typename Traits::Delete>;
    using Runtime = typename Traits::Runtime;
    using Element = typename Traits::Element;
    static_assert(detail::kVectorRowsChecked<Traits>);

public:
    using value_type = typename Element::value_type;
    using param_type = typename Element::param_type;
    using Enumerator = VectorEnumerator<Traits>;
    using traits_type = Traits;

    // A new empty native array, owned (checked where the table says; the array is released
    // with the throw).
    VectorProxy() : Base(Runtime::template Call<typename Traits::New0>(), true) {
        Runtime::template CheckAfter<typename Traits::New0>();
    }
    // A native copy of `other`, owned (checked: null is the core's to report).
    explicit VectorProxy(const VectorProxy* other)
        : Base(Runtime::template Call<typename Traits::New1>(ProxyBase::getCPtr(other)), true) {
        Runtime::template CheckAfter<typename Traits::New1>();
    }
    // A new empty array with room for `capacity` elements, owned (checked).
    explicit VectorProxy(std::int32_t capacity)
        : Base(Runtime::template Call<typename Traits::New2>(capacity), true) {
        Runtime::template CheckAfter<typename Traits::New2>();
    }
    // A new array holding `values` in order: an empty array, then Add per element.
    explicit VectorProxy(std::span<const value_type> values) : VectorProxy() {
        for (const auto& value : values) {
            Add(Element::ToParam(value));
        }
    }
    VectorProxy(void* cPtr, bool cMemoryOwn) noexcept : Base(cPtr, cMemoryOwn) {}
    VectorProxy(VectorProxy&&) noexcept = default;
    VectorProxy& operator=(VectorProxy&&) noexcept = default;

    [[nodiscard]] bool IsFixedSize() const noexcept { return false; }
    [[nodiscard]] bool IsReadOnly() const noexcept { return false; }
    [[nodiscard]] bool IsSynchronized() const noexcept { return false; }

    [[nodiscard]] std::int32_t Count() const {
        return static_cast<std::int32_t>(Runtime::template Invoke<typename Traits::Size>(Self()));
    }
    [[nodiscard]] std::int32_t Capacity() const {
        return static_cast<std::int32_t>(
            Runtime::template Invoke<typename Traits::CapacityRow>(Self()));
    }
    // Below the current size (every negative value included): argument-out-of-range
    // "Capacity". Otherwise asks the core to make room; that call is not checked.
    void SetCapacity(std::int32_t value) {
        const std::int64_t size = Runtime::template Invoke<typename Traits::Size>(Self());
        if (static_cast<std::int64_t>(value) < size) {
            throw plat::ArgumentOutOfRangeException(plat::ArgumentOutOfRangeException().Message(),
                                                    "Capacity", nullptr);
        }
        Runtime::template Invoke<typename Traits::Reserve>(Self(),
                                                           static_cast<std::uint32_t>(value));
    }

    // The element at `index` (checked).
    [[nodiscard]] value_type get(std::int32_t index) const {
        return Element::template Read<Runtime, typename Traits::GetItem>(Self(), index);
    }
    [[nodiscard]] value_type operator[](std::int32_t index) const { return get(index); }
    // Replaces the element at `index` (checked).
    void set(std::int32_t index, param_type value) {
        Runtime::template Invoke<typename Traits::SetItem>(Self(), index, Element::Arg(value));
    }

    void Add(param_type value) {
        Runtime::template Invoke<typename Traits::AddRow>(Self(), Element::Arg(value));
    }
    void Clear() { Runtime::template Invoke<typename Traits::ClearRow>(Self()); }
    // Appends the elements of `values` (checked).
    void AddRange(const VectorProxy* values) {
        Runtime::template Invoke<typename Traits::AddRangeRow>(Self(), ProxyBase::getCPtr(values));
    }
    // A new owned array of `count` elements from `index` (checked); none when the core gives
    // no array.
    [[nodiscard]] std::optional<VectorProxy> GetRange(std::int32_t index,
                                                      std::int32_t count) const {
        return Owned<typename Traits::GetRangeRow>(Self(), index, count);
    }
    void Insert(std::int32_t index, param_type value) {
        Runtime::template Invoke<typename Traits::InsertRow>(Self(), index, Element::Arg(value));
    }
    void InsertRange(std::int32_t index, const VectorProxy* values) {
        Runtime::template Invoke<typename Traits::InsertRangeRow>(Self(), index,
                                                                  ProxyBase::getCPtr(values));
    }
    void RemoveAt(std::int32_t index) {
        Runtime::template Invoke<typename Traits::RemoveAtRow>(Self(), index);
    }
    void RemoveRange(std::int32_t index, std::int32_t count) {
        Runtime::template Invoke<typename Traits::RemoveRangeRow>(Self(), index, count);
    }
    // A new owned array of `count` copies of `value` (checked); none when the core gives none.
    [[nodiscard]] static std::optional<VectorProxy> Repeat(param_type value, std::int32_t count) {
        return Owned<typename Traits::RepeatRow>(Element::Arg(value), count);
    }
    void Reverse() { Runtime::template Invoke<typename Traits::ReverseAll>(Self()); }
    void Reverse(std::int32_t index, std::int32_t count) {
        Runtime::template Invoke<typename Traits::ReverseSpan>(Self(), index, count);
    }
    // Overwrites elements from `index` with those of `values` (checked).
    void SetRange(std::int32_t index, const VectorProxy* values) {
        Runtime::template Invoke<typename Traits::SetRangeRow>(Self(), index,
                                                               ProxyBase::getCPtr(values));
    }

    // Searches by the core's equality; none of them checks.
    [[nodiscard]] bool Contains(param_type value) const requires Traits::has_search {
        static_assert(detail::kSearchRowsUnchecked<Traits>);
        return Runtime::template InvokeBool<typename Traits::ContainsRow>(Self(),
                                                                          Element::Arg(value));
    }
    [[nodiscard]] std::int32_t IndexOf(param_type value) const requires Traits::has_search {
        return Runtime::template Invoke<typename Traits::IndexOfRow>(Self(), Element::Arg(value));
    }
    [[nodiscard]] std::int32_t LastIndexOf(param_type value) const requires Traits::has_search {
        return Runtime::template Invoke<typename Traits::LastIndexOfRow>(Self(),
                                                                         Element::Arg(value));
    }
    bool Remove(param_type value) requires Traits::has_search {
        return Runtime::template InvokeBool<typename Traits::RemoveRow>(Self(),
                                                                        Element::Arg(value));
    }

    // Copies `count` elements from `index` to `array` from `arrayIndex`. Checks, in order,
    // before anything is copied: a negative `index`, `arrayIndex`, `count` (argument-out-of-
    // range "Value is less than zero"), then a range past the vector's count or the array's
    // end (argument, "Number of elements to copy is too large."). Bounds are summed in 64
    // bits, so no sum wraps past the check. Each element is read with the checked copy read;
    // a failure stops the copy and keeps what was stored before it.
    void CopyTo(std::int32_t index, std::span<value_type> array, std::int32_t arrayIndex,
                std::int32_t count) const {
        if (index < 0) {
            detail::ThrowLessThanZero("index");
        }
        if (arrayIndex < 0) {
            detail::ThrowLessThanZero("arrayIndex");
        }
        if (count < 0) {
            detail::ThrowLessThanZero("count");
        }
        if (std::int64_t{index} + count > Count() ||
            std::int64_t{arrayIndex} + count > static_cast<std::int64_t>(array.size())) {
            detail::ThrowTooLarge();
        }
        for (std::int32_t i = 0; i < count; ++i) {
            array[static_cast<std::size_t>(arrayIndex + i)] =
                Element::template Read<Runtime, typename Traits::GetItemCopy>(Self(), index + i);
        }
    }
    void CopyTo(std::span<value_type> array) const { CopyTo(0, array, 0, Count()); }
    void CopyTo(std::span<value_type> array, std::int32_t arrayIndex) const {
        CopyTo(0, array, arrayIndex, Count());
    }

    // A new enumerator over this vector, which must outlive it and stay where it is.
    [[nodiscard]] Enumerator GetEnumerator() const { return Enumerator(*this); }
    [[nodiscard]] EnumeratorIterator<Enumerator> begin() const {
        return EnumeratorIterator<Enumerator>(GetEnumerator());
    }
    [[nodiscard]] std::default_sentinel_t end() const noexcept { return {}; }

private:
    [[nodiscard]] void* Self() const noexcept { return this->CPtr(); }

    // Wraps the address the row returns as owned before the row's check, so a throwing check
    // deletes it.
    template <class Row, class... Args>
    [[nodiscard]] static std::optional<VectorProxy> Owned(Args&&... args) {
        void* address = Runtime::template Call<Row>(std::forward<Args>(args)...);
        std::optional<VectorProxy> result;
        if (address != nullptr) {
            result.emplace(address, true);
        }
        Runtime::template CheckAfter<Row>();
        return result;
    }
};

// Walks a vector by index. The count is taken once when the enumerator is made and never
// refreshed: a later change of the count ends the walk ("Collection modified."), a change of
// an element's value is not seen. The current element is kept apart from its presence, so a
// none element (a none string, a none object) is a valid element returned as none.
template <class Traits>
class VectorEnumerator {
public:
    using Vector = VectorProxy<Traits>;
    using value_type = typename Vector::value_type;

    explicit VectorEnumerator(const Vector& collection)
        : collectionRef_(&collection), currentSize_(collection.Count()) {}

    // Reads the count once; moves on only while the next index is below it and it still
    // equals the count taken at the start, then reads the element (checked). At the end the
    // position moves past the last element; after a change of the count it stays.
    bool MoveNext() {
        const std::int32_t size = collectionRef_->Count();
        const bool moveOkay = std::int64_t{currentIndex_} + 1 < size && size == currentSize_;
        currentObject_.reset();
        if (!moveOkay) {
            if (size == currentSize_) {
                currentIndex_ = currentSize_;
            }
            return false;
        }
        ++currentIndex_;
        currentObject_.emplace(collectionRef_->get(currentIndex_));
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

    // Back to the start; then "Collection modified." when the count differs from the one
    // taken at the start (the reset has happened either way).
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
    const Vector* collectionRef_;
    std::int32_t currentIndex_ = -1;
    std::optional<value_type> currentObject_;
    std::int32_t currentSize_;
};

}  // namespace Brindlewave::Swig::common
