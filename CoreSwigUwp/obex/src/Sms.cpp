#include "CoreSwigUwp/obex/Sms.h"

#include "CoreSwigUwp/Loan.h"

namespace Brindlewave::Swig::obex {

namespace {

namespace cb = ::corepwa::callbacks;
using CompletionKind = KindTraits<kinds::Cb<cb::common::ErrorCodeCallback>>;
using TextKind = KindTraits<kinds::Cb<cb::common::StringWithErrorCallback>>;
using ConversationsKind = KindTraits<kinds::Cb<cb::sms_model::SmsConversationsCallback>>;
using MessagesKind = KindTraits<kinds::Cb<cb::sms_model::SmsMessagesCallback>>;
using NarrowKind = KindTraits<kinds::NStr>;

void* Upcast(void* own) {
    return ObexPINVOKE::Call<rows::Sms_SWIGSmartPtrUpcast>(own);
}

void ConnectEntries(void* self, auto... slots) {
    ObexPINVOKE::Invoke<rows::Sms_director_connect>(self, slots...);
}

// A message the core hands a slot: a new proxy owning one share of it, none for null.
Sms::Message MessageOf(void* handle) {
    return handle == nullptr ? nullptr : std::make_shared<sms_model::SmsMessage>(handle, true);
}

template <class Signal>
std::shared_ptr<Signal> BorrowedSignal(void* address) {
    return address == nullptr ? nullptr : std::make_shared<Signal>(address, false);
}

}  // namespace

Sms::Sms()
    : SharedLevel(ObexPINVOKE::Call<rows::new_Sms>(), true),
      IBluetoothService(Upcast(LevelHandle()), true) {
    smsDirector_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); },
                         LevelHandle());
}

Sms::Sms(SmsOverrides overrides)
    : SharedLevel(ObexPINVOKE::Call<rows::new_Sms>(), true),
      IBluetoothService(Upcast(LevelHandle()), true),
      smsOverrides_(overrides) {}

Sms::Sms(void* cPtr, bool cMemoryOwn)
    : SharedLevel(cPtr, cMemoryOwn), IBluetoothService(Upcast(cPtr), true) {}

Sms::~Sms() {
    DisposeNoThrow();
}

// Each slot call converts the core's values first (so what the core handed over is released
// even when the object is gone), then holds the object for the override.
void Sms::BindSlots() {
    std::weak_ptr<Sms> weak = std::static_pointer_cast<Sms>(shared_from_this());
    const auto with = [weak](auto call) {
        if (const auto self = weak.lock()) {
            call(*self);
        }
    };
    const auto answer = [weak]<class R>(R fallback, auto call) -> R {
        if (const auto self = weak.lock()) {
            return call(*self);
        }
        return fallback;
    };
    if (Overridden<0>()) {
        smsDirector_.Bind<0>([with](void* peer, void* callback) {
            const Loan<bluetooth::BluetoothPeer> borrowed(peer);
            auto completion = CompletionKind::FromCore(callback);
            with([&](Sms& self) { self.connect(borrowed.get(), std::move(completion)); });
        });
    }
    if (Overridden<1>()) {
        smsDirector_.Bind<1>([with](void* callback) {
            auto completion = CompletionKind::FromCore(callback);
            with([&](Sms& self) { self.disconnect(std::move(completion)); });
        });
    }
    if (Overridden<2>()) {
        smsDirector_.Bind<2>([with](void* callback) {
            auto completion = CompletionKind::FromCore(callback);
            with([&](Sms& self) { self.forceDisconnect(std::move(completion)); });
        });
    }
    if (Overridden<3>()) {
        smsDirector_.Bind<3>([with](void* ec) {
            const Loan<common::error_code> code(ec);
            with([&](Sms& self) { self.dispatchOnDisconnected(code.get()); });
        });
    }
    if (Overridden<4>()) {
        smsDirector_.Bind<4>([with](std::int32_t value) {
            with([&](Sms& self) { self.setIos(value != 0); });
        });
    }
    if (Overridden<5>()) {
        smsDirector_.Bind<5>([with](std::int32_t value) {
            with([&](Sms& self) { self.setLegacyMode(value != 0); });
        });
    }
    if (Overridden<6>()) {
        smsDirector_.Bind<6>([answer]() -> std::int32_t {
            return answer(std::int32_t{0}, [](Sms& self) -> std::int32_t { return self.getLegacyMode() ? 1 : 0; });
        });
    }
    if (Overridden<7>()) {
        smsDirector_.Bind<7>([answer]() -> std::int32_t {
            return answer(std::int32_t{0}, [](Sms& self) -> std::int32_t {
                return self.getSmsThroughAppDisabledFlag() ? 1 : 0;
            });
        });
    }
    if (Overridden<8>()) {
        smsDirector_.Bind<8>([with](std::int32_t value) {
            with([&](Sms& self) { self.setSmsThroughAppDisabledFlag(value != 0); });
        });
    }
    if (Overridden<9>()) {
        smsDirector_.Bind<9>([with](std::int32_t type, const char* conversationId, void* numbers,
                                    void* contents, const char* handleInternal,
                                    std::uint64_t timeoutMs, void* callback) {
            const Loan<common::StringVector> borrowedNumbers(numbers);
            const Loan<common::ByteVector> borrowedContents(contents);
            auto completion = TextKind::FromCore(callback);
            auto id = NarrowKind::FromCore(conversationId);
            auto internal = NarrowKind::FromCore(handleInternal);
            with([&](Sms& self) {
                self.sendMessage(static_cast<Type>(type), std::move(id), borrowedNumbers.get(),
                                 borrowedContents.get(), std::move(internal), timeoutMs,
                                 std::move(completion));
            });
        });
    }
    if (Overridden<10>()) {
        smsDirector_.Bind<10>([with](std::uint16_t idx, std::uint16_t count, void* callback) {
            auto completion = ConversationsKind::FromCore(callback);
            with([&](Sms& self) { self.getConvoListThroughBt(idx, count, std::move(completion)); });
        });
    }
    if (Overridden<11>()) {
        smsDirector_.Bind<11>([with](const char* id, const char* ownNumber, std::uint16_t idx,
                                     std::uint16_t count, void* callback) {
            auto completion = MessagesKind::FromCore(callback);
            auto conversation = NarrowKind::FromCore(id);
            auto own = NarrowKind::FromCore(ownNumber);
            with([&](Sms& self) {
                self.getConversationThroughBt(std::move(conversation), std::move(own), idx, count,
                                              std::move(completion));
            });
        });
    }
    if (Overridden<12>()) {
        smsDirector_.Bind<12>([with](const char* handle, void* callback) {
            auto completion = TextKind::FromCore(callback);
            auto text = NarrowKind::FromCore(handle);
            with([&](Sms& self) { self.getMsg(std::move(text), std::move(completion)); });
        });
    }
    if (Overridden<13>()) {
        smsDirector_.Bind<13>([with](const char* handle, std::int32_t read, void* callback) {
            auto completion = CompletionKind::FromCore(callback);
            auto text = NarrowKind::FromCore(handle);
            with([&](Sms& self) {
                self.setMsgReadStatus(std::move(text), read != 0, std::move(completion));
            });
        });
    }
    if (Overridden<14>()) {
        smsDirector_.Bind<14>([with](const char* handle, void* callback) {
            auto completion = CompletionKind::FromCore(callback);
            auto text = NarrowKind::FromCore(handle);
            with([&](Sms& self) { self.deleteMsg(std::move(text), std::move(completion)); });
        });
    }
    if (Overridden<15>()) {
        smsDirector_.Bind<15>([answer]() -> std::uint32_t {
            return answer(std::uint32_t{0}, [](Sms& self) { return self.getMapSupportedFeatures(); });
        });
    }
    if (Overridden<16>()) {
        smsDirector_.Bind<16>([answer]() -> std::int32_t {
            return answer(std::int32_t{0}, [](Sms& self) -> std::int32_t { return self.isIos() ? 1 : 0; });
        });
    }
    if (Overridden<17>()) {
        smsDirector_.Bind<17>([with](void* message) {
            auto proxy = MessageOf(message);
            with([&](Sms& self) { self.dispatchOnIncomingMessage(std::move(proxy)); });
        });
    }
    if (Overridden<18>()) {
        smsDirector_.Bind<18>([with](void* message) {
            auto proxy = MessageOf(message);
            with([&](Sms& self) { self.dispatchOnOutgoingMessage(std::move(proxy)); });
        });
    }
    if (Overridden<19>()) {
        smsDirector_.Bind<19>([with](const char* handle, const char* conversationId,
                                     const char* time) {
            auto a = NarrowKind::FromCore(handle);
            auto b = NarrowKind::FromCore(conversationId);
            auto c = NarrowKind::FromCore(time);
            with([&](Sms& self) {
                self.dispatchOnNewOutgoingMessage(std::move(a), std::move(b), std::move(c));
            });
        });
    }
    if (Overridden<20>()) {
        smsDirector_.Bind<20>([with](const char* handle, std::int32_t success) {
            auto text = NarrowKind::FromCore(handle);
            with([&](Sms& self) { self.dispatchOnSendStatusChanged(std::move(text), success != 0); });
        });
    }
    if (Overridden<21>()) {
        smsDirector_.Bind<21>([with](const char* handle, std::int32_t success) {
            auto text = NarrowKind::FromCore(handle);
            with([&](Sms& self) {
                self.dispatchOnDeliveryStatusChanged(std::move(text), success != 0);
            });
        });
    }
    if (Overridden<22>()) {
        smsDirector_.Bind<22>([answer](void* message) -> std::int32_t {
            auto proxy = MessageOf(message);
            return answer(std::int32_t{0}, [&](Sms& self) -> std::int32_t {
                return self.processIncomingSystemMessage(std::move(proxy)) ? 1 : 0;
            });
        });
    }
}

void Sms::ConnectSmsSlots() {
    BindSlots();
    std::lock_guard lock(Mutex());
    if (LevelHandle() == nullptr) {
        return;
    }
    smsDirector_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); },
                         LevelHandle());
    smsSlotsConnected_ = true;
}

// An operation from the program side: the explicit entry when this object's class overrides
// it (a base call from inside the override), else the dispatching one.
#define SMS_CALL(N, op, ...)                                                          \
    (Overridden<N>() ? ObexPINVOKE::Invoke<rows::Sms_##op##SwigExplicitSms>(__VA_ARGS__) \
                     : ObexPINVOKE::Invoke<rows::Sms_##op>(__VA_ARGS__))

void Sms::init(const AndroidNotificationClientHandle* appNotificationClient,
               const SmsCacheHandle* smsCache) {
    ObexPINVOKE::Invoke<rows::Sms_init>(LevelHandle(), OpaqueHandle<AndroidNotificationClientTag>::getCPtr(appNotificationClient),
                                        OpaqueHandle<SmsCacheTag>::getCPtr(smsCache));
}
void Sms::setIos(bool isIos) {
    SMS_CALL(4, setIos, LevelHandle(), isIos ? 1 : 0);
}
void Sms::setLegacyMode(bool isLegacy) {
    SMS_CALL(5, setLegacyMode, LevelHandle(), isLegacy ? 1 : 0);
}
bool Sms::getLegacyMode() {
    return SMS_CALL(6, getLegacyMode, LevelHandle()) != 0;
}
bool Sms::getSmsThroughAppDisabledFlag() {
    return SMS_CALL(7, getSmsThroughAppDisabledFlag, LevelHandle()) != 0;
}
void Sms::setSmsThroughAppDisabledFlag(bool isSmsThroughAppDisabled) {
    SMS_CALL(8, setSmsThroughAppDisabledFlag, LevelHandle(), isSmsThroughAppDisabled ? 1 : 0);
}
void Sms::connect(Peer peer, Completion callback) {
    const CompletionKind::Arg completion(callback);
    SMS_CALL(0, connect, LevelHandle(), ProxyBase::getCPtr(peer.get()), completion.get());
}
void Sms::disconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    SMS_CALL(1, disconnect, LevelHandle(), completion.get());
}
void Sms::forceDisconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    SMS_CALL(2, forceDisconnect, LevelHandle(), completion.get());
}
void Sms::sendMessage(Type type, Text conversationId, Numbers numbers, Contents messageContents,
                      Text handleInternal, std::uint64_t timeoutMs, TextCompletion callback) {
    const TextKind::Arg completion(callback);
    SMS_CALL(9, sendMessage, LevelHandle(), static_cast<std::int32_t>(type), NarrowArg(conversationId),
             ProxyBase::getCPtr(numbers.get()), ProxyBase::getCPtr(messageContents.get()),
             NarrowArg(handleInternal), timeoutMs, completion.get());
}
void Sms::getConvoListThroughBt(std::uint16_t idx, std::uint16_t count,
                                ConversationsCompletion callback) {
    const ConversationsKind::Arg completion(callback);
    SMS_CALL(10, getConvoListThroughBt, LevelHandle(), idx, count, completion.get());
}
void Sms::getConversationThroughBt(Text conversationId, Text ownNumber, std::uint16_t idx,
                                   std::uint16_t count, MessagesCompletion callback) {
    const MessagesKind::Arg completion(callback);
    SMS_CALL(11, getConversationThroughBt, LevelHandle(), NarrowArg(conversationId),
             NarrowArg(ownNumber), idx, count, completion.get());
}
void Sms::getMsg(Text handle, TextCompletion callback) {
    const TextKind::Arg completion(callback);
    SMS_CALL(12, getMsg, LevelHandle(), NarrowArg(handle), completion.get());
}
void Sms::setMsgReadStatus(Text handle, bool read, Completion callback) {
    const CompletionKind::Arg completion(callback);
    SMS_CALL(13, setMsgReadStatus, LevelHandle(), NarrowArg(handle), read ? 1 : 0, completion.get());
}
void Sms::deleteMsg(Text handle, Completion callback) {
    const CompletionKind::Arg completion(callback);
    SMS_CALL(14, deleteMsg, LevelHandle(), NarrowArg(handle), completion.get());
}
std::uint32_t Sms::getMapSupportedFeatures() {
    return SMS_CALL(15, getMapSupportedFeatures, LevelHandle());
}
bool Sms::isIos() {
    return SMS_CALL(16, isIos, LevelHandle()) != 0;
}
void Sms::dispatchOnIncomingMessage(Message message) {
    SMS_CALL(17, dispatchOnIncomingMessage, LevelHandle(), ProxyBase::getCPtr(message.get()));
}
void Sms::dispatchOnOutgoingMessage(Message message) {
    SMS_CALL(18, dispatchOnOutgoingMessage, LevelHandle(), ProxyBase::getCPtr(message.get()));
}
void Sms::dispatchOnNewOutgoingMessage(Text handle, Text conversationId, Text time) {
    SMS_CALL(19, dispatchOnNewOutgoingMessage, LevelHandle(), NarrowArg(handle),
             NarrowArg(conversationId), NarrowArg(time));
}
void Sms::dispatchOnSendStatusChanged(Text handle, bool success) {
    SMS_CALL(20, dispatchOnSendStatusChanged, LevelHandle(), NarrowArg(handle), success ? 1 : 0);
}
void Sms::dispatchOnDeliveryStatusChanged(Text handle, bool success) {
    SMS_CALL(21, dispatchOnDeliveryStatusChanged, LevelHandle(), NarrowArg(handle),
             success ? 1 : 0);
}
bool Sms::processIncomingSystemMessage(Message message) {
    return SMS_CALL(22, processIncomingSystemMessage, LevelHandle(),
                    ProxyBase::getCPtr(message.get())) != 0;
}
#undef SMS_CALL

#define SMS_SIGNAL(Type, name)                                                        \
    std::shared_ptr<Type> Sms::name() const {                                         \
        return BorrowedSignal<Type>(ObexPINVOKE::Invoke<rows::Sms_##name##_get>(LevelHandle())); \
    }
SMS_SIGNAL(sms_model::SignalSmsMessageCallback, onIncomingMessage)
SMS_SIGNAL(common::SignalStringBoolCallback, onSendStatusChanged)
SMS_SIGNAL(common::SignalThreeStringCallback, onMessageShift)
SMS_SIGNAL(common::SignalStringBoolCallback, onDeliveryStatusChanged)
SMS_SIGNAL(sms_model::SignalSmsMessageCallback, onOutgoingMessage)
SMS_SIGNAL(common::SignalVoidCallback, onOutgoingMessageFromPc)
SMS_SIGNAL(common::SignalTwoStringCallback, onMessageDeleted)
SMS_SIGNAL(common::SignalStringBoolCallback, onReadStatusChanged)
SMS_SIGNAL(sms_model::SignalSmsMessageWithErrorCodeCallback, onUnexpectedSystemMessage)
#undef SMS_SIGNAL

void Sms::Dispose() {
    std::lock_guard lock(Mutex());
    if (smsSlotsConnected_ && LevelHandle() != nullptr) {
        smsSlotsConnected_ = false;
        smsDirector_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); },
                             LevelHandle(), true);
    }
    ReleaseLevel();
    IBluetoothService::Dispose();
}

}  // namespace Brindlewave::Swig::obex
