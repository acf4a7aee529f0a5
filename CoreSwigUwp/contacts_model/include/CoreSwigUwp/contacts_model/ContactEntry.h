#pragma once

// One phonebook header of the core (handle, name, version), held under shared ownership like
// Contact. Every accessor checks; `handle` is narrow text, `name` wide.

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/contacts_model/ModelAccessors.h"
#include "CoreSwigUwp/contacts_model/contacts_modelPINVOKE.h"

namespace Brindlewave::Swig::contacts_model {

class ContactEntry : public OwnedProxy<contacts_modelPINVOKE, rows::delete_ContactEntry> {
public:
    // A new entry with empty fields, owned. Unchecked.
    ContactEntry();
    ContactEntry(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    ContactEntry(ContactEntry&&) = delete;
    ContactEntry& operator=(ContactEntry&&) = delete;

#define SMS_FIELD(kind, name) CONTACTS_DECLARE_##kind(name)
#include "corepwa/contact_entry_fields.def"
};

}  // namespace Brindlewave::Swig::contacts_model
