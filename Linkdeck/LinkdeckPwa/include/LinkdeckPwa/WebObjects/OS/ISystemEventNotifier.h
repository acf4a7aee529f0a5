#pragma once

// What the background worker needs of the system-event notifier.

#include <plat/Event.h>
#include <plat/jsengine/ClassRegistry.h>

#include "LinkdeckPwa/WebObjects/App/VoidDelegate.h"

namespace LinkdeckPwa::WebObjects::OS {

class ISystemEventNotifier {
public:
    ISystemEventNotifier() = default;
    ISystemEventNotifier(const ISystemEventNotifier&) = delete;
    ISystemEventNotifier& operator=(const ISystemEventNotifier&) = delete;
    virtual ~ISystemEventNotifier() = default;

    virtual void SetPipe(const plat::jsengine::NativeObject& pipe) = 0;
    virtual plat::EventToken add_SystemEventDeviceChange(App::VoidDelegate handler) = 0;
    virtual void remove_SystemEventDeviceChange(plat::EventToken token) = 0;
    virtual plat::EventToken add_SystemEventSleep(App::VoidDelegate handler) = 0;
    virtual void remove_SystemEventSleep(plat::EventToken token) = 0;
    virtual plat::EventToken add_SystemEventWakeup(App::VoidDelegate handler) = 0;
    virtual void remove_SystemEventWakeup(plat::EventToken token) = 0;
    virtual plat::EventToken add_SystemEventSessionEnd(App::VoidDelegate handler) = 0;
    virtual void remove_SystemEventSessionEnd(plat::EventToken token) = 0;
};

}  // namespace LinkdeckPwa::WebObjects::OS
