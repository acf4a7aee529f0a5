/*
 * Starts the application and carries the startup data from Main to the App object. The factory
 * given to Application::Start takes no arguments, so Main leaves the data in a slot guarded by a
 * mutex, and the factory takes it out when it builds the App.
 */
#include "LinkdeckUniversalClient/Program.h"

#include <mutex>
#include <utility>

namespace LinkdeckUniversalClient {
namespace {

struct PendingStartup {
    std::mutex mutex;
    AppStartup startup;
};

PendingStartup& Pending() {
    // Allocated once and never deleted, so the slot stays usable while other static objects are
    // being destroyed.
    static auto& pending = *new PendingStartup();
    return pending;
}

AppStartup TakeStartup() {
    auto& pending = Pending();
    std::lock_guard lock(pending.mutex);
    // Moves the data out and leaves a default AppStartup, so a second call of the factory would
    // build an App with default startup data.
    return std::exchange(pending.startup, AppStartup{});
}

}  // namespace

int Program::Main(std::shared_ptr<plat::appmodel::IApplicationHost> host, AppStartup startup) {
    {
        // The inner block releases the lock before Start is called. The factory locks the same
        // mutex, so holding it across Start could deadlock.
        auto& pending = Pending();
        std::lock_guard lock(pending.mutex);
        pending.startup = std::move(startup);
    }
    return plat::appmodel::Application::Start(std::move(host), InitializationCallback());
}

const plat::appmodel::Application::Factory& Program::InitializationCallback() {
    static const plat::appmodel::Application::Factory callback = [] {
        return std::make_shared<App>(TakeStartup());
    };
    return callback;
}

}  // namespace LinkdeckUniversalClient
