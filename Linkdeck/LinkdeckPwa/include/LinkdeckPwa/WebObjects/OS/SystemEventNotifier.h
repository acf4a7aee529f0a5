#pragma once

// Tells the page of the PC's sleep, wake-up, session end and device changes, as the desktop
// companion reports them on its pipe. Events are raised on the pipe's thread, in message
// order, and dropped (not kept) while IsInvocable is false.

#include <memory>

#include "Common/CommonComponent/ISubscribable.h"
#include "Common/SystemEvents/SystemEventParser.h"
#include "LinkdeckPwa/WebObjects/OS/ISystemEventNotifier.h"
#include "LinkdeckPwa/WebObjects/OS/PipeSlot.h"

namespace LinkdeckPwa::WebObjects::OS {

class SystemEventNotifier final : public ISystemEventNotifier,
                                  public CommonComponent::Subscribable,
                                  public std::enable_shared_from_this<SystemEventNotifier> {
public:
    static constexpr const char* EVENT_NAME = "EventName";

    SystemEventNotifier();

    void SetPipe(const plat::jsengine::NativeObject& pipe) override;
    // Adds one more set of forwarders from the parser to the script events; each call makes
    // every occurrence reach the page once more.
    void SystemEventRegistrar();

    plat::EventToken add_SystemEventDeviceChange(App::VoidDelegate handler) override {
        return deviceChange_.Add(std::move(handler));
    }
    void remove_SystemEventDeviceChange(plat::EventToken token) override { deviceChange_.Remove(token); }
    plat::EventToken add_SystemEventSleep(App::VoidDelegate handler) override {
        return sleep_.Add(std::move(handler));
    }
    void remove_SystemEventSleep(plat::EventToken token) override { sleep_.Remove(token); }
    plat::EventToken add_SystemEventWakeup(App::VoidDelegate handler) override {
        return wakeup_.Add(std::move(handler));
    }
    void remove_SystemEventWakeup(plat::EventToken token) override { wakeup_.Remove(token); }
    plat::EventToken add_SystemEventSessionEnd(App::VoidDelegate handler) override {
        return sessionEnd_.Add(std::move(handler));
    }
    void remove_SystemEventSessionEnd(plat::EventToken token) override { sessionEnd_.Remove(token); }

private:
    void Forward(plat::Event<>& from, const plat::Event<>& to);

    plat::Event<> deviceChange_;
    plat::Event<> sleep_;
    plat::Event<> wakeup_;
    plat::Event<> sessionEnd_;
    // Declared after the events it forwards to, so it goes first.
    Brindlewave::SystemEventParser parser_;
    PipeSlot pipe_;
};

}  // namespace LinkdeckPwa::WebObjects::OS
