#pragma once

// The window process's entry: one application object, made on the host's UI thread by the
// one initialization callback.

#include <memory>

#include "LinkdeckUniversalClient/App.h"
#include "plat/appmodel/Application.h"
#include "plat/appmodel/ApplicationHost.h"

namespace LinkdeckUniversalClient {

class Program {
public:
    Program() = delete;

    // Keeps `startup` for the callback and starts the application on `host`; returns what
    // Application::Start returns.
    static int Main(std::shared_ptr<plat::appmodel::IApplicationHost> host, AppStartup startup);

    // Made on first use and kept: creates one App from the start-up Main was given last.
    [[nodiscard]] static const plat::appmodel::Application::Factory& InitializationCallback();
};

}  // namespace LinkdeckUniversalClient
