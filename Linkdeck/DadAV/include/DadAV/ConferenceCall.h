#pragma once

// Decides which tracked calls form a conference: two or more calls of one status, Talking or
// Held. Membership and the combined name live in each call's PhoneCallInfo; this class keeps
// nothing of its own and tells the handler, through StatusChanged, about every other call it
// re-evaluated.
//
// Threads: called on the hands-free thread with the handler's map; StatusChanged is raised
// there, synchronously.

#include <memory>
#include <string>

#include "DadAV/PhoneCallCache.h"
#include "plat/Event.h"

namespace DadAV {

class ConferenceCall final : public std::enable_shared_from_this<ConferenceCall> {
public:
    using Sender = std::shared_ptr<ConferenceCall>;

    [[nodiscard]] static std::shared_ptr<ConferenceCall> Create() {
        return std::make_shared<ConferenceCall>();
    }

    // `callId` is a tracked call whose status or name may have changed. The handler announces
    // that call itself afterwards.
    void Refresh(PhoneCallMap& calls, const std::string& callId);

    // (sender, id of another call the refresh re-evaluated).
    [[nodiscard]] plat::Event<const Sender&, const std::string&>& StatusChanged() noexcept {
        return _statusChanged;
    }

private:
    void RefreshInternal(PhoneCallMap& calls, const std::string& callId, bool recursive);
    void RemoveCall(PhoneCallMap& calls, const std::string& callId, bool recursive);
    void Notify(const std::string& callId);

    plat::Event<const Sender&, const std::string&> _statusChanged;
};

}  // namespace DadAV
