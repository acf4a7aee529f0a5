#pragma once

// The list proxies over the core's arrays of contacts, phonebook headers and call-history
// records (see VectorProxy.h), without search members (the elements have no equality). Every
// read gives a new proxy owning its own counted reference (none for a null element); a new
// Contact proxy starts without a decoded picture. A write passes the element's handle.

#include "CoreSwigUwp/common/VectorProxy.h"
#include "CoreSwigUwp/contacts_model/CallHistoryRecord.h"
#include "CoreSwigUwp/contacts_model/Contact.h"
#include "CoreSwigUwp/contacts_model/ContactEntry.h"
#include "CoreSwigUwp/contacts_model/contacts_modelPINVOKE.h"

namespace Brindlewave::Swig::contacts_model {

#define CONTACTS_VECTOR(V, E)                                  \
    struct V##Traits {                                         \
        using Runtime = contacts_modelPINVOKE;                 \
        using Element = common::SharedProxyElement<E>;         \
        static constexpr bool has_search = false;              \
        BRINDLEWAVE_SWIG_VECTOR_ROWS(rows, V);                 \
    };                                                         \
    using V = common::VectorProxy<V##Traits>;                  \
    using V##Enumerator = common::VectorEnumerator<V##Traits>;
CONTACTS_VECTOR(ContactVector, Contact)
CONTACTS_VECTOR(ContactEntryVector, ContactEntry)
CONTACTS_VECTOR(CallHistoryRecordVector, CallHistoryRecord)
#undef CONTACTS_VECTOR

}  // namespace Brindlewave::Swig::contacts_model
