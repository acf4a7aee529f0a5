#pragma once

// The core's message-access session with the phone: a service of the Bluetooth module whose
// own level is a share of its own, and an overridable class of 23 slots (slot order in
// corepwa/obex_slots.def). A program subclass's overrides are called by the core on its own
// thread; a base operation called from inside an override takes the operation's explicit
// entry, so it never comes back to the override.
//
// A director is made by Make<Derived>(args...), which connects its slots once the returned
// pointer owns it; its constructor hands OverridesOf<Derived>() to the protected constructor.
// Sms() itself overrides nothing and hands the core 23 null slots. Dispose of a director first
// connects null slots (which returns once the core's slot calls in flight ended), then
// releases the session's own share, then the base part's.
//
// Requests return at once; their completions run on the UI thread, once, with 0 on success
// (error values of ServiceErrors). The signals' listeners run on the UI thread too. Every
// operation checks for a failure the core raised during its call, except Dispose and the
// slot connection. The core lends the peer, vectors and error code of a slot call only for
// that call: their proxies read null once it returned.

#include <cstdint>
#include <memory>

#include "CoreSwigUwp/ClassDirector.h"
#include "CoreSwigUwp/SharedLevel.h"
#include "CoreSwigUwp/bluetooth/IBluetoothService.h"
#include "CoreSwigUwp/common/ByteVector.h"
#include "CoreSwigUwp/common/StringVector.h"
#include "CoreSwigUwp/obex/InitHandles.h"
#include "CoreSwigUwp/obex/ObexPINVOKE.h"
#include "CoreSwigUwp/sms_model/Callbacks.h"
#include "corepwa/obex_slots.h"

namespace Brindlewave::Swig::obex {

class Sms : private SharedLevel<ObexPINVOKE, rows::delete_Sms>, public bluetooth::IBluetoothService {
public:
    using SmsDirector = ClassDirector<::corepwa::slots::obex::Sms>;
    using SmsOverrides = SmsDirector::Overrides;
    using Type = sms_model::SmsMessage::Type;
    using TextCompletion = common::StringWithErrorCallback::Function;
    using ConversationsCompletion = sms_model::SmsConversationsCallback::Function;
    using MessagesCompletion = sms_model::SmsMessagesCallback::Function;
    using Message = std::shared_ptr<sms_model::SmsMessage>;
    using Numbers = std::shared_ptr<common::StringVector>;
    using Contents = std::shared_ptr<common::ByteVector>;

    template <class Derived>
    static constexpr SmsOverrides OverridesOf() noexcept;

    template <class Derived, class... Args>
    [[nodiscard]] static std::shared_ptr<Derived> Make(Args&&... args) {
        std::shared_ptr<Derived> sms(new Derived(std::forward<Args>(args)...), [](Derived* dying) {
            dying->DisposeNoThrow();
            delete dying;
        });
        sms->ConnectSmsSlots();
        return sms;
    }

    // A new session, owned, its 23 slots null. No check.
    Sms();
    // A proxy over an existing session; the base part owns the share its upcast makes. It
    // connects no slots.
    Sms(void* cPtr, bool cMemoryOwn);
    ~Sms() override;

    [[nodiscard]] static void* getCPtr(const Sms* sms) noexcept {
        return sms == nullptr ? nullptr : sms->LevelHandle();
    }

    void init(const AndroidNotificationClientHandle* appNotificationClient,
              const SmsCacheHandle* smsCache);
    virtual void setIos(bool isIos);
    virtual void setLegacyMode(bool isLegacy);
    [[nodiscard]] virtual bool getLegacyMode();
    [[nodiscard]] virtual bool getSmsThroughAppDisabledFlag();
    virtual void setSmsThroughAppDisabledFlag(bool isSmsThroughAppDisabled);
    void connect(Peer peer, Completion callback) override;
    void disconnect(Completion callback) override;
    void forceDisconnect(Completion callback) override;
    virtual void sendMessage(Type type, Text conversationId, Numbers numbers, Contents messageContents,
                             Text handleInternal, std::uint64_t timeoutMs, TextCompletion callback);
    virtual void getConvoListThroughBt(std::uint16_t idx, std::uint16_t count,
                                       ConversationsCompletion callback);
    virtual void getConversationThroughBt(Text conversationId, Text ownNumber, std::uint16_t idx,
                                          std::uint16_t count, MessagesCompletion callback);
    virtual void getMsg(Text handle, TextCompletion callback);
    virtual void setMsgReadStatus(Text handle, bool read, Completion callback);
    virtual void deleteMsg(Text handle, Completion callback);
    [[nodiscard]] virtual std::uint32_t getMapSupportedFeatures();

    // Borrowed signals: a new proxy per read, none for a null handle.
    [[nodiscard]] std::shared_ptr<sms_model::SignalSmsMessageCallback> onIncomingMessage() const;
    [[nodiscard]] std::shared_ptr<common::SignalStringBoolCallback> onSendStatusChanged() const;
    [[nodiscard]] std::shared_ptr<common::SignalThreeStringCallback> onMessageShift() const;
    [[nodiscard]] std::shared_ptr<common::SignalStringBoolCallback> onDeliveryStatusChanged() const;
    [[nodiscard]] std::shared_ptr<sms_model::SignalSmsMessageCallback> onOutgoingMessage() const;
    [[nodiscard]] std::shared_ptr<common::SignalVoidCallback> onOutgoingMessageFromPc() const;
    [[nodiscard]] std::shared_ptr<common::SignalTwoStringCallback> onMessageDeleted() const;
    [[nodiscard]] std::shared_ptr<common::SignalStringBoolCallback> onReadStatusChanged() const;
    [[nodiscard]] std::shared_ptr<sms_model::SignalSmsMessageWithErrorCodeCallback>
    onUnexpectedSystemMessage() const;

    void Dispose() override;

    // The slots this object handed the core entry points for (tests).
    [[nodiscard]] SmsOverrides ConnectedSmsSlots() const noexcept { return smsDirector_.Bound(); }

protected:
    // A director's session, owned; Make connects the slots in `overrides`.
    explicit Sms(SmsOverrides overrides);

    [[nodiscard]] virtual bool isIos();
    virtual void dispatchOnIncomingMessage(Message message);
    virtual void dispatchOnOutgoingMessage(Message message);
    virtual void dispatchOnNewOutgoingMessage(Text handle, Text conversationId, Text time);
    virtual void dispatchOnSendStatusChanged(Text handle, bool success);
    virtual void dispatchOnDeliveryStatusChanged(Text handle, bool success);
    [[nodiscard]] virtual bool processIncomingSystemMessage(Message message);

    // For a subclass below a subclass: the session's own handle.
    [[nodiscard]] void* SmsHandle() const noexcept { return LevelHandle(); }

private:
    void ConnectSmsSlots();
    void BindSlots();
    template <std::size_t N>
    [[nodiscard]] bool Overridden() const noexcept { return smsOverrides_[N]; }

    SmsOverrides smsOverrides_{};
    SmsDirector smsDirector_;
    bool smsSlotsConnected_ = false;
};

#define BRINDLEWAVE_SMS_DECLARES(op, ...) BRINDLEWAVE_SWIG_DECLARES(Sms, Derived, op, __VA_ARGS__)
template <class Derived>
constexpr Sms::SmsOverrides Sms::OverridesOf() noexcept {
    return {BRINDLEWAVE_SMS_DECLARES(connect, Peer, Completion),
            BRINDLEWAVE_SMS_DECLARES(disconnect, Completion),
            BRINDLEWAVE_SMS_DECLARES(forceDisconnect, Completion),
            BRINDLEWAVE_SWIG_DECLARES(IBluetoothService, Derived, dispatchOnDisconnected, ErrorCode),
            BRINDLEWAVE_SMS_DECLARES(setIos, bool),
            BRINDLEWAVE_SMS_DECLARES(setLegacyMode, bool),
            BRINDLEWAVE_SMS_DECLARES(getLegacyMode),
            BRINDLEWAVE_SMS_DECLARES(getSmsThroughAppDisabledFlag),
            BRINDLEWAVE_SMS_DECLARES(setSmsThroughAppDisabledFlag, bool),
            BRINDLEWAVE_SMS_DECLARES(sendMessage, Type, Text, Numbers, Contents, Text,
                                     std::uint64_t, TextCompletion),
            BRINDLEWAVE_SMS_DECLARES(getConvoListThroughBt, std::uint16_t, std::uint16_t,
                                     ConversationsCompletion),
            BRINDLEWAVE_SMS_DECLARES(getConversationThroughBt, Text, Text, std::uint16_t,
                                     std::uint16_t, MessagesCompletion),
            BRINDLEWAVE_SMS_DECLARES(getMsg, Text, TextCompletion),
            BRINDLEWAVE_SMS_DECLARES(setMsgReadStatus, Text, bool, Completion),
            BRINDLEWAVE_SMS_DECLARES(deleteMsg, Text, Completion),
            BRINDLEWAVE_SMS_DECLARES(getMapSupportedFeatures),
            BRINDLEWAVE_SMS_DECLARES(isIos),
            BRINDLEWAVE_SMS_DECLARES(dispatchOnIncomingMessage, Message),
            BRINDLEWAVE_SMS_DECLARES(dispatchOnOutgoingMessage, Message),
            BRINDLEWAVE_SMS_DECLARES(dispatchOnNewOutgoingMessage, Text, Text, Text),
            BRINDLEWAVE_SMS_DECLARES(dispatchOnSendStatusChanged, Text, bool),
            BRINDLEWAVE_SMS_DECLARES(dispatchOnDeliveryStatusChanged, Text, bool),
            BRINDLEWAVE_SMS_DECLARES(processIncomingSystemMessage, Message)};
}
#undef BRINDLEWAVE_SMS_DECLARES

}  // namespace Brindlewave::Swig::obex
