#pragma once

// A native error code (a value and the category giving it meaning) and the categories.
// Only the value and the message are readable through the bridge.
//
// A category proxy keeps one address per class level of the same native object (each got
// from the core's upcast entry): its own, the `error_category` level and the `noncopyable`
// level. Each operation passes the address of the level that declares it; `error_category`
// getCPtr gives the level the core takes wherever a category argument is expected.

#include <atomic>
#include <cstdint>

#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/common/BaseTypes.h"
#include "CoreSwigUwp/common/CommonPINVOKE.h"

namespace Brindlewave::Swig::common {

class error_category;

class error_code : public OwnedProxy<CommonPINVOKE, rows::delete_error_code> {
public:
    // A new code (value 0); no check, so it succeeds while a failure is pending.
    error_code();
    // A new code of value `ec` in `ecat` (null is the core's argument-null failure).
    error_code(std::int32_t ec, const error_category* ecat);
    // A new copy of `ec` (null is the core's argument-null failure).
    explicit error_code(const error_code* ec);
    error_code(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    error_code(error_code&&) noexcept = default;
    error_code& operator=(error_code&&) noexcept = default;

    [[nodiscard]] std::int32_t value() const;
    [[nodiscard]] Text message() const;
};

// The core's abstract category. No public constructor: the core never lets the program
// destroy a category through this class, so an owning proxy of this level cannot dispose.
class error_category : public noncopyable {
public:
    error_category(void* cPtr, bool cMemoryOwn);
    error_category(error_category&& other) noexcept;
    error_category& operator=(error_category&&) = delete;
    ~error_category() override;

    // The `error_category`-level address.
    [[nodiscard]] static void* getCPtr(const error_category* category) noexcept {
        return category == nullptr ? nullptr : category->categoryCPtr_.load();
    }

    [[nodiscard]] virtual Text name() const;
    [[nodiscard]] virtual Text message(std::int32_t ev) const;

    // Clears this level's address, then the base's. On a proxy marked as owning, clears the
    // mark and throws MethodAccessException ("C++ destructor does not have public access")
    // leaving the address; a second Dispose then succeeds. The destructor swallows that.
    void Dispose() override;

private:
    std::atomic<void*> categoryCPtr_{nullptr};
};

// A concrete category of the core.
class SwigErrorCategory : public error_category {
public:
    // A new category object, owned.
    SwigErrorCategory();
    SwigErrorCategory(void* cPtr, bool cMemoryOwn);
    SwigErrorCategory(SwigErrorCategory&& other) noexcept;
    SwigErrorCategory& operator=(SwigErrorCategory&&) = delete;
    ~SwigErrorCategory() override;

    // The `SwigErrorCategory`-level address.
    [[nodiscard]] static void* getCPtr(const SwigErrorCategory* category) noexcept {
        return category == nullptr ? nullptr : category->swigCategoryCPtr_.load();
    }

    [[nodiscard]] Text name() const override;
    [[nodiscard]] Text message(std::int32_t ev) const override;
    // A new code of this category with value `ev`, owned.
    [[nodiscard]] common::error_code error_code(std::int32_t ev) const;

    // Deletes the object once, through this level's entry, when owned (clearing the shared
    // flag first); then the base levels only clear their addresses.
    void Dispose() override;

private:
    std::atomic<void*> swigCategoryCPtr_{nullptr};
};

}  // namespace Brindlewave::Swig::common
