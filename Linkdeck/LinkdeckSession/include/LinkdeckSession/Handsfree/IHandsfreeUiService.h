#pragma once

// What the hands-free routing sees of the hands-free service: the calls a user makes in the
// companion's call window, and the state changes the window shows. The session's composition
// adapts the hands-free web object to it; the call and error JSON are that object's own.
//
// Threads: the calls from any thread; the events are raised on the hands-free dispatcher,
// whose handlers must return at once.

#include <string>

#include "plat/Event.h"
#include "plat/Task.h"

namespace LinkdeckSession::Handsfree {

struct HandsfreeCallEvent {
    std::string callId;
    std::string status;  // the call status's name
    std::string json;    // the call object's JSON text
};

struct HandsfreeErrorEvent {
    bool popup = false;
    std::string title;
    std::string text;
    std::string json;  // the error object's JSON text
};

class IHandsfreeUiService {
public:
    IHandsfreeUiService() = default;
    IHandsfreeUiService(const IHandsfreeUiService&) = delete;
    IHandsfreeUiService& operator=(const IHandsfreeUiService&) = delete;
    virtual ~IHandsfreeUiService() = default;

    [[nodiscard]] virtual plat::Task<void> Audio(std::string callId, bool on) = 0;
    [[nodiscard]] virtual plat::Task<void> Mute(std::string callId, bool on) = 0;
    [[nodiscard]] virtual plat::Task<void> Hold(std::string callId, bool on) = 0;
    [[nodiscard]] virtual plat::Task<void> Hangup(std::string callId) = 0;
    [[nodiscard]] virtual plat::Task<void> Keypad(std::string callId, std::string keys) = 0;
    [[nodiscard]] virtual plat::Task<void> DoConnect() = 0;
    [[nodiscard]] virtual plat::Task<void> DoDisconnect() = 0;

    [[nodiscard]] virtual plat::Event<const HandsfreeCallEvent&>& NewPhoneCall() = 0;
    [[nodiscard]] virtual plat::Event<const HandsfreeCallEvent&>& UpdatePhoneCall() = 0;
    [[nodiscard]] virtual plat::Event<bool>& ShowConnectionState() = 0;
    [[nodiscard]] virtual plat::Event<const HandsfreeErrorEvent&>& ConnectionError() = 0;
};

}  // namespace LinkdeckSession::Handsfree
