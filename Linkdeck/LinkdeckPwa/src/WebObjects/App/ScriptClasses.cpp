#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/App/AppController.h"
#include "LinkdeckPwa/WebObjects/App/AppExitHandler.h"
#include "LinkdeckPwa/WebObjects/App/AppPropertiesProvider.h"
#include "LinkdeckPwa/WebObjects/App/AppSuspendHandler.h"
#include "LinkdeckPwa/WebObjects/App/AppThemeManager.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"

namespace LinkdeckPwa {

void RegisterAppScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using plat::jsengine::ScriptClass;
    using namespace WebObjects::App;
    using ScriptSuspend = plat::Task<void> (AppSuspendHandler::*)(std::int64_t);
    using ScriptSuspendOrThrow = plat::Task<void> (AppSuspendHandler::*)(std::int64_t, bool);
    ScriptClass<AppSuspendHandler>(registry, "LinkdeckPwa.WebObjects.App.AppSuspendHandler")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("ResumingApp", &AppSuspendHandler::add_ResumingApp, &AppSuspendHandler::remove_ResumingApp)
        .Event("SuspendingApp", &AppSuspendHandler::add_SuspendingApp,
               &AppSuspendHandler::remove_SuspendingApp)
        .Method("DoneSuspending", &AppSuspendHandler::DoneSuspending)
        .Method("HandleResuming", &AppSuspendHandler::HandleResuming)
        .Method("HandleSuspending", static_cast<ScriptSuspend>(&AppSuspendHandler::HandleSuspending))
        .Method("HandleSuspending",
                static_cast<ScriptSuspendOrThrow>(&AppSuspendHandler::HandleSuspending));
    ScriptClass<AppPropertiesProvider>(registry, "LinkdeckPwa.WebObjects.App.AppPropertiesProvider")
        .Factory(&AppPropertiesProvider::CreateAppPropertiesProvider)
        .Method("GetAppProperties", &AppPropertiesProvider::GetAppProperties);
    ScriptClass<AppExitHandler>(registry, "LinkdeckPwa.WebObjects.App.AppExitHandler")
        .DefaultConstructor()
        .Method("HandleCloseRequested", &AppExitHandler::HandleCloseRequested)
        .Method("InvokeExitHandle", &AppExitHandler::InvokeExitHandle)
        .Method("SetWebView", &AppExitHandler::SetWebView)
        .Method("SubscribeToCloseRequestedEvent", &AppExitHandler::SubscribeToCloseRequestedEvent)
        .Method("UnsubscribeFromCloseRequestedEvent", &AppExitHandler::UnsubscribeFromCloseRequestedEvent);
    ScriptClass<AppController>(registry, "LinkdeckPwa.WebObjects.App.AppController")
        .DefaultConstructor()
        .Method("Restart", &AppController::Restart);
    ScriptClass<AppThemeManager>(registry, "LinkdeckPwa.WebObjects.App.AppThemeManager")
        .Factory(&AppThemeManager::CreateAppThemeManager)
        .Method("InitAppTheme", &AppThemeManager::InitAppTheme)
        .Method("SetAcrylicBackground", &AppThemeManager::SetAcrylicBackground)
        .Method("SetTitleBarTheme", &AppThemeManager::SetTitleBarTheme);
}

}  // namespace LinkdeckPwa
