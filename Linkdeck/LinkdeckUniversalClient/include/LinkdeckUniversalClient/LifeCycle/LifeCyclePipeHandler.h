#pragma once

// Listens on the life-cycle pipe for the desktop companion's life-cycle commands. A message
// whose string "class" is "LifeCycle" carries a string "command": "quit" raises QuitRequested
// (the composition subscribes the app's quit); any other command is logged and ignored, and
// messages of another class are not this handler's.
//
// The pipe serves only the app's own callers (its app service trusts nothing else), so no
// other program reaches QuitRequested.
//
// Threads: messages arrive on the pipe's thread; QuitRequested is raised there. Handlers may
// be added and removed from any thread, also during a raise. Own it by a std::shared_ptr.

#include <memory>
#include <mutex>

#include "Common/Ipc/IIpcDuplexPipe.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::LifeCycle {

class LifeCyclePipeHandler final : public plat::IDisposable,
                                   public std::enable_shared_from_this<LifeCyclePipeHandler> {
public:
    using QuitRequestedEvent = plat::Event<>;

    explicit LifeCyclePipeHandler(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe);
    // For the container: takes the IIpcDuplexPipe "pipe" (the life-cycle two-phase pipe).
    [[nodiscard]] static std::shared_ptr<LifeCyclePipeHandler> Create(plat::ioc::Resolver& resolver);
    LifeCyclePipeHandler(const LifeCyclePipeHandler&) = delete;
    LifeCyclePipeHandler& operator=(const LifeCyclePipeHandler&) = delete;
    ~LifeCyclePipeHandler() override;

    // Subscribes to the pipe's messages; later calls do nothing.
    void Listen();
    // Unsubscribes. Idempotent.
    void Dispose() override;

    [[nodiscard]] QuitRequestedEvent& QuitRequested() noexcept { return _quitRequested; }

    // The message's meaning, as above (public for the pipe's handler and the tests).
    void OnMessageReceived(const plat::ValueSet& message);

private:
    const std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> _pipe;
    QuitRequestedEvent _quitRequested;
    std::mutex _mutex;  // guards the subscription
    bool _listening = false;
    bool _disposed = false;
    plat::EventToken _messageToken;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
