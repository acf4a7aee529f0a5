#pragma once

// Asks the desktop companion for the focus-assist state. The companion may never answer, so
// the query is bounded (kQueryTimeout, on the default clock); no pipe, a failed send and a
// time-out all give the defaults of FocusAssistArgs.

#include <chrono>
#include <memory>

#include <plat/Task.h>

#include "LinkdeckPwa/WebObjects/OS/FocusAssistArgs.h"
#include "LinkdeckPwa/WebObjects/OS/PipeSlot.h"

namespace LinkdeckPwa::WebObjects::OS {

class FocusAssistStateProvider final : public std::enable_shared_from_this<FocusAssistStateProvider> {
public:
    static constexpr std::chrono::seconds kQueryTimeout{10};

    void SetPipe(const plat::jsengine::NativeObject& pipe);
    // Runs on the caller's thread and continues where the send completes.
    [[nodiscard]] plat::Task<std::shared_ptr<FocusAssistArgs>> GetDetailedState();

    // The answer's values over the defaults.
    [[nodiscard]] static std::shared_ptr<FocusAssistArgs> FromAnswer(const plat::ValueSet& answer);

private:
    [[nodiscard]] plat::Task<std::optional<plat::ValueSet>> SendRequest();

    PipeSlot pipe_;
};

}  // namespace LinkdeckPwa::WebObjects::OS
