#pragma once

// How native producers hand start-up arguments to the page, and learn when it took them.
// Members in slot order.

#include <functional>
#include <memory>

#include <plat/Event.h>

namespace LinkdeckPwa::WebObjects {

class InitArgument;

using ArgsLoadedDelegate = std::function<void()>;

class IInitArgsProvider {
public:
    IInitArgsProvider() = default;
    IInitArgsProvider(const IInitArgsProvider&) = delete;
    IInitArgsProvider& operator=(const IInitArgsProvider&) = delete;
    virtual ~IInitArgsProvider() = default;

    virtual void AddArg(std::shared_ptr<InitArgument> arg) = 0;
    [[nodiscard]] virtual bool IsWaitingForLoad() = 0;
    // The page started loading: arguments are held until it collects them.
    virtual void OnLoadStarted() = 0;
    virtual plat::EventToken add_ArgsLoaded(ArgsLoadedDelegate handler) = 0;
    virtual void remove_ArgsLoaded(plat::EventToken token) = 0;
};

}  // namespace LinkdeckPwa::WebObjects
