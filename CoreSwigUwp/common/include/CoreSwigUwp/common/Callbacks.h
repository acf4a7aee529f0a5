#pragma once

// The 66 callback families of the core's `common` module, made from its table
// (corepwa/common_callbacks.def). For each signature X:
//   XTag           the family's tag: its ABI shape, its module runtime, its delivery (the UI
//                  thread) and its 17 entries
//   X              Callback<XTag>, the callback function object, with X::Delegate, X::Function
//                  (the program function of the handler form) and X::ImplPrivate
//   XImpl          Impl<XTag>, the director class
//   SignalX        Signal<XTag>, the signal proxy
// Families with the same parameter list stay distinct types; their program functions share one.

#include <string_view>
#include <type_traits>

#include "CoreSwigUwp/Callbacks/Callback.h"
#include "CoreSwigUwp/Callbacks/Delivery.h"
#include "CoreSwigUwp/Callbacks/FamilyTag.h"
#include "CoreSwigUwp/Callbacks/Impl.h"
#include "CoreSwigUwp/Callbacks/Kinds.h"
#include "CoreSwigUwp/Callbacks/Signal.h"
#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/Containers.h"
#include "CoreSwigUwp/common/error_code.h"
#include "corepwa/common_callbacks.h"

namespace Brindlewave::Swig {

template <>
struct ProxyOf<kinds::error_code> {
    using type = common::error_code;
};
template <>
struct ProxyOf<kinds::ByteVector> {
    using type = common::ByteVector;
};
template <>
struct ProxyOf<kinds::MapStringString> {
    using type = common::MapStringString;
};
template <>
struct ProxyOf<kinds::MapStringWString> {
    using type = common::MapStringWString;
};
template <>
struct ProxyOf<kinds::MapUintWString> {
    using type = common::MapUintWString;
};
template <>
struct ProxyOf<kinds::MapWstringWstring> {
    using type = common::MapWstringWstring;
};

// The error code the core keeps (a constant reference): a proxy that borrows it, valid
// during the reverse call only. A delivery queued for later takes its own copy first, on the
// core's thread (new_error_code__SWIG_2); a null one stays null.
template <>
struct KindTraits<kinds::BrwErrorCode> {
    using Program = std::shared_ptr<common::error_code>;
    static Program FromCore(void* address) {
        return std::make_shared<common::error_code>(address, false);
    }
    class Arg {
    public:
        explicit Arg(const Program& code) noexcept : code_(code) {}
        [[nodiscard]] void* get() const noexcept { return ProxyBase::getCPtr(code_.get()); }

    private:
        Program code_;
    };
    static Program ForDeferral(Program code) {
        if (!code || code->CPtr() == nullptr) {
            return code;
        }
        return std::make_shared<common::error_code>(code.get());
    }
};

namespace common {

#define CORE_CALLBACK(X, R, ...) \
    BRINDLEWAVE_SWIG_CALLBACK_FAMILY(common, X, CommonPINVOKE, UiThreadDelivery)
#include "corepwa/common_callbacks.def"

// Equal parameter lists, distinct families; their program functions are one type.
static_assert(!std::is_same_v<AddressCallback, StringCallback>);
static_assert(!std::is_same_v<AddressErrorCodeCallback, StringWithErrorCallback>);
static_assert(!std::is_same_v<DoubleAddressErrorCodeCallback, TwoStringErrorCodeCallback>);
static_assert(!std::is_same_v<AddressCallback::Delegate, StringCallback::Delegate>);
static_assert(std::is_same_v<AddressCallback::Function, StringCallback::Function>);
static_assert(std::is_same_v<ErrorCodeCallback::Function, ErrorCodeConstRefCallback::Function>);

// The only checked rows of a family: the copy, and the calls passing a borrowed error code.
static_assert(rows::new_StringCallback__SWIG_0::checks &&
              !rows::new_StringCallback__SWIG_1::checks);
static_assert(!rows::StringCallback_call::checks && !rows::SignalErrorCodeCallback_call::checks);
static_assert(rows::ErrorCodeConstRefCallback_call::checks &&
              rows::SignalErrorCodeConstRefCallback_call::checks);

}  // namespace common

#define CORE_CALLBACK(X, R, ...) BRINDLEWAVE_SWIG_CALLBACK_TAG_OF(common, X)
#include "corepwa/common_callbacks.def"

}  // namespace Brindlewave::Swig
