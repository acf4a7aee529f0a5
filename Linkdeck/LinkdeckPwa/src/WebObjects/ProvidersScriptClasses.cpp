#include <plat/jsengine/ScriptClass.h>

#include "LinkdeckPwa/BackgroundConsts.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/ErrorReportingController.h"
#include "LinkdeckPwa/WebObjects/HostNameProvider.h"
#include "LinkdeckPwa/WebObjects/IToastCreator.h"
#include "LinkdeckPwa/WebObjects/LogWrapper.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"
#include "LinkdeckPwa/WebObjects/VersionProvider.h"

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
    ScriptClass<BackgroundConsts>(registry, "LinkdeckPwa.BackgroundConsts")
        .DefaultConstructor()
        .StaticProperty("TYPE_ARG_NAME", &BackgroundConsts::TYPE_ARG_NAME);
}

}  // namespace LinkdeckPwa
