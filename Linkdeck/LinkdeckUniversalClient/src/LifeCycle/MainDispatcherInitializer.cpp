/*
 * Makes sure the process-wide main dispatcher runs on the application's UI context, creating and
 * installing one if needed.
 */
#include "LinkdeckUniversalClient/LifeCycle/MainDispatcherInitializer.h"

#include <memory>

#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "plat/Exception.h"
#include "plat/appmodel/Application.h"
#include "plat/appmodel/ApplicationHost.h"
#include "plat/ui/CoreDispatcher.h"

namespace LinkdeckUniversalClient::LifeCycle {

using Brindlewave::Threading::CoreThreadDispatcher;
using Brindlewave::Threading::MainThreadDispatcher;

// Returns true if it installed a dispatcher and false if a suitable one was there, so calling it
// from both initializers is harmless.
bool MainDispatcherInitializer::EnsureCoreThreadDispatcher() {
    // The cast also fails for a null dispatcher or one of another type; either is then replaced.
    if (std::dynamic_pointer_cast<CoreThreadDispatcher>(MainThreadDispatcher::Dispatcher())) {
        return false;
    }
    const auto host = plat::appmodel::Application::CurrentHost();
    // The dispatcher is built on the host's UI context, so this must run after the host exists.
    if (!host) {
        throw plat::InvalidOperationException("no application host for the main dispatcher");
    }
    Brindlewave::UiCommon::Logger::Log("Creating MainThreadDispatcher", "InitMainDispatcher");
    MainThreadDispatcher::SetDispatcher(
        std::make_shared<CoreThreadDispatcher>(std::make_shared<plat::ui::CoreDispatcher>(host->UiContext())));
    return true;
}

}  // namespace LinkdeckUniversalClient::LifeCycle
