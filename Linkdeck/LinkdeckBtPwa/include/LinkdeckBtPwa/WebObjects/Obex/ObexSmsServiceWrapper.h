#pragma once

// Gives script the phone's messages over the core's message-access session: connects it to
// the paired phone, lists conversations and their messages, sends and marks messages, and
// turns the session's signals into script events. The session holds every bit of message
// logic; this object converts its models (SwigToWA) and delivers events on script's thread.
//
// Threads: script calls arrive on its own thread. The core answers and signals on the UI
// thread; every event is then posted to the context current at the latest Connect and raised
// there, gated by IsInvocable, in the order the signals came. With no context held (before
// any Connect, or after one from a thread without a context) a signal is dropped with a
// debug line. Completions hold only their completion source; signal handlers and posted work
// hold this object weakly, so an answer that comes after it died runs nothing into it.
//
// Results: Connect answers 0 at once in every case, the outcome arrives as
// ConnectionStateChanged. Disconnect, ForceDisconnect and SetReadStatus answer the core's
// value and never fail on it; sending and listing fail with plat::Exception "error :<value>".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/CommonComponent/ISubscribable.h"
#include "CoreSwigUwp/obex/Sms.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsConversationUwp.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsEnums.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsEventArgs.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsMessageUwp.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::Obex {

class ObexSmsServiceWrapper final : public IConnectableService,
                                    public CommonComponent::Subscribable,
                                    public std::enable_shared_from_this<ObexSmsServiceWrapper> {
public:
    // Milliseconds the core is given for every send.
    static constexpr std::uint64_t SEND_SMS_OBEX_TIMEOUT = 30000;

    using Message = std::shared_ptr<model::sms::SmsMessageUwp>;
    using Conversations = std::vector<std::shared_ptr<model::sms::SmsConversationUwp>>;
    using Messages = std::vector<Message>;

    // The core session in iPhone mode with sending through the phone's app disabled. Signals
    // are subscribed by Create, once a shared pointer owns the object.
    ObexSmsServiceWrapper();
    // `clock` times the report of an unusable peer id.
    explicit ObexSmsServiceWrapper(std::shared_ptr<plat::IClock> clock);
    ~ObexSmsServiceWrapper() override;
    ObexSmsServiceWrapper(const ObexSmsServiceWrapper&) = delete;
    ObexSmsServiceWrapper& operator=(const ObexSmsServiceWrapper&) = delete;

    [[nodiscard]] static std::shared_ptr<ObexSmsServiceWrapper> Create();
    [[nodiscard]] static std::shared_ptr<ObexSmsServiceWrapper> Create(plat::ioc::Resolver& resolver);
    [[nodiscard]] static std::shared_ptr<ObexSmsServiceWrapper> Create(std::shared_ptr<plat::IClock> clock);

    [[nodiscard]] plat::Event<common::ProfileConnState>& ConnectionStateChanged() override {
        return _connectionStateChanged;
    }
    [[nodiscard]] plat::Task<std::int32_t> SetOs(bool isIos) override;
    [[nodiscard]] plat::Task<std::int32_t> Connect(std::string btPeerId) override;
    [[nodiscard]] plat::Task<std::int32_t> Disconnect() override;
    [[nodiscard]] plat::Task<std::int32_t> ForceDisconnect() override;

    // Empty or none contents send one 0 byte; a type outside SMS..IM is sent as SMS; none
    // numbers send an empty list. The handle the phone gave the message.
    [[nodiscard]] plat::Task<std::string> SendMessage(model::sms::SmsType type, std::string conversationId,
                                                      std::optional<std::vector<std::string>> numbers,
                                                      std::optional<std::string> messageContents,
                                                      std::string handleInternal);
    // The bytes SendMessage hands the core for `messageContents`: its UTF-8, or one 0 byte.
    [[nodiscard]] static std::vector<std::uint8_t> ContentsOf(const std::optional<std::string>& messageContents);
    [[nodiscard]] plat::Task<Conversations> GetConvoList(std::uint16_t idx, std::uint16_t count);
    [[nodiscard]] plat::Task<Messages> GetConversation(std::string conversationId, std::string ownNumber,
                                                       std::uint16_t idx, std::uint16_t count);
    [[nodiscard]] plat::Task<std::int32_t> SetReadStatus(std::string handle, bool read);

    plat::Event<Message> IncomingMessage;
    plat::Event<Message> OutgoingMessage;
    plat::Event<std::shared_ptr<model::sms::MessageSendStatusChangedArgs>> SendStatusChanged;
    plat::Event<std::shared_ptr<model::sms::MessageShiftEventArgs>> MessageShift;
    plat::Event<std::string, bool> DeliveryStatusChanged;
    plat::Event<std::string, bool> ReadStatusChanged;
    plat::Event<std::string, std::string> MessageDeleted;

    // The core session's handle, for the core's test controls.
    [[nodiscard]] void* ServiceHandle() const noexcept { return _service->CPtr(); }

private:
    using Sms = Brindlewave::Swig::obex::Sms;

    void Subscribe();
    // Posts `work` to the captured context; none held: dropped with a debug line.
    template <typename Work>
    void PostToScript(Work&& work, const char* what) const;
    // Posts raising `event(args...)` through the gate, the object held weakly.
    template <typename... EventArgs, typename... Args>
    void PostRaise(plat::Event<EventArgs...> ObexSmsServiceWrapper::*event, const char* what, Args... args);
    void OnConnectAnswer(std::int32_t value);
    [[nodiscard]] static plat::Task<void> DisconnectThenReport(std::weak_ptr<ObexSmsServiceWrapper> weak);

    const std::shared_ptr<plat::IClock> _clock;
    const std::shared_ptr<Sms> _service;
    plat::AtomicSharedPtr<plat::SyncContext> _syncContext;
    plat::Event<common::ProfileConnState> _connectionStateChanged;
};

}  // namespace LinkdeckBtPwa::Obex
