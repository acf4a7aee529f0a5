#pragma once

// Tells the page whether a Bluetooth headset is plugged in and the state of the audio
// devices, as the desktop companion reports them. Events are raised on the pipe's thread,
// dropped (not kept) while IsInvocable is false.

#include <cstdint>
#include <memory>

#include <plat/Event.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/OS/Delegates.h"
#include "LinkdeckPwa/WebObjects/OS/PipeSlot.h"

namespace LinkdeckPwa::WebObjects::OS {

class AudioStateNotifier final : public CommonComponent::Subscribable,
                                 public std::enable_shared_from_this<AudioStateNotifier> {
public:
    static constexpr const char* kClassKey = "class";
    static constexpr const char* kEventKey = "event";
    static constexpr const char* kValueKey = "value";
    static constexpr const char* kCommandKey = "command";
    static constexpr const char* kAudioStateClass = "AudioState";
    static constexpr const char* kHeadsetEvent = "BtHeadsetPlugged";
    static constexpr const char* kDevicesEvent = "AudioDevices";
    static constexpr const char* kRefreshCommand = "refresh";

    void SetPipe(const plat::jsengine::NativeObject& pipe);
    // Asks the companion, from the main dispatcher, to send the audio state again; returns
    // before the request is sent.
    void Refresh();

    plat::EventToken add_AudioStateChanged(IntDelegate handler) { return stateChanged_.Add(std::move(handler)); }
    void remove_AudioStateChanged(plat::EventToken token) { stateChanged_.Remove(token); }
    plat::EventToken add_BtHeadsetPlugged(BoolDelegate handler) { return headset_.Add(std::move(handler)); }
    void remove_BtHeadsetPlugged(plat::EventToken token) { headset_.Remove(token); }

    // One message of the pipe. Throws for an audio-state message without "event" or "value",
    // or whose value does not convert; the pipe's receiving code logs that.
    void OnMessage(const plat::ValueSet& message);

private:
    plat::Event<bool> headset_;
    plat::Event<std::int32_t> stateChanged_;
    PipeSlot pipe_;
};

}  // namespace LinkdeckPwa::WebObjects::OS
