/*
 * Expands a model class's field table into getter and setter bodies that call the core through the
 * entry table. The kind of each field picks a CONTACTS_DEFINE_ macro, and those reduce to four
 * shapes: text, number, borrowed view and JSON handle. The bodies name Text, common and detail
 * unqualified, so they are expanded inside the contacts_model namespace.
 */
#pragma once

// The definitions of the accessors ModelAccessors.h declares, for class `Cls` of the entry
// table (its rows named `Row` + "_<name>_get/_set"): the includer expands SMS_FIELD(kind,
// name) to CONTACTS_DEFINE_##kind(Cls, Row, name).

#include "CoreSwigUwp/contacts_model/ModelAccessors.h"
#include "CoreSwigUwp/contacts_model/contacts_modelPINVOKE.h"

namespace Brindlewave::Swig::contacts_model::detail {

// A borrowed view inside a model object; none for a null address.
template <class View, class Row, class... Args>
[[nodiscard]] std::shared_ptr<View> ReadView(Args... args) {
    void* address = contacts_modelPINVOKE::Call<Row>(args...);
    // `false` leaves ownership with the model object: dropping the last shared_ptr ends the proxy,
    // not the core's memory, so the view is usable only while that object lives.
    auto view = address == nullptr ? nullptr : std::make_shared<View>(address, false);
    // Runs for a null address too, so a failure during the read is not mistaken for a missing
    // value.
    contacts_modelPINVOKE::CheckAfter<Row>();
    return view;
}

}  // namespace Brindlewave::Swig::contacts_model::detail

// Pastes the row's type name: Contact, handle and get give rows::Contact_handle_get. A field name
// must therefore match the core's row exactly.
#define CONTACTS_ROW_OF(Row, name, op) ::Brindlewave::Swig::contacts_model::rows::Row##_##name##_##op
// `Arg` is an expression over the setter's parameter `value`, pasted into the call itself, so a
// temporary it creates lives until the core returns.
#define CONTACTS_DEFINE_TEXT(Cls, Row, name, Arg)                                          \
    Text Cls::name() const {                                                               \
        return contacts_modelPINVOKE::InvokeText<CONTACTS_ROW_OF(Row, name, get)>(CPtr()); \
    }                                                                                      \
    void Cls::name(const Text& value) {                                                    \
        contacts_modelPINVOKE::Invoke<CONTACTS_ROW_OF(Row, name, set)>(CPtr(), Arg);       \
    }
#define CONTACTS_DEFINE_WStr(Cls, Row, name) CONTACTS_DEFINE_TEXT(Cls, Row, name, WideArg(value).get())
#define CONTACTS_DEFINE_NStr(Cls, Row, name) CONTACTS_DEFINE_TEXT(Cls, Row, name, NarrowArg(value))
// Numbers cross as 32-bit integers and are cast back on reading. Type::Dialed is written as 3, and
// a 7 from the core comes back as a Type without an enumerator, not as an error.
#define CONTACTS_DEFINE_NUMBER(Cls, Row, name, T)                                           \
    T Cls::name() const {                                                                   \
        return static_cast<T>(                                                              \
            contacts_modelPINVOKE::Invoke<CONTACTS_ROW_OF(Row, name, get)>(CPtr()));        \
    }                                                                                       \
    void Cls::name(T value) {                                                               \
        contacts_modelPINVOKE::Invoke<CONTACTS_ROW_OF(Row, name, set)>(                     \
            CPtr(), static_cast<std::int32_t>(value));                                      \
    }
#define CONTACTS_DEFINE_I32(Cls, Row, name) CONTACTS_DEFINE_NUMBER(Cls, Row, name, std::int32_t)
#define CONTACTS_DEFINE_CallType(Cls, Row, name) CONTACTS_DEFINE_NUMBER(Cls, Row, name, Cls::Type)
// The setter passes only the handle of `value`; the caller keeps its proxy and the ownership with
// it.
#define CONTACTS_DEFINE_VIEW(Cls, Row, name, View)                                           \
    std::shared_ptr<View> Cls::name() const {                                                \
        return detail::ReadView<View, CONTACTS_ROW_OF(Row, name, get)>(CPtr());              \
    }                                                                                        \
    void Cls::name(const View* value) {                                                      \
        contacts_modelPINVOKE::Invoke<CONTACTS_ROW_OF(Row, name, set)>(                      \
            CPtr(), ProxyBase::getCPtr(value));                                              \
    }
#define CONTACTS_DEFINE_Bytes(Cls, Row, name) CONTACTS_DEFINE_VIEW(Cls, Row, name, common::ByteVector)
#define CONTACTS_DEFINE_Map(Cls, Row, name) \
    CONTACTS_DEFINE_VIEW(Cls, Row, name, common::MapStringWString)
#define CONTACTS_DEFINE_Stamp(Cls, Row, name) CONTACTS_DEFINE_VIEW(Cls, Row, name, Cls::Timestamp)
// Returns the handle by value in an optional, as it owns nothing that would need shared ownership.
// The check comes before the null test, so nullopt means the core gave no address, not that the
// read failed.
#define CONTACTS_DEFINE_Json(Cls, Row, name)                                                 \
    std::optional<SWIGTYPE_p_boost__shared_ptrT_Json__Value_t> Cls::name() const {           \
        void* address = contacts_modelPINVOKE::Call<CONTACTS_ROW_OF(Row, name, get)>(CPtr()); \
        contacts_modelPINVOKE::CheckAfter<CONTACTS_ROW_OF(Row, name, get)>();                \
        if (address == nullptr) return std::nullopt;                                         \
        return SWIGTYPE_p_boost__shared_ptrT_Json__Value_t(address, false);                  \
    }                                                                                        \
    void Cls::name(const SWIGTYPE_p_boost__shared_ptrT_Json__Value_t* value) {               \
        contacts_modelPINVOKE::Invoke<CONTACTS_ROW_OF(Row, name, set)>(                      \
            CPtr(), SWIGTYPE_p_boost__shared_ptrT_Json__Value_t::getCPtr(value));            \
    }
