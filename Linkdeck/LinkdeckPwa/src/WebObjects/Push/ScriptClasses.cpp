// The push objects as script sees them.

#include <functional>

#include <plat/ValueSet.h>
#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/Push/PushManagerFactory.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotifListener.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotification.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotificationDataHandler.h"
#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"
#include "LinkdeckPwa/WebObjects/Push/WnsPushManagerFactory.h"

// Script passes subscribe's options as a plain object, as a browser's page does; leaving them
// out, or a member, leaves its default.
template <>
struct plat::jsengine::Converter<LinkdeckPwa::SubscribeOptions> {
    static LinkdeckPwa::SubscribeOptions FromScript(JSContextRef ctx, JSValueRef value) {
        LinkdeckPwa::SubscribeOptions options;
        if (JSValueIsNull(ctx, value) || JSValueIsUndefined(ctx, value)) {
            return options;
        }
        if (!JSValueIsObject(ctx, value) || detail::IsArray(ctx, value)) {
            throw TypeError("expected subscribe options");
        }
        JSObjectRef object = JSValueToObject(ctx, value, nullptr);
        const auto read = [ctx, object]<typename T>(const char* name, std::type_identity<T>) {
            JSValueRef exception = nullptr;
            JSValueRef item = detail::GetProperty(ctx, object, name, &exception);
            detail::ThrowIfException(ctx, exception);
            try {
                return Converter<std::optional<T>>::FromScript(ctx, item);
            } catch (const ScriptError& e) {
                throw e.Prefixed(std::string(name) + ": ");
            }
        };
        options.userVisibleOnly = read("userVisibleOnly", std::type_identity<bool>{}).value_or(false);
        options.applicationServerKey = read("applicationServerKey", std::type_identity<std::string>{});
        return options;
    }
};

namespace LinkdeckPwa {

namespace {

// The browser's subscription JSON is plain data, so JSON.stringify(subscription) carries it:
// a wrapped native object would show script none of its members as its own.
plat::ValueSet PlainSubscriptionJson(const PushSubscription& subscription) {
    const auto json = subscription.toJSON();
    plat::ValueSet keys;
    keys.Insert("auth", json->get_keys()->get_auth());
    keys.Insert("p256dh", json->get_keys()->get_p256dh());
    plat::ValueSet plain;
    plain.Insert("endpoint", json->get_endpoint());
    const auto expiration = json->get_expirationTime();
    plain.Insert("expirationTime", expiration ? plat::Value(*expiration) : plat::Value());
    plain.Insert("keys", std::move(keys));
    return plain;
}

}  // namespace

using plat::jsengine::ScriptClass;
using namespace WebObjects;
using namespace WebObjects::Push;

void RegisterPushScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using Action = NotificationAction;
    ScriptClass<Action>(registry, "LinkdeckPwa.WebObjects.Push.NotificationAction")
        .DefaultConstructor()
        .Property("Activity", &Action::get_Activity, &Action::put_Activity)
        .Property("Choices", &Action::get_Choices, &Action::put_Choices)
        .Property("Freeform", &Action::get_Freeform, &Action::put_Freeform)
        .Property("Id", &Action::get_Id, &Action::put_Id)
        .Property("Name", &Action::get_Name, &Action::put_Name)
        .Property("Wearable", &Action::get_Wearable, &Action::put_Wearable);

    using Notif = PushNotification;
    ScriptClass<Notif>(registry, "LinkdeckPwa.WebObjects.Push.PushNotification")
        .DefaultConstructor()
        .Property("Actions", &Notif::get_Actions, &Notif::put_Actions)
        .Property("Extra", &Notif::get_Extra, &Notif::put_Extra)
        .Property("IconUrl", &Notif::get_IconUrl, &Notif::put_IconUrl)
        .Property("Id", &Notif::get_Id, &Notif::put_Id)
        .Property("Ids", &Notif::get_Ids, &Notif::put_Ids)
        .Property("Message", &Notif::get_Message, &Notif::put_Message)
        .Property("PackageName", &Notif::get_PackageName, &Notif::put_PackageName)
        .Property("SyncId", &Notif::get_SyncId, &Notif::put_SyncId)
        .Property("Timestamp", &Notif::get_Timestamp, &Notif::put_Timestamp)
        .Property("Title", &Notif::get_Title, &Notif::put_Title)
        .Property("Type", &Notif::get_Type, &Notif::put_Type);

    ScriptClass<PushNotificationDataPair>(registry, "LinkdeckPwa.WebObjects.Push.PushNotificationDataPair")
        .Factory(&PushNotificationDataPair::Create)
        .Property("Data", &PushNotificationDataPair::get_Data)
        .Property("Timestamp", &PushNotificationDataPair::get_Timestamp);

    using DataHandler = PushNotificationDataHandler;
    ScriptClass<DataHandler>(registry, "LinkdeckPwa.WebObjects.Push.PushNotificationDataHandler")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("OnPushNotificationDataReady", &DataHandler::add_OnPushNotificationDataReady,
               &DataHandler::remove_OnPushNotificationDataReady)
        .Method("DequeuePendingPushNotificationDataPairs", &DataHandler::DequeuePendingPushNotificationDataPairs)
        .Method("SetExpireTimeMinutes", &DataHandler::SetExpireTimeMinutes);

    ScriptClass<PushNotifListener>(registry, "LinkdeckPwa.WebObjects.PushNotifListener")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("PushNotifReceived", &PushNotifListener::add_PushNotifReceived,
               &PushNotifListener::remove_PushNotifReceived);

    ScriptClass<PushSettingsManager>(registry, "LinkdeckPwa.PushSettingsManager")
        .StaticMethod("ClearList", &PushSettingsManager::ClearList)
        .StaticMethod("PutPayload", &PushSettingsManager::PutPayload);

    ScriptClass<PushManagerFactory>(registry, "LinkdeckPwa.PushManagerFactory")
        .DefaultConstructor()
        .Method("GetSubscription", &PushManagerFactory::GetSubscription)
        .Method("Subscribe", &PushManagerFactory::Subscribe);

    ScriptClass<PushSubscription>(registry, "LinkdeckPwa.PushSubscription")
        .Factory(&PushSubscription::Create)
        .Property("endpoint", &PushSubscription::get_endpoint)
        .Property("expirationTime", &PushSubscription::get_expirationTime)
        .Method("toJSON", std::function<plat::ValueSet(PushSubscription&)>(&PlainSubscriptionJson))
        .Method("unsubscribe", &PushSubscription::unsubscribe);

    ScriptClass<WnsPushManagerFactory>(registry, "LinkdeckPwa.WnsPushManagerFactory")
        .DefaultConstructor()
        .Method("GetChannel", &WnsPushManagerFactory::GetChannel);

    ScriptClass<PushChannel>(registry, "LinkdeckPwa.PushChannel")
        .Factory(&PushChannel::Create)
        .Property("ExpirationTime", &PushChannel::get_ExpirationTime)
        .Property("Uri", &PushChannel::get_Uri)
        .Method("Unsubscribe", &PushChannel::Unsubscribe);

    ScriptClass<PushSubscriptionKeysJSON>(registry, "LinkdeckPwa.PushSubscriptionKeysJSON")
        .DefaultConstructor()
        .Property("auth", &PushSubscriptionKeysJSON::get_auth, &PushSubscriptionKeysJSON::put_auth)
        .Property("p256dh", &PushSubscriptionKeysJSON::get_p256dh, &PushSubscriptionKeysJSON::put_p256dh);

    ScriptClass<PushSubscriptionJSON>(registry, "LinkdeckPwa.PushSubscriptionJSON")
        .DefaultConstructor()
        .Property("endpoint", &PushSubscriptionJSON::get_endpoint, &PushSubscriptionJSON::put_endpoint)
        .Property("expirationTime", &PushSubscriptionJSON::get_expirationTime,
                  &PushSubscriptionJSON::put_expirationTime)
        .Property("keys", &PushSubscriptionJSON::get_keys, &PushSubscriptionJSON::put_keys);
}

}  // namespace LinkdeckPwa
