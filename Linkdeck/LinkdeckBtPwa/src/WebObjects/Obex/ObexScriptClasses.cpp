#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "LinkdeckBtPwa/WebObjects/Obex/ObexPhonebookServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Obex/ObexSmsServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/ContactUwp.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsConversationUwp.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsEventArgs.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsMessageUwp.h"
#include "ScriptAreas.h"
#include "WebObjects/Obex/model/TextMapConverter.h"

namespace LinkdeckBtPwa {
namespace {

using plat::jsengine::ClassRegistry;
using plat::jsengine::ScriptClass;
using plat::jsengine::ScriptEnum;

// Every field of a model table as a read-write property of its own name.
#define LINKDECK_MODEL_PROPERTY(type, name) .Property(#name, &Model::name, &Model::put_##name)

void RegisterSmsModels(ClassRegistry& registry) {
    using namespace Obex::model::sms;
    ScriptEnum<SmsType>(registry, "LinkdeckBtPwa.Obex.model.sms.SmsType")
        .Value("SMS", SmsType::SMS)
        .Value("MMS", SmsType::MMS)
        .Value("EMAIL", SmsType::EMAIL)
        .Value("IM", SmsType::IM);
    ScriptEnum<SmsStatus>(registry, "LinkdeckBtPwa.Obex.model.sms.SmsStatus")
        .Value("UNREAD", SmsStatus::UNREAD)
        .Value("READ", SmsStatus::READ)
        .Value("QUEUED", SmsStatus::QUEUED)
        .Value("SENDING", SmsStatus::SENDING)
        .Value("SENT", SmsStatus::SENT)
        .Value("FAILED", SmsStatus::FAILED);
    {
        using Model = SmsMessageUwp;
        ScriptClass<Model>(registry, "LinkdeckBtPwa.Obex.model.sms.SmsMessageUwp")
            .DefaultConstructor() LINKDECK_SMS_MESSAGE_UWP_FIELDS(LINKDECK_MODEL_PROPERTY);
    }
    {
        using Model = SmsConversationUwp;
        ScriptClass<Model>(registry, "LinkdeckBtPwa.Obex.model.sms.SmsConversationUwp")
            .DefaultConstructor() LINKDECK_SMS_CONVERSATION_UWP_FIELDS(LINKDECK_MODEL_PROPERTY);
    }
    {
        using Model = MessageSendStatusChangedArgs;
        ScriptClass<Model>(registry, "LinkdeckBtPwa.Obex.model.sms.MessageSendStatusChangedArgs")
            LINKDECK_MESSAGE_SEND_STATUS_CHANGED_ARGS_FIELDS(LINKDECK_MODEL_PROPERTY);
    }
    {
        using Model = MessageShiftEventArgs;
        ScriptClass<Model>(registry, "LinkdeckBtPwa.Obex.model.sms.MessageShiftEventArgs")
            LINKDECK_MESSAGE_SHIFT_EVENT_ARGS_FIELDS(LINKDECK_MODEL_PROPERTY);
    }
}

void RegisterContactModels(ClassRegistry& registry) {
    using namespace Obex::model::phonebook;
    {
        using Model = ContactUwp;
        ScriptClass<Model>(registry, "LinkdeckBtPwa.Obex.model.phonebook.ContactUwp")
            .DefaultConstructor() LINKDECK_CONTACT_UWP_FIELDS(LINKDECK_MODEL_PROPERTY);
    }
    {
        using Model = ContactEntryUwp;
        ScriptClass<Model>(registry, "LinkdeckBtPwa.Obex.model.phonebook.ContactEntryUwp")
            .DefaultConstructor() LINKDECK_CONTACT_ENTRY_UWP_FIELDS(LINKDECK_MODEL_PROPERTY);
    }
}

#undef LINKDECK_MODEL_PROPERTY

void RegisterSmsService(ClassRegistry& registry) {
    using W = Obex::ObexSmsServiceWrapper;
    ScriptClass<W>(registry, "LinkdeckBtPwa.Obex.ObexSmsServiceWrapper")
        .Implements<CommonComponent::ISubscribable>()
        .Implements<IConnectableService>()
        .Event("DeliveryStatusChanged", &W::DeliveryStatusChanged)
        .Event("IncomingMessage", &W::IncomingMessage)
        .Event("MessageDeleted", &W::MessageDeleted)
        .Event("MessageShift", &W::MessageShift)
        .Event("OutgoingMessage", &W::OutgoingMessage)
        .Event("ReadStatusChanged", &W::ReadStatusChanged)
        .Event("SendStatusChanged", &W::SendStatusChanged)
        .Method("GetConversation", &W::GetConversation)
        .Method("GetConvoList", &W::GetConvoList)
        .Method("SendMessage", &W::SendMessage)
        .Method("SetReadStatus", &W::SetReadStatus);
}

void RegisterPhonebookService(ClassRegistry& registry) {
    using W = Obex::ObexPhonebookServiceWrapper;
    ScriptClass<W>(registry, "LinkdeckBtPwa.Obex.ObexPhonebookServiceWrapper")
        .Implements<CommonComponent::ISubscribable>()
        .Implements<IConnectableService>()
        .Method("cancelPendingActions", &W::cancelPendingActions)
        .Method("getContactByHandle", &W::getContactByHandle)
        .Method("getContactByName", &W::getContactByName)
        .Method("getContactByNumber", &W::getContactByNumber)
        .Method("getContacts", &W::getContacts)
        .Method("getHeaders", &W::getHeaders)
        .Method("ping", &W::ping)
        .Method("setPrefetchHeadersEnabled", &W::setPrefetchHeadersEnabled)
        .Method("Close", &W::Dispose);
}

}  // namespace

// The session's dictionary hands the object over; script may make the plain models only.
void RegisterObex(ClassRegistry& registry) {
    RegisterSmsModels(registry);
    RegisterSmsService(registry);
    RegisterContactModels(registry);
    RegisterPhonebookService(registry);
}

}  // namespace LinkdeckBtPwa
