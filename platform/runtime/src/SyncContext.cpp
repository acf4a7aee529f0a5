#include "plat/SyncContext.h"

#include "plat/Exception.h"

namespace plat {
namespace {
// Each thread's current context. A raw pointer: the scope that installed it (or the loop
// whose thread this is) keeps the context alive for as long as it is installed.
thread_local SyncContext* current_context = nullptr;
}  // namespace

void SyncContext::Post(Work work) {
    if (!TryPost(std::move(work))) {
        throw ObjectDisposedException("The context has shut down and accepts no more work.");
    }
}

std::shared_ptr<SyncContext> SyncContext::Current() {
    return current_context != nullptr ? current_context->shared_from_this() : nullptr;
}

SyncContext* SyncContext::CurrentRaw() noexcept { return current_context; }

SyncContextScope::SyncContextScope(std::shared_ptr<SyncContext> context)
    : context_(std::move(context)), previous_(current_context) {
    current_context = context_.get();
}

SyncContextScope::~SyncContextScope() { current_context = previous_; }

}  // namespace plat
