#include "LinkdeckSession/Handsfree/HandsfreeServiceAdapter.h"

#include <nlohmann/json.hpp>

#include "plat/phoneline/PhoneLineTypes.h"

namespace LinkdeckSession::Handsfree {

HandsfreeServiceAdapter::HandsfreeServiceAdapter(std::shared_ptr<Service> service) : _service(std::move(service)) {}

std::shared_ptr<HandsfreeServiceAdapter> HandsfreeServiceAdapter::Make(std::shared_ptr<Service> service) {
    if (!service) {
        throw plat::ArgumentNullException("service");
    }
    std::shared_ptr<HandsfreeServiceAdapter> adapter(new HandsfreeServiceAdapter(std::move(service)));
    adapter->Subscribe(adapter);
    return adapter;
}

void HandsfreeServiceAdapter::Subscribe(const std::weak_ptr<HandsfreeServiceAdapter>& self) {
    _newToken = _service->NewPhoneCall.Add([self](const Service::CallInfo& call) {
        if (const auto adapter = self.lock(); adapter && call) {
            adapter->_newPhoneCall.Raise(ToCallEvent(*call));
        }
    });
    _updateToken = _service->UpdatePhoneCall.Add([self](const Service::CallInfo& call) {
        if (const auto adapter = self.lock(); adapter && call) {
            adapter->_updatePhoneCall.Raise(ToCallEvent(*call));
        }
    });
    _showToken = _service->ShowConnectionState.Add([self](bool show) {
        if (const auto adapter = self.lock()) {
            adapter->_showConnectionState.Raise(show);
        }
    });
    _errorToken = _service->ConnectionError.Add([self](const std::shared_ptr<DadAV::HandsfreeError>& error) {
        if (const auto adapter = self.lock(); adapter && error) {
            adapter->_connectionError.Raise(ToErrorEvent(*error));
        }
    });
}

HandsfreeServiceAdapter::~HandsfreeServiceAdapter() {
    _service->NewPhoneCall.Remove(_newToken);
    _service->UpdatePhoneCall.Remove(_updateToken);
    _service->ShowConnectionState.Remove(_showToken);
    _service->ConnectionError.Remove(_errorToken);
}

HandsfreeCallEvent HandsfreeServiceAdapter::ToCallEvent(const DadAV::PhoneCallInfo& call) {
    return {call.CallId(), std::string(plat::phoneline::ToString(call.Status())), call.ToJson().dump()};
}

HandsfreeErrorEvent HandsfreeServiceAdapter::ToErrorEvent(const DadAV::HandsfreeError& error) {
    const nlohmann::json json = {{"popup", error.popup()}, {"title", error.title()}, {"text", error.text()}};
    return {error.popup(), error.title(), error.text(), json.dump()};
}

plat::Task<void> HandsfreeServiceAdapter::Audio(std::string callId, bool on) {
    _service->Audio(std::move(callId), on);
    co_return;
}

plat::Task<void> HandsfreeServiceAdapter::Mute(std::string callId, bool on) {
    _service->Mute(std::move(callId), on);
    co_return;
}

plat::Task<void> HandsfreeServiceAdapter::Hold(std::string callId, bool on) {
    _service->Hold(std::move(callId), on);
    co_return;
}

plat::Task<void> HandsfreeServiceAdapter::Hangup(std::string callId) {
    _service->Hangup(std::move(callId));
    co_return;
}

plat::Task<void> HandsfreeServiceAdapter::Keypad(std::string callId, std::string keys) {
    _service->Keypad(std::move(callId), std::move(keys));
    co_return;
}

plat::Task<void> HandsfreeServiceAdapter::DoConnect() {
    _service->DoConnect();
    co_return;
}

plat::Task<void> HandsfreeServiceAdapter::DoDisconnect() {
    _service->DoDisconnect();
    co_return;
}

plat::Task<void> HandsfreeServiceAdapter::OnPhoneCallActivated() {
    static_cast<DadAV::IPhoneTriggerConsumer&>(*_service).OnPhoneCallActivated();
    co_return;
}

}  // namespace LinkdeckSession::Handsfree
