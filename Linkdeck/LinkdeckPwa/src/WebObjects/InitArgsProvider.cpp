#include "LinkdeckPwa/WebObjects/InitArgsProvider.h"

#include <fmt/format.h>

#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::UiCommon::Logger;

InitArgsProvider::InitArgsProvider() : syncContext_(plat::SyncContext::Current()) {
    Logger::LogFunction();
}

void InitArgsProvider::AddArg(std::shared_ptr<InitArgument> arg) {
    if (!arg) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'arg')", "arg", nullptr);
    }
    Logger::Log(fmt::format("type={}, expiry={}", arg->Type(), arg->Expiry()));
    std::lock_guard lock(mutex_);
    args_.push_back(std::move(arg));
}

bool InitArgsProvider::IsWaitingForLoad() {
    return waitingForLoad_.load(std::memory_order_acquire);
}

void InitArgsProvider::OnLoadStarted() {
    Logger::LogFunction();
    waitingForLoad_.store(true, std::memory_order_release);
}

plat::EventToken InitArgsProvider::add_ArgsLoaded(ArgsLoadedDelegate handler) {
    return argsLoaded_.Add(std::move(handler));
}

void InitArgsProvider::remove_ArgsLoaded(plat::EventToken token) {
    argsLoaded_.Remove(token);
}

InitArgsProvider::Arguments InitArgsProvider::LoadArgs() {
    Arguments taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(args_);
        waitingForLoad_.store(false, std::memory_order_release);
    }
    Logger::Log("argsCount=" + std::to_string(taken.size()));
    return taken;
}

plat::Task<InitArgsProvider::Arguments> InitArgsProvider::LoadArgsAsync() {
    if (!syncContext_) {
        throw plat::InvalidOperationException(
            "the provider was made on a thread without a synchronization context");
    }
    Logger::Log("Switching thread");
    plat::TaskCompletionSource<Arguments> loaded;
    auto self = shared_from_this();
    const bool posted = syncContext_->TryPost([self, loaded] {
        Logger::Log("Work thread", "LoadArgsAsync");
        loaded.SetResult(self->LoadArgs());
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(self->argsLoaded_, *self);
    });
    if (!posted) {
        throw plat::InvalidOperationException("the provider's thread no longer runs work");
    }
    return loaded.GetTask();
}

}  // namespace LinkdeckPwa::WebObjects
