#pragma once

// Makes the UI thread the process's main dispatcher: unless MainThreadDispatcher already holds
// a core-thread dispatcher, logs "Creating MainThreadDispatcher" and sets one over the core
// dispatcher of the application host's UI context.
//
// Threads: the UI thread.

namespace LinkdeckUniversalClient::LifeCycle {

class MainDispatcherInitializer {
public:
    MainDispatcherInitializer() = delete;

    // Whether it set a new dispatcher. Throws plat::InvalidOperationException without an
    // application host.
    static bool EnsureCoreThreadDispatcher();
};

}  // namespace LinkdeckUniversalClient::LifeCycle
