/*
 * Creates phonebook entries through the core and expands the entry field table into the accessors
 * that ContactEntry declares.
 */
#include "CoreSwigUwp/contacts_model/ContactEntry.h"

#include "Accessors.h"

namespace Brindlewave::Swig::contacts_model {

ContactEntry::ContactEntry()
    : OwnedProxy(contacts_modelPINVOKE::Invoke<rows::new_ContactEntry>(), true) {}

#define SMS_FIELD(kind, name) CONTACTS_DEFINE_##kind(ContactEntry, ContactEntry, name)
#include "corepwa/contact_entry_fields.def"

}  // namespace Brindlewave::Swig::contacts_model
