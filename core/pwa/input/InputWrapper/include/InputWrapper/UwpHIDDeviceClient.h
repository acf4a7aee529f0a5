#pragma once

// The PC's end of the Bluetooth HID link, carried out by the desktop companion: HID connect,
// report and disconnect requests go to it as key-value requests over the request/response
// pipe, and the companion's "Disconnected" message is raised as Disconnected.
//
// Threads: requests are sent from the UI thread (the main dispatcher). Connect blocks its
// caller until the companion answered, so it refuses (-1 at once, logged at err) to run on the
// UI thread itself or with no main dispatcher to take the send. The pipe, its subscription and
// the instance that receives its messages (the newest one made) are process-wide, under one
// mutex; Disconnected is raised on the pipe's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Ipc/IIpcDuplexPipe.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/ValueSet.h"

namespace Brindlewave::InputWrapper {

class UwpHIDDeviceClient final : public std::enable_shared_from_this<UwpHIDDeviceClient> {
public:
    static constexpr const char* kClass = "UwpHIDDeviceClient";
    // The answer when there is no answer: no pipe, no "Result", a failed send, or a Connect
    // that could not wait for the UI thread.
    static constexpr std::int32_t kNoAnswer = -1;

    // A new client, which from now on receives the pipe's messages.
    [[nodiscard]] static std::shared_ptr<UwpHIDDeviceClient> Create();
    // The companion's pipe for every instance; null clears it. The previous pipe is let go
    // first, and the same pipe again keeps its one subscription.
    static void SetPipe(std::shared_ptr<Ipc::IIpcDuplexPipe> pipe);

    [[nodiscard]] plat::Event<>& Disconnected() noexcept { return _disconnected; }
    plat::EventToken add_Disconnected(std::function<void()> handler);
    void remove_Disconnected(plat::EventToken token);

    // The companion's "Result" for opening the link to `address`; see kNoAnswer.
    [[nodiscard]] std::int32_t Connect(const std::string& address);
    // Sends the whole of `data`; `length` is only logged. Does not wait.
    void SendReport(std::vector<std::uint8_t> data, std::uint32_t length);
    // Does not wait.
    void Disconnect();
    // A message from the companion; only "Disconnected" of this class raises anything.
    void OnMessageReceived(const plat::ValueSet& message);

private:
    UwpHIDDeviceClient() = default;
    [[nodiscard]] static plat::Task<std::int32_t> SendForResult(plat::ValueSet request);
    static void SendWithoutWaiting(plat::ValueSet request);

    plat::Event<> _disconnected;
};

}  // namespace Brindlewave::InputWrapper
