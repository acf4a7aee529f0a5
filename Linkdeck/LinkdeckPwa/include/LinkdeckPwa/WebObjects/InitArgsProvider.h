#pragma once

// Holds start-up arguments until the page's script collects them, then tells native
// subscribers. Producers add from any thread; the list is always taken on the thread that made
// the provider (the UI thread), and subscribers hear of a load after the script has its result.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <plat/Event.h>
#include <plat/SyncContext.h>
#include <plat/Task.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/IInitArgsProvider.h"
#include "LinkdeckPwa/WebObjects/InitArgument.h"

namespace LinkdeckPwa::WebObjects {

class InitArgsProvider final : public IInitArgsProvider,
                               public CommonComponent::Subscribable,
                               public std::enable_shared_from_this<InitArgsProvider> {
public:
    using Arguments = std::vector<std::shared_ptr<InitArgument>>;

    // Captures the current synchronization context (none: LoadArgsAsync cannot be served).
    InitArgsProvider();

    void AddArg(std::shared_ptr<InitArgument> arg) override;
    [[nodiscard]] bool IsWaitingForLoad() override;
    void OnLoadStarted() override;
    plat::EventToken add_ArgsLoaded(ArgsLoadedDelegate handler) override;
    void remove_ArgsLoaded(plat::EventToken token) override;

    // Every argument is delivered once: the list is emptied.
    [[nodiscard]] Arguments LoadArgs();
    // Takes the list on the captured context, completes, then raises ArgsLoaded. Without a
    // context: InvalidOperationException.
    [[nodiscard]] plat::Task<Arguments> LoadArgsAsync();

private:
    std::shared_ptr<plat::SyncContext> syncContext_;
    std::mutex mutex_;  // guards args_; never held while completing or raising
    Arguments args_;
    std::atomic<bool> waitingForLoad_{true};
    plat::Event<> argsLoaded_;
};

}  // namespace LinkdeckPwa::WebObjects
