#pragma once

// The definitions of the accessors ModelAccessors.h declares, for class `Cls` of the entry
// table: the includer expands SMS_FIELD(kind, name) to SMS_DEFINE_##kind(Cls, name).

#include "CoreSwigUwp/sms_model/ModelAccessors.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"

namespace Brindlewave::Swig::sms_model::detail {

// A borrowed view of a list inside a model object; none for a null address.
template <class View, class Row, class... Args>
[[nodiscard]] std::shared_ptr<View> ReadView(Args... args) {
    void* address = sms_modelPINVOKE::Call<Row>(args...);
    auto view = address == nullptr ? nullptr : std::make_shared<View>(address, false);
    sms_modelPINVOKE::CheckAfter<Row>();
    return view;
}

}  // namespace Brindlewave::Swig::sms_model::detail

#define SMS_ROW_OF(Cls, name, op) ::Brindlewave::Swig::sms_model::rows::Cls##_##name##_##op
#define SMS_DEFINE_TEXT(Cls, name, Arg)                                          \
    Text Cls::name() const {                                                     \
        return sms_modelPINVOKE::InvokeText<SMS_ROW_OF(Cls, name, get)>(CPtr()); \
    }                                                                            \
    void Cls::name(const Text& value) {                                          \
        sms_modelPINVOKE::Invoke<SMS_ROW_OF(Cls, name, set)>(CPtr(), Arg);       \
    }
#define SMS_DEFINE_WStr(Cls, name) SMS_DEFINE_TEXT(Cls, name, WideArg(value).get())
#define SMS_DEFINE_NStr(Cls, name) SMS_DEFINE_TEXT(Cls, name, NarrowArg(value))
#define SMS_DEFINE_NUMBER(Cls, name, T)                                                         \
    T Cls::name() const {                                                                       \
        return static_cast<T>(sms_modelPINVOKE::Invoke<SMS_ROW_OF(Cls, name, get)>(CPtr()));    \
    }                                                                                           \
    void Cls::name(T value) {                                                                   \
        sms_modelPINVOKE::Invoke<SMS_ROW_OF(Cls, name, set)>(CPtr(),                            \
                                                             static_cast<std::int32_t>(value)); \
    }
#define SMS_DEFINE_U16(Cls, name)                                            \
    std::uint16_t Cls::name() const {                                        \
        return sms_modelPINVOKE::Invoke<SMS_ROW_OF(Cls, name, get)>(CPtr()); \
    }                                                                        \
    void Cls::name(std::uint16_t value) {                                    \
        sms_modelPINVOKE::Invoke<SMS_ROW_OF(Cls, name, set)>(CPtr(), value); \
    }
#define SMS_DEFINE_I32(Cls, name) SMS_DEFINE_NUMBER(Cls, name, std::int32_t)
#define SMS_DEFINE_Status(Cls, name) SMS_DEFINE_NUMBER(Cls, name, Cls::Status)
#define SMS_DEFINE_Type(Cls, name) SMS_DEFINE_NUMBER(Cls, name, Cls::Type)
#define SMS_DEFINE_Bool(Cls, name)                                                   \
    bool Cls::name() const {                                                         \
        return sms_modelPINVOKE::InvokeBool<SMS_ROW_OF(Cls, name, get)>(CPtr());     \
    }                                                                                \
    void Cls::name(bool value) {                                                     \
        sms_modelPINVOKE::Invoke<SMS_ROW_OF(Cls, name, set)>(CPtr(), value ? 1 : 0); \
    }
#define SMS_DEFINE_VIEW(Cls, name, View)                                                         \
    std::shared_ptr<View> Cls::name() const {                                                    \
        return detail::ReadView<View, SMS_ROW_OF(Cls, name, get)>(CPtr());                       \
    }                                                                                            \
    void Cls::name(const View* value) {                                                          \
        sms_modelPINVOKE::Invoke<SMS_ROW_OF(Cls, name, set)>(CPtr(), ProxyBase::getCPtr(value)); \
    }
#define SMS_DEFINE_Bytes(Cls, name) SMS_DEFINE_VIEW(Cls, name, common::ByteVector)
#define SMS_DEFINE_Strs(Cls, name) SMS_DEFINE_VIEW(Cls, name, common::StringVector)
#define SMS_DEFINE_WStrs(Cls, name) SMS_DEFINE_VIEW(Cls, name, common::WStringVector)
