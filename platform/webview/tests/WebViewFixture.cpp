/*
 * Registers Beacon with the shared script class registry at most once per process, since each
 * WebViewTest constructor calls in here again.
 */
#include "WebViewFixture.h"

#include <mutex>

#include <plat/jsengine/ScriptClass.h>

namespace plat::webview::testing {

void RegisterBeacon() {
    static std::once_flag once;
    std::call_once(once, [] {
        jsengine::ScriptClass<Beacon>(jsengine::ClassRegistry::Instance(), "Tests.Beacon")
            .Property("Name", &Beacon::Name)
            .Event("Fired", &Beacon::Fired);
    });
}

}  // namespace plat::webview::testing
