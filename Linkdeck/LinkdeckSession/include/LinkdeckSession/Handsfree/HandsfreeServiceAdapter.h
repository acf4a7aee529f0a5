#pragma once

// The hands-free web object as the session's hands-free plumbing sees it: the call controls
// and the four events of the UI seam, and the call activation of the task seam. Events are
// relayed on the thread the web object raises them on; a call's JSON is the one call tracking
// dumps. The adapter holds the web object; the web object's handlers hold the adapter weakly,
// and the destructor removes them.

#include <memory>
#include <string>

#include "LinkdeckBtPwa/WebObjects/Handsfree/HandsfreeServiceWrapper.h"
#include "LinkdeckSession/Handsfree/IHandsfreeUiService.h"
#include "LinkdeckSession/Handsfree/IPhoneCallActivationTarget.h"

namespace LinkdeckSession::Handsfree {

class HandsfreeServiceAdapter final : public IHandsfreeUiService, public IPhoneCallActivationTarget {
public:
    using Service = LinkdeckBtPwa::Handsfree::HandsfreeServiceWrapper;

    [[nodiscard]] static std::shared_ptr<HandsfreeServiceAdapter> Make(std::shared_ptr<Service> service);
    ~HandsfreeServiceAdapter() override;

    [[nodiscard]] plat::Task<void> Audio(std::string callId, bool on) override;
    [[nodiscard]] plat::Task<void> Mute(std::string callId, bool on) override;
    [[nodiscard]] plat::Task<void> Hold(std::string callId, bool on) override;
    [[nodiscard]] plat::Task<void> Hangup(std::string callId) override;
    [[nodiscard]] plat::Task<void> Keypad(std::string callId, std::string keys) override;
    [[nodiscard]] plat::Task<void> DoConnect() override;
    [[nodiscard]] plat::Task<void> DoDisconnect() override;

    [[nodiscard]] plat::Event<const HandsfreeCallEvent&>& NewPhoneCall() override { return _newPhoneCall; }
    [[nodiscard]] plat::Event<const HandsfreeCallEvent&>& UpdatePhoneCall() override { return _updatePhoneCall; }
    [[nodiscard]] plat::Event<bool>& ShowConnectionState() override { return _showConnectionState; }
    [[nodiscard]] plat::Event<const HandsfreeErrorEvent&>& ConnectionError() override { return _connectionError; }

    [[nodiscard]] plat::Task<void> OnPhoneCallActivated() override;

    // What the events carry.
    [[nodiscard]] static HandsfreeCallEvent ToCallEvent(const DadAV::PhoneCallInfo& call);
    [[nodiscard]] static HandsfreeErrorEvent ToErrorEvent(const DadAV::HandsfreeError& error);

private:
    explicit HandsfreeServiceAdapter(std::shared_ptr<Service> service);
    void Subscribe(const std::weak_ptr<HandsfreeServiceAdapter>& self);

    const std::shared_ptr<Service> _service;
    plat::Event<const HandsfreeCallEvent&> _newPhoneCall;
    plat::Event<const HandsfreeCallEvent&> _updatePhoneCall;
    plat::Event<bool> _showConnectionState;
    plat::Event<const HandsfreeErrorEvent&> _connectionError;
    plat::EventToken _newToken{};
    plat::EventToken _updateToken{};
    plat::EventToken _showToken{};
    plat::EventToken _errorToken{};
};

}  // namespace LinkdeckSession::Handsfree
