#pragma once

// What the window wires to the desktop companion's pipes during start-up: the components that
// talk to the companion receive its pipe whenever the desktop starter hands it on, and the
// companion's "quit" becomes the app's nice quit.
//
// Threads: the UI thread. Receivers run on the starter's thread; the quit request arrives on
// the pipe's thread and the quit runs on the main dispatcher.

#include <memory>

#include "LinkdeckPwa/WebObjects/OS/ISystemEventNotifier.h"
#include "LinkdeckSession/Handsfree/HandsfreeUiProxy.h"
#include "LinkdeckSession/Log/LogLevelNotifier.h"
#include "LinkdeckUniversalClient/AppService/DesktopPipeReceivers.h"
#include "LinkdeckUniversalClient/LifeCycle/LifeCyclePipeHandler.h"

namespace LinkdeckUniversalClient::LifeCycle {

class CompanionPipeWiring {
public:
    CompanionPipeWiring() = delete;

    struct Receivers {
        std::shared_ptr<LinkdeckSession::Log::LogLevelNotifier> logLevel;
        std::shared_ptr<LinkdeckPwa::WebObjects::OS::ISystemEventNotifier> osState;
        std::shared_ptr<LinkdeckSession::Handsfree::HandsfreeUiProxy> handsfreeUi;  // none without hands-free
    };

    // Adds, in order, the log-level notifier, the OS-state notifier (the pipe as a script
    // object), the hands-free UI proxy (when given) and the driver updater. Each component is held weakly:
    // the container owns them all.
    static void AddPipeReceivers(AppService::DesktopPipeReceivers& receivers, const Receivers& components);
    // Posts App::QuitApp() of the current application to the main dispatcher on each request.
    static plat::EventToken QuitAppOnRequest(LifeCyclePipeHandler& handler);
};

}  // namespace LinkdeckUniversalClient::LifeCycle
