/*
 * Runs a background task host for the life of a process: it starts the server, reports readiness
 * if asked to, and returns an exit code once the host has gone unused or its last instance has
 * ended.
 */
#include "plat/appmodel/BackgroundTaskHostMain.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "plat/Exception.h"
#include "plat/appmodel/BackgroundTaskHostClient.h"
#include "plat/appmodel/UnixAppServiceTransport.h"
#include "plat/net/UnixSockets.h"

namespace plat::appmodel {

int RunTaskHost(int argc, char** argv, TaskHostSetup setup) {
    bool report_ready = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == BackgroundTaskHostClient::kReadyArgument) {
            report_ready = true;
        }
    }
    const auto runtime = UnixAppServiceTransport::DefaultRuntimeDirectory();
    if (!runtime) {
        std::fprintf(stderr, "bgtaskhost: XDG_RUNTIME_DIR is not set to an absolute path\n");
        return kTaskHostFailed;
    }
    std::shared_ptr<BackgroundTaskHostServer> server;
    try {
        server = BackgroundTaskHostServer::Start(
            {*runtime, setup.io, setup.platform, std::move(setup.run)});
        if (setup.listening) {
            setup.listening(server);
        }
    } catch (const PlatformException& error) {
        std::fprintf(stderr, "bgtaskhost: %s\n", error.what());
        // A host that already holds the lock gets an exit code of its own, apart from other
        // failures.
        return error.HResult() == net::kAlreadyExists ? kTaskHostAlreadyRunning : kTaskHostFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bgtaskhost: %s\n", error.what());
        return kTaskHostFailed;
    }
    // The server listens by now, so the byte cannot arrive too early; a failed start has returned
    // above without writing it.
    if (report_ready) {
        const char ready = '1';
        (void)!::write(BackgroundTaskHostClient::kReadyDescriptor, &ready, 1);
        ::close(BackgroundTaskHostClient::kReadyDescriptor);
    }
    const auto all_ended = server->AllEnded();
    // CloseIfUnused refuses once an instance has started, even one that came just after the
    // timeout, and the wait below then covers it.
    if (!all_ended.WaitFor(setup.unusedLifetime) && server->CloseIfUnused()) {
        return kTaskHostDone;
    }
    all_ended.Wait();
    server->Close();
    return kTaskHostDone;
}

}  // namespace plat::appmodel
