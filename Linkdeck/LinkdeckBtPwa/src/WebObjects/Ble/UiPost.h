#pragma once

// Posts a script event's raise to the main dispatcher; a failure inside is logged at err as its
// text without stack and goes no further.

#include <exception>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"

namespace LinkdeckBtPwa::WebObjects::detail {

template <typename F>
void PostToUi(F work) {
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
        [work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                Brindlewave::UiCommon::Logger::Log(
                    Brindlewave::UiCommon::level_enum::err,
                    Brindlewave::Errors::ExceptionUtils::ToStringNoStack(std::current_exception()));
            }
        },
        true);
}

}  // namespace LinkdeckBtPwa::WebObjects::detail
