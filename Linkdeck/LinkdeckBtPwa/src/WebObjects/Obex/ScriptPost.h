#pragma once

// How the message and phonebook objects hand work to script's thread: to the context the
// latest Connect captured, or, with none held, not at all (a debug line says what was
// dropped); and the late report of an id that names no peer.

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/ThreadUtils.h"
#include "LinkdeckBtPwa/common/ProfileConnState.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/Clock.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"

namespace LinkdeckBtPwa::Obex {

template <typename Work>
void PostToScript(const plat::AtomicSharedPtr<plat::SyncContext>& syncContext, Work&& work, const char* what) {
    const auto context = syncContext.load();
    if (!context) {
        Brindlewave::UiCommon::Logger::Log(Brindlewave::UiCommon::level_enum::debug,
                                           std::string("no context yet, dropping ") + what, "PostToScript");
        return;
    }
    Brindlewave::Threading::ThreadUtils::PostCatchLog(context, std::forward<Work>(work));
}

// Raises Disconnected on `weak` once the peer-resolution interval has passed on `clock`.
template <typename Wrapper>
plat::Task<void> ReportDisconnectedAfter(std::weak_ptr<Wrapper> weak, std::shared_ptr<plat::IClock> clock) {
    co_await clock->Delay(std::chrono::milliseconds(common::CommonDefs::BtMacResolveFailureInterval));
    if (auto self = weak.lock()) {
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(self->ConnectionStateChanged(), *self,
                                                                        common::ProfileConnState::Disconnected);
    }
}

// An id that names no peer: Disconnected is raised on script's thread once the interval has
// passed, the object held weakly.
template <typename Wrapper>
void PostUnusableIdReport(const plat::AtomicSharedPtr<plat::SyncContext>& syncContext, std::weak_ptr<Wrapper> weak,
                          std::shared_ptr<plat::IClock> clock) {
    PostToScript(
        syncContext, [weak, clock] { return ReportDisconnectedAfter(weak, clock); }, "ConnectionStateChanged");
}

}  // namespace LinkdeckBtPwa::Obex
