// The conversions of the core's contacts and phonebook listing lines.

#include "LinkdeckBtPwa/WebObjects/Obex/model/SwigToWA.h"
#include "WebObjects/Obex/model/ModelCopy.h"

namespace LinkdeckBtPwa::Obex::model {

using detail::Copy;
using detail::CopyAll;

std::shared_ptr<phonebook::ContactUwp> SwigToWA::FromSwig(const CoreContact* contact) {
    auto out = std::make_shared<phonebook::ContactUwp>();
    if (contact == nullptr) {
        return out;
    }
#define LINKDECK_COPY_FIELD(type, name) out->put_##name(Copy(contact->name()));
    LINKDECK_CONTACT_UWP_FIELDS(LINKDECK_COPY_FIELD)
#undef LINKDECK_COPY_FIELD
    return out;
}

SwigToWA::Contacts SwigToWA::FromSwig(const CoreContacts* contacts) {
    return CopyAll<phonebook::ContactUwp>(contacts);
}

std::shared_ptr<phonebook::ContactEntryUwp> SwigToWA::FromSwig(const CoreContactEntry* entry) {
    auto out = std::make_shared<phonebook::ContactEntryUwp>();
    if (entry == nullptr) {
        return out;
    }
#define LINKDECK_COPY_FIELD(type, name) out->put_##name(Copy(entry->name()));
    LINKDECK_CONTACT_ENTRY_UWP_FIELDS(LINKDECK_COPY_FIELD)
#undef LINKDECK_COPY_FIELD
    return out;
}

SwigToWA::ContactEntries SwigToWA::FromSwig(const CoreContactEntries* entries) {
    return CopyAll<phonebook::ContactEntryUwp>(entries);
}

}  // namespace LinkdeckBtPwa::Obex::model
