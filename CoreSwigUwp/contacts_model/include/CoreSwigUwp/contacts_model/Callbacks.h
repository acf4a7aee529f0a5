#pragma once

// The callback families of the core's `contacts_model` module
// (corepwa/contacts_model_callbacks.def): ContactCallback (a contact and an error code),
// ContactVectorCallback, ContactEntryVectorCallback, ContactChangedCallback (an entry and how
// it changed) and CallHistoryRecordVectorCallback (records, an integer and an error code),
// each as X, XImpl and SignalX like the common families. A program function runs on the UI
// thread, posted without waiting (UiThreadDelivery). A contact or entry arrives as an owning
// proxy (none for a null handle); a vector and an error code always arrive as proxies that
// own the copy handed over; a ContactChange without a member passes through as its value.

#include "CoreSwigUwp/Callbacks/Callback.h"
#include "CoreSwigUwp/Callbacks/Delivery.h"
#include "CoreSwigUwp/Callbacks/FamilyTag.h"
#include "CoreSwigUwp/Callbacks/Impl.h"
#include "CoreSwigUwp/Callbacks/Kinds.h"
#include "CoreSwigUwp/Callbacks/Signal.h"
#include "CoreSwigUwp/common/Callbacks.h"
#include "CoreSwigUwp/contacts_model/ContactChange.h"
#include "CoreSwigUwp/contacts_model/ContactVectors.h"
#include "CoreSwigUwp/contacts_model/contacts_modelPINVOKE.h"
#include "corepwa/contacts_model_callbacks.h"

namespace Brindlewave::Swig {

template <>
struct ProxyOf<kinds::Contact> {
    using type = contacts_model::Contact;
};
template <>
struct ProxyOf<kinds::ContactEntry> {
    using type = contacts_model::ContactEntry;
};
template <>
struct ProxyOf<kinds::ContactVector> {
    using type = contacts_model::ContactVector;
};
template <>
struct ProxyOf<kinds::ContactEntryVector> {
    using type = contacts_model::ContactEntryVector;
};
template <>
struct ProxyOf<kinds::CallHistoryRecordVector> {
    using type = contacts_model::CallHistoryRecordVector;
};
template <>
struct EnumOf<kinds::ContactChange> {
    using type = contacts_model::ContactChange;
};

namespace contacts_model {
#define CORE_CALLBACK(X, R, ...) \
    BRINDLEWAVE_SWIG_CALLBACK_FAMILY(contacts_model, X, contacts_modelPINVOKE, UiThreadDelivery)
#include "corepwa/contacts_model_callbacks.def"
}  // namespace contacts_model

#define CORE_CALLBACK(X, R, ...) BRINDLEWAVE_SWIG_CALLBACK_TAG_OF(contacts_model, X)
#include "corepwa/contacts_model_callbacks.def"

}  // namespace Brindlewave::Swig
