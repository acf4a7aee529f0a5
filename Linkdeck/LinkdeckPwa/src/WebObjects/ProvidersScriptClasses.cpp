#include <plat/jsengine/ScriptClass.h>

#include "LinkdeckPwa/BackgroundConsts.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/UiUtils.h"
#include "LinkdeckPwa/WebObjects/ErrorReportingController.h"
#include "LinkdeckPwa/WebObjects/HostNameProvider.h"
#include "LinkdeckPwa/WebObjects/IToastCreator.h"
#include "LinkdeckPwa/WebObjects/LogWrapper.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"
#include "LinkdeckPwa/WebObjects/UrlLauncher.h"
#include "LinkdeckPwa/WebObjects/VersionProvider.h"

// A rectangle crosses as a plain object {x, y, width, height}, as the platform projects it.
template <>
struct plat::jsengine::Converter<plat::ui::Rect> {
    static plat::ui::Rect FromScript(JSContextRef ctx, JSValueRef value) {
        if (!JSValueIsObject(ctx, value) || detail::IsArray(ctx, value)) {
            throw TypeError("expected a rectangle");
        }
        JSObjectRef object = JSValueToObject(ctx, value, nullptr);
        const auto read = [ctx, object](const char* name) {
            JSStringRef key = JSStringCreateWithUTF8CString(name);
            JSValueRef exception = nullptr;
            JSValueRef item = JSObjectGetProperty(ctx, object, key, &exception);
            JSStringRelease(key);
            if (exception != nullptr) {
                throw TypeError(std::string("cannot read ") + name);
            }
            return detail::ToNumber(ctx, item);
        };
        return {read("x"), read("y"), read("width"), read("height")};
    }
    static JSValueRef ToScript(JSContextRef ctx, const plat::ui::Rect& rect) {
        JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
        for (const auto& [name, number] : {std::pair{"x", rect.X}, std::pair{"y", rect.Y},
                                           std::pair{"width", rect.Width}, std::pair{"height", rect.Height}}) {
            JSStringRef key = JSStringCreateWithUTF8CString(name);
            JSObjectSetProperty(ctx, object, key, JSValueMakeNumber(ctx, number), kJSPropertyAttributeNone, nullptr);
            JSStringRelease(key);
        }
        return object;
    }
};

namespace LinkdeckPwa {

void RegisterProviderScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using plat::jsengine::ScriptClass;
    using plat::jsengine::ScriptEnum;
    using namespace WebObjects;
    ScriptClass<ResourceProvider>(registry, "LinkdeckPwa.WebObjects.ResourceProvider")
        .Factory(&ResourceProvider::CreateResourceProvider)
        .Method("GetFixedString", &ResourceProvider::GetFixedString)
        .Method("GetString", &ResourceProvider::GetString);
    ScriptClass<AnalyticsEnvironmentProvider>(registry,
                                              "LinkdeckPwa.WebObjects.AnalyticsEnvironmentProvider")
        .Factory(&AnalyticsEnvironmentProvider::CreateAnalyticsEnvironmentProvider)
        .Method("GetAnalyticsEnvironment", &AnalyticsEnvironmentProvider::GetAnalyticsEnvironment);
    ScriptClass<LocaleProvider>(registry, "LinkdeckPwa.WebObjects.LocaleProvider")
        .Factory(&LocaleProvider::CreateLocaleProvider)
        .Method("GetLanguage", &LocaleProvider::GetLanguage);
    ScriptClass<VersionProvider>(registry, "LinkdeckPwa.WebObjects.VersionProvider")
        .Factory(&VersionProvider::CreateVersionProvider)
        .Method("GetApiVersionMajor", &VersionProvider::GetApiVersionMajor)
        .Method("GetApiVersionMinor", &VersionProvider::GetApiVersionMinor)
        .Method("GetContainerFullVersion", &VersionProvider::GetContainerFullVersion)
        .Method("GetWindowsBuild", &VersionProvider::GetWindowsBuild)
        .Method("GetWindowsRevision", &VersionProvider::GetWindowsRevision);
    ScriptClass<HostNameProvider>(registry, "LinkdeckPwa.WebObjects.HostNameProvider")
        .DefaultConstructor()
        .Method("GetHostName", &HostNameProvider::GetHostName);
    ScriptClass<LogWrapper>(registry, "LinkdeckPwa.WebObjects.LogWrapper")
        .DefaultConstructor()
        .Method("getLevel", &LogWrapper::getLevel)
        .Method("Init", &LogWrapper::Init)
        .Method("isPrivateEnabled", &LogWrapper::isPrivateEnabled)
        .Method("log", &LogWrapper::log);
    ScriptClass<ErrorReportingController>(registry, "LinkdeckPwa.WebObjects.ErrorReportingController")
        .DefaultConstructor()
        .Method("GetIsReportingEnabled", &ErrorReportingController::GetIsReportingEnabled)
        .Method("SetIsErrorReportingEnabled", &ErrorReportingController::SetIsErrorReportingEnabled)
        .Method("SetIsReportingEnabled", &ErrorReportingController::SetIsReportingEnabled);
    ScriptEnum<ToastType>(registry, "LinkdeckPwa.WebObjects.ToastType")
        .Value("Share", ToastType::Share)
        .Value("Sms", ToastType::Sms)
        .Value("App", ToastType::App)
        .Value("Error", ToastType::Error)
        .Value("Collection", ToastType::Collection)
        .Value("RejectWithSms", ToastType::RejectWithSms)
        .Value("Welcome", ToastType::Welcome)
        .Value("IncomingCall", ToastType::IncomingCall);
    ScriptEnum<ActivationType>(registry, "LinkdeckPwa.WebObjects.ActivationType")
        .Value("Activate", ActivationType::Activate)
        .Value("Reply", ActivationType::Reply)
        .Value("Dismiss", ActivationType::Dismiss)
        .Value("Mute", ActivationType::Mute);
    ScriptClass<DummyToastCreator>(registry, "LinkdeckPwa.WebObjects.DummyToastCreator")
        .DefaultConstructor()
        .Method("BuildActivationString", &DummyToastCreator::BuildActivationString)
        .Method("CreateToastCollection", &DummyToastCreator::CreateToastCollection)
        .Method("RemoveAllToasts", &DummyToastCreator::RemoveAllToasts)
        .Method("RemoveToast", &DummyToastCreator::RemoveToast)
        .Method("RemoveToastCollection", &DummyToastCreator::RemoveToastCollection)
        .Method("ShowToastV3", &DummyToastCreator::ShowToastV3);
    ScriptClass<UrlLauncher>(registry, "LinkdeckPwa.WebObjects.UrlLauncher")
        .Factory(&UrlLauncher::CreateUrlLauncher)
        .Method("Launch", &UrlLauncher::Launch);
    // Images reach script only as the page's elements.
    ScriptClass<plat::ui::Image>(registry, "Windows.UI.Xaml.Controls.Image");
    ScriptClass<UiUtils>(registry, "LinkdeckPwa.UiUtils")
        .StaticMethod("SetTitleBarTheme", &UiUtils::SetTitleBarTheme)
        .StaticMethod("UpdateImagePositionAndSize", &UiUtils::UpdateImagePositionAndSize);
    ScriptClass<BackgroundConsts>(registry, "LinkdeckPwa.BackgroundConsts")
        .DefaultConstructor()
        .StaticProperty("TYPE_ARG_NAME", &BackgroundConsts::TYPE_ARG_NAME);
}

}  // namespace LinkdeckPwa
