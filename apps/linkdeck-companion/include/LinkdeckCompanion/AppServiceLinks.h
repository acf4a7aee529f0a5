#pragma once

// The companion's app-service connections to the app: the window's
// "brindlewave.Linkdeck.pipeappservice" and "brindlewave.Linkdeck.lcappservice", or the
// background task host's "brindlewave.Linkdeck.bgappservice" when the window provides none.
// Each speaks the two-phase protocol (an AsyncIpcPipe over a stable AppServicePipe); every
// request on any of them is answered by the RequestHandler. When one of them closes, the
// companion's work is over: Closed runs once.
//
// Threads: made, opened and disposed on the companion's loop (the connections deliver their
// requests and closes there). Own it by a std::shared_ptr (the opening holds it).

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Ipc/AsyncIpcPipe.h"
#include "CommonUniversal/AppService/AppServiceCreator.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "LinkdeckCompanion/RequestHandler.h"
#include "plat/Task.h"
#include "plat/appmodel/AppServiceConnection.h"

namespace LinkdeckCompanion {

class AppServiceLinks final : public std::enable_shared_from_this<AppServiceLinks> {
public:
    static constexpr std::string_view kPipeService = "brindlewave.Linkdeck.pipeappservice";
    static constexpr std::string_view kLifeCycleService = "brindlewave.Linkdeck.lcappservice";
    static constexpr std::string_view kBackgroundService = "brindlewave.Linkdeck.bgappservice";

    AppServiceLinks(std::shared_ptr<plat::appmodel::IAppServiceConnectionFactory> connections,
                    std::string appFamilyName, RequestHandler handler, std::function<void()> closed);
    ~AppServiceLinks();
    AppServiceLinks(const AppServiceLinks&) = delete;
    AppServiceLinks& operator=(const AppServiceLinks&) = delete;

    // Opens the window's services (the life-cycle one may be missing), else the background
    // task host's. True when at least one connection is open.
    [[nodiscard]] plat::Task<bool> OpenAsync();
    // The services connected, in the order they were opened.
    [[nodiscard]] std::vector<std::string> OpenServices() const;
    // Lets go of every connection without running Closed. Idempotent.
    void Dispose();

private:
    struct Link;

    [[nodiscard]] plat::Task<bool> Open(std::string_view serviceName);
    void OnConnectionState(bool connected);

    const std::shared_ptr<plat::appmodel::IAppServiceConnectionFactory> connections_;
    const std::string appFamilyName_;
    const std::shared_ptr<const RequestHandler> handler_;
    mutable std::mutex mutex_;  // guards the members below
    std::function<void()> closed_;
    std::vector<std::unique_ptr<Link>> links_;
};

}  // namespace LinkdeckCompanion
