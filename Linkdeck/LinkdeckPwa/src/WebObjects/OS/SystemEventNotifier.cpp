#include "LinkdeckPwa/WebObjects/OS/SystemEventNotifier.h"

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects::OS {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::UiCommon::Logger;

SystemEventNotifier::SystemEventNotifier() {
    SystemEventRegistrar();
}

void SystemEventNotifier::SystemEventRegistrar() {
    Forward(parser_.DeviceChange, deviceChange_);
    Forward(parser_.Sleep, sleep_);
    Forward(parser_.Wakeup, wakeup_);
    Forward(parser_.SessionEnd, sessionEnd_);
}

void SystemEventNotifier::Forward(plat::Event<>& from, const plat::Event<>& to) {
    // The parser and the events die with this object, and a pipe raise holds the object alive
    // while it parses, so the forwarder may hold plain references.
    (void)from.Add([this, &to] {
        if (to.HasHandlers()) {
            DelegateExtensions::InvokeConditionally(to, *this);
        }
    });
}

void SystemEventNotifier::SetPipe(const plat::jsengine::NativeObject& pipe) {
    auto chosen = PipeSlot::FromObject(pipe);
    Logger::Log(chosen ? "Pipe set" : "Pipe not set", "SetPipe");
    pipe_.Set(std::move(chosen), [weak = weak_from_this()](const plat::ValueSet& message,
                                                            const Brindlewave::Ipc::Respond&) {
        if (const auto self = weak.lock()) {
            self->parser_.Parse(message);
        }
    });
}

}  // namespace LinkdeckPwa::WebObjects::OS
