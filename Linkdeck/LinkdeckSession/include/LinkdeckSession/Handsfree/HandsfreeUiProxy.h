#pragma once

// Joins the hands-free service and the desktop companion's call window over the app-service
// pipe: the window's actions ({"class": "HandsfreeUi", "function", "CallId", "arg"}) become
// calls of the service, and the service's state changes become messages
// {"class": "HandsfreeUi", "function", "args"} to the window, whose reply carries "result".
//
// Threads: SetPipe from any thread; pipe messages are handled on the pipe's thread; service
// events return at once (the send runs on without them). Own it by a std::shared_ptr: the
// handlers hold it weakly.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Common/Ipc/IIpcDuplexPipe.h"
#include "LinkdeckSession/Handsfree/IHandsfreeUiService.h"
#include "plat/Event.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Handsfree {

class HandsfreeUiProxy final : public std::enable_shared_from_this<HandsfreeUiProxy> {
public:
    static constexpr std::string_view CLASS = "HandsfreeUi";

    // Subscribes the service's four events for the proxy's lifetime.
    [[nodiscard]] static std::shared_ptr<HandsfreeUiProxy> Make(std::shared_ptr<IHandsfreeUiService> hfService);
    // For the container: takes the IHandsfreeUiService.
    [[nodiscard]] static std::shared_ptr<HandsfreeUiProxy> Create(plat::ioc::Resolver& resolver);
    ~HandsfreeUiProxy();
    HandsfreeUiProxy(const HandsfreeUiProxy&) = delete;
    HandsfreeUiProxy& operator=(const HandsfreeUiProxy&) = delete;

    // Keeps `pipe` and subscribes its messages, after letting go of the previous pipe; the
    // same pipe again stays subscribed once, and null clears it.
    void SetPipe(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe);

    // Sends one state change to the window and logs its reply; never fails.
    [[nodiscard]] plat::Task<void> UpdateUi(std::string function, std::string args);

    // One message from the companion.
    void OnMessage(const plat::ValueSet& message);

private:
    explicit HandsfreeUiProxy(std::shared_ptr<IHandsfreeUiService> hfService);
    void SubscribeService();
    void Unsubscribe();

    std::mutex mutex_;
    std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> _pipe;
    plat::EventToken pipeToken_{};
    const std::shared_ptr<IHandsfreeUiService> _hfService;
    plat::EventToken newCallToken_{};
    plat::EventToken updateCallToken_{};
    plat::EventToken showToken_{};
    plat::EventToken errorToken_{};
};

}  // namespace LinkdeckSession::Handsfree
