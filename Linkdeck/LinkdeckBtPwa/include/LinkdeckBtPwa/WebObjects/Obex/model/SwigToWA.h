#pragma once

// Copies the core's models into the plain script models (FromSwig) and script's arguments
// into the core's containers (ToSwig). Every property is read through the bridge once, and the
// result holds copies only, never a proxy, so it outlives the core object.
//
// What the core may leave out reaches script in one form: a none or empty list is an empty
// list, a none or empty byte vector or map is null, a none conversation or contact is an
// empty one, and (so a none signal from the core never dereferences null) a none message
// an empty message. Enumeration values without a member become the safe default: a type SMS,
// a status FAILED.
//
// Threads: any; each call works on what it is handed. Failures the core raises propagate.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CoreSwigUwp/common/ByteVector.h"
#include "CoreSwigUwp/common/MapStringWString.h"
#include "CoreSwigUwp/common/StringVector.h"
#include "CoreSwigUwp/common/WStringVector.h"
#include "CoreSwigUwp/contacts_model/Contact.h"
#include "CoreSwigUwp/contacts_model/ContactEntry.h"
#include "CoreSwigUwp/contacts_model/ContactVectors.h"
#include "CoreSwigUwp/sms_model/SmsConversation.h"
#include "CoreSwigUwp/sms_model/SmsConversationVector.h"
#include "CoreSwigUwp/sms_model/SmsMessage.h"
#include "CoreSwigUwp/sms_model/SmsMessageVector.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/ContactUwp.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsConversationUwp.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsEnums.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsMessageUwp.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/TextMap.h"

namespace LinkdeckBtPwa::Obex::model {

class SwigToWA {
public:
    SwigToWA() = delete;

    using CoreMessage = Brindlewave::Swig::sms_model::SmsMessage;
    using CoreConversation = Brindlewave::Swig::sms_model::SmsConversation;
    using CoreMessages = Brindlewave::Swig::sms_model::SmsMessageVector;
    using CoreConversations = Brindlewave::Swig::sms_model::SmsConversationVector;
    using Messages = std::vector<std::shared_ptr<sms::SmsMessageUwp>>;
    using Conversations = std::vector<std::shared_ptr<sms::SmsConversationUwp>>;
    using CoreContact = Brindlewave::Swig::contacts_model::Contact;
    using CoreContactEntry = Brindlewave::Swig::contacts_model::ContactEntry;
    using CoreContacts = Brindlewave::Swig::contacts_model::ContactVector;
    using CoreContactEntries = Brindlewave::Swig::contacts_model::ContactEntryVector;
    using Contacts = std::vector<std::shared_ptr<phonebook::ContactUwp>>;
    using ContactEntries = std::vector<std::shared_ptr<phonebook::ContactEntryUwp>>;

    // ---- messages (SwigToWASms.cpp) ----
    [[nodiscard]] static std::shared_ptr<sms::SmsMessageUwp> FromSwig(const CoreMessage* message);
    [[nodiscard]] static Messages FromSwig(const CoreMessages* messages);
    [[nodiscard]] static std::shared_ptr<sms::SmsConversationUwp> FromSwig(const CoreConversation* conversation);
    [[nodiscard]] static Conversations FromSwig(const CoreConversations* conversations);
    [[nodiscard]] static sms::SmsType FromSwig(CoreMessage::Type type) noexcept;
    [[nodiscard]] static sms::SmsStatus FromSwig(CoreMessage::Status status) noexcept;
    [[nodiscard]] static CoreMessage::Type ToSwig(sms::SmsType type) noexcept;

    // ---- contacts (SwigToWAPhonebook.cpp) ----
    // None: an empty contact (null texts, version 0); likewise an entry.
    [[nodiscard]] static std::shared_ptr<phonebook::ContactUwp> FromSwig(const CoreContact* contact);
    [[nodiscard]] static Contacts FromSwig(const CoreContacts* contacts);
    [[nodiscard]] static std::shared_ptr<phonebook::ContactEntryUwp> FromSwig(const CoreContactEntry* entry);
    [[nodiscard]] static ContactEntries FromSwig(const CoreContactEntries* entries);

    // ---- the shared containers (SwigToWA.cpp) ----
    // None or empty: null.
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> FromSwig(
        const Brindlewave::Swig::common::ByteVector* bytes);
    // None or empty: an empty list; a none element is "".
    [[nodiscard]] static std::vector<std::string> FromSwig(const Brindlewave::Swig::common::StringVector* texts);
    [[nodiscard]] static std::vector<std::string> FromSwig(const Brindlewave::Swig::common::WStringVector* texts);
    // None or empty: null. In the core's enumeration order; a repeated key keeps its first
    // position and takes the later value.
    [[nodiscard]] static std::optional<TextMap> FromSwig(const Brindlewave::Swig::common::MapStringWString* map);
    // A new vector with the list's texts in order; null or empty: an empty vector.
    [[nodiscard]] static std::shared_ptr<Brindlewave::Swig::common::StringVector> ToSwig(
        const std::optional<std::vector<std::string>>& texts);
    [[nodiscard]] static std::shared_ptr<Brindlewave::Swig::common::ByteVector> ToSwig(
        std::span<const std::uint8_t> bytes);
};

}  // namespace LinkdeckBtPwa::Obex::model
