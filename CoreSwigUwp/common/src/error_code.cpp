/*
 * Wraps the core's error codes and error categories as proxies. A category proxy keeps one address
 * per class level, each derived from the one below by an upcast row, and calls on a level use that
 * level's address. Disposal runs from the most derived level down to the base, with the levels
 * sharing one ownership flag and one mutex, so whichever level deals with ownership first settles
 * it for the rest.
 */
#include "CoreSwigUwp/common/error_code.h"

#include "plat/Exception.h"

namespace Brindlewave::Swig::common {
namespace {

constexpr const char* kNoPublicDestructor = "C++ destructor does not have public access";

// A null address stays null without entering the core, so an empty proxy can still be built at
// every level.
void* UpcastCategory(void* cPtr) {
    return cPtr == nullptr ? nullptr : CommonPINVOKE::Invoke<rows::error_category_SWIGUpcast>(cPtr);
}

void* UpcastSwigCategory(void* cPtr) {
    return cPtr == nullptr ? nullptr
                           : CommonPINVOKE::Invoke<rows::SwigErrorCategory_SWIGUpcast>(cPtr);
}

}  // namespace

// ---- error_code -------------------------------------------------------------------------
error_code::error_code()
    : OwnedProxy(CommonPINVOKE::Invoke<rows::new_error_code__SWIG_0>(), true) {}

error_code::error_code(std::int32_t ec, const error_category* ecat)
    : OwnedProxy(
          CommonPINVOKE::Call<rows::new_error_code__SWIG_1>(ec, error_category::getCPtr(ecat)),
          true) {
    // Checked only once the base owns the result, so a throw here still runs the base's destructor
    // on it.
    CommonPINVOKE::CheckAfter<rows::new_error_code__SWIG_1>();
}

error_code::error_code(const error_code* ec)
    : OwnedProxy(CommonPINVOKE::Call<rows::new_error_code__SWIG_2>(ProxyBase::getCPtr(ec)), true) {
    CommonPINVOKE::CheckAfter<rows::new_error_code__SWIG_2>();
}

std::int32_t error_code::value() const {
    return CommonPINVOKE::Invoke<rows::error_code_value>(CPtr());
}

Text error_code::message() const {
    return CommonPINVOKE::InvokeText<rows::error_code_message>(CPtr());
}

// ---- error_category ---------------------------------------------------------------------
error_category::error_category(void* cPtr, bool cMemoryOwn)
    : noncopyable(UpcastCategory(cPtr), cMemoryOwn), categoryCPtr_(cPtr) {}

// Moving `other` into the base consumes only its base part, so its own address can still be read
// afterwards. The exchange leaves null there, and the source's Dispose then skips this level.
error_category::error_category(error_category&& other) noexcept
    : noncopyable(std::move(other)), categoryCPtr_(other.categoryCPtr_.exchange(nullptr)) {}

error_category::~error_category() {
    try {
        error_category::Dispose();
    } catch (...) {
        // An owning proxy of this level cannot delete its object; at destruction that is
        // not worth ending the process for.
    }
}

Text error_category::name() const {
    return CommonPINVOKE::InvokeText<rows::error_category_name>(categoryCPtr_.load());
}

Text error_category::message(std::int32_t ev) const {
    return CommonPINVOKE::InvokeText<rows::error_category_message>(categoryCPtr_.load(), ev);
}

void error_category::Dispose() {
    {
        std::lock_guard lock(Mutex());
        if (categoryCPtr_.load() != nullptr) {
            if (OwnsNative()) {
                // Ownership goes before the throw, so the failure is raised once: a second Dispose
                // finds nothing owned, clears the address and carries on to the base.
                ClearOwnership();
                throw plat::MethodAccessException(kNoPublicDestructor);
            }
            categoryCPtr_.store(nullptr);
        }
    }
    // The lock has been released by now, leaving the base free to take the same mutex.
    noncopyable::Dispose();
}

// ---- SwigErrorCategory ------------------------------------------------------------------
SwigErrorCategory::SwigErrorCategory()
    : SwigErrorCategory(CommonPINVOKE::Invoke<rows::new_SwigErrorCategory>(), true) {}

// `cPtr` is the most derived address; the upcast supplies the one the category level stores, since
// a C++ base subobject may sit at a different address.
SwigErrorCategory::SwigErrorCategory(void* cPtr, bool cMemoryOwn)
    : error_category(UpcastSwigCategory(cPtr), cMemoryOwn), swigCategoryCPtr_(cPtr) {}

SwigErrorCategory::SwigErrorCategory(SwigErrorCategory&& other) noexcept
    : error_category(std::move(other)),
      swigCategoryCPtr_(other.swigCategoryCPtr_.exchange(nullptr)) {}

SwigErrorCategory::~SwigErrorCategory() {
    try {
        SwigErrorCategory::Dispose();
    } catch (...) {
        // Nothing to tell a destructor's caller.
    }
}

Text SwigErrorCategory::name() const {
    return CommonPINVOKE::InvokeText<rows::SwigErrorCategory_name>(swigCategoryCPtr_.load());
}

Text SwigErrorCategory::message(std::int32_t ev) const {
    return CommonPINVOKE::InvokeText<rows::SwigErrorCategory_message>(swigCategoryCPtr_.load(), ev);
}

common::error_code SwigErrorCategory::error_code(std::int32_t ev) const {
    // The qualifier is needed because the plain name finds this member function inside the class.
    // The returned proxy owns its native code.
    return common::error_code(
        CommonPINVOKE::Invoke<rows::SwigErrorCategory_error_code>(swigCategoryCPtr_.load(), ev),
        true);
}

void SwigErrorCategory::Dispose() {
    {
        std::lock_guard lock(Mutex());
        if (void* address = swigCategoryCPtr_.load()) {
            if (OwnsNative()) {
                // Clearing ownership first matters twice. If the delete throws, a later Dispose
                // will not delete again, and the category level below, which throws for an owned
                // object, sees nothing owned.
                ClearOwnership();
                CommonPINVOKE::Invoke<rows::delete_SwigErrorCategory>(address);
            }
            swigCategoryCPtr_.store(nullptr);
        }
    }
    error_category::Dispose();
}

}  // namespace Brindlewave::Swig::common
