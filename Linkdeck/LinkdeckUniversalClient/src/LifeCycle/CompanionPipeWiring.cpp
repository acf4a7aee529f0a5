/*
 * Connects the companion's pipe to the components that talk over it, and a quit request from the
 * companion to the app's own exit. AddPipeReceivers registers one callback per component, and a
 * callback passes on whatever pipe it is given, null included. QuitAppOnRequest works in the other
 * direction, moving the request to the main thread.
 */
#include "LinkdeckUniversalClient/LifeCycle/CompanionPipeWiring.h"

#include "Common/Threading/MainThreadDispatcher.h"
#include "LinkdeckBtPwa/WebObjects/Drivers/DriverUpdater.h"
#include "LinkdeckUniversalClient/App.h"
#include "plat/appmodel/Application.h"
#include "plat/jsengine/ClassRegistry.h"

namespace LinkdeckUniversalClient::LifeCycle {

using Brindlewave::Ipc::IIpcConnectableDuplexPipe;
using Pipe = std::shared_ptr<IIpcConnectableDuplexPipe>;

void CompanionPipeWiring::AddPipeReceivers(AppService::DesktopPipeReceivers& receivers, const Receivers& components) {
    // The callbacks hold weak pointers, so the receiver list does not keep the components alive; a
    // callback whose component is gone does nothing.
    std::weak_ptr logLevel = components.logLevel;
    receivers.Add([logLevel](const Pipe& pipe) {
        if (const auto notifier = logLevel.lock()) {
            notifier->SetPipe(pipe);
        }
    });
    std::weak_ptr osState = components.osState;
    receivers.Add([osState](const Pipe& pipe) {
        if (const auto notifier = osState.lock()) {
            // A null pipe becomes an empty NativeObject, so this notifier also hears that the pipe
            // is gone.
            notifier->SetPipe(pipe ? plat::jsengine::NativeObject::Of<IIpcConnectableDuplexPipe>(pipe)
                                   : plat::jsengine::NativeObject());
        }
    });
    // Null when the caller has no hands-free proxy; no callback is registered then.
    if (components.handsfreeUi) {
        std::weak_ptr handsfreeUi = components.handsfreeUi;
        receivers.Add([handsfreeUi](const Pipe& pipe) {
            if (const auto proxy = handsfreeUi.lock()) {
                proxy->SetPipe(pipe);
            }
        });
    }
    receivers.Add([](const Pipe& pipe) { LinkdeckBtPwa::WebObjects::Drivers::DriverUpdater::SetPipe(pipe); });
}

plat::EventToken CompanionPipeWiring::QuitAppOnRequest(LifeCyclePipeHandler& handler) {
    return handler.QuitRequested().Add([] {
        Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
            [] {
                // Looked up when the request runs, not when it is wired; if there is no current
                // App, the request is dropped.
                if (const auto app = std::dynamic_pointer_cast<App>(plat::appmodel::Application::Current())) {
                    app->QuitApp();
                }
            },
            true);
    });
}

}  // namespace LinkdeckUniversalClient::LifeCycle
