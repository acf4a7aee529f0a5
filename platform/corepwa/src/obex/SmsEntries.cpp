// The entries of Sms and SmsReconnectable. Each overridable operation's ordinary entry runs
// the program's slot when one is connected, else the core's own; its explicit entry always
// runs the core's own. Slots 0 to 3 are the service base's (bluetooth/ServiceEntries.cpp).

#include "CoreThread.h"
#include "SmsCore.h"
#include "Shim.h"
#include "Text.h"
#include "sms_model/SmsModelObjects.h"

namespace plat::corepwa {

namespace orows = ::corepwa::rows::obex;
using obex::kSms;
using obex::kSmsReconnectable;
using obex::SmsCore;
using obex::SmsObjects;
using obex::SmsSignal;

namespace {

template <std::size_t N>
using SlotEntry = ::corepwa::slots::obex::Sms::Slot<N>::Entry;

namespace abi = callbacks::abi;

// The session of an Sms handle, or of an SmsReconnectable's.
std::shared_ptr<SmsCore> Self(void* self, std::string_view entry) {
    return SmsObjects::Of(self, kSms, entry);
}

template <class Family>
void* CopyOf(void* callback, std::string_view entry) {
    return callback == nullptr
               ? nullptr
               : callbacks::FunctionCore::NewCopy(callback, callbacks::Classes<Family>::function,
                                                  entry);
}

std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

std::vector<std::string> Numbers(void* numbers, std::string_view entry) {
    std::vector<std::string> out;
    if (numbers == nullptr) {
        return out;
    }
    for (const auto& number : *Expect<StringVectorData>(numbers, kStringVector, entry)) {
        out.push_back(number.value_or(""));
    }
    return out;
}

std::string Contents(void* contents, std::string_view entry) {
    if (contents == nullptr) {
        return {};
    }
    const auto* bytes = Expect<ByteVectorData>(contents, kByteVector, entry);
    return std::string(bytes->begin(), bytes->end());
}

// The operations with a slot and a core implementation, in one place: `Run<Slot>` is the
// ordinary entry, `Own<Slot>` the explicit one.
struct Ops {
    std::shared_ptr<SmsCore> sms;
    std::string_view entry;

    template <std::size_t N, class Call, class Own>
    auto Dispatch(Call call, Own own) {
        return sms->overrides.Dispatch(
            N, [&](callbacks::ErasedEntry slot) { return call(reinterpret_cast<SlotEntry<N>>(slot)); },
            own);
    }

    void SendMessage(int32_t type, const char* conversationId, void* numbers, void* contents,
                     uint64_t timeoutMs, void* callback) {
        sms->OwnSendMessage(type, TextOf(conversationId), Numbers(numbers, entry),
                            Contents(contents, entry), timeoutMs,
                            CopyOf<abi::common::StringWithErrorCallback>(callback, entry));
    }
    void ConvoList(uint16_t idx, uint16_t count, void* callback) {
        sms->OwnGetConvoList(idx, count,
                             CopyOf<abi::sms_model::SmsConversationsCallback>(callback, entry));
    }
    void Conversation(const char* id, uint16_t idx, uint16_t count, void* callback) {
        sms->OwnGetConversation(TextOf(id), idx, count,
                                CopyOf<abi::sms_model::SmsMessagesCallback>(callback, entry));
    }
    void GetMsg(const char* handle, void* callback) {
        sms->OwnGetMsg(TextOf(handle), CopyOf<abi::common::StringWithErrorCallback>(callback, entry));
    }
    void SetStatus(const char* handle, std::uint8_t indicator, bool value, void* callback) {
        sms->OwnSetStatus(TextOf(handle), indicator, value,
                          CopyOf<abi::common::ErrorCodeCallback>(callback, entry));
    }
};

}  // namespace

#define SMS_SHIM(member) Shim<orows::member, ObexCore>
// An operation's two entries: `body` runs with `ops` (the session) and `dispatch` (true for
// the ordinary entry).
#define SMS_OP(result, op, params, body)                                             \
    CORE_DEFINE_IN(obex, result, Sms_##op, params) {                                 \
        return SMS_SHIM(Sms_##op)([&](auto entry) -> result {                       \
            [[maybe_unused]] Ops ops{Self(self, entry), entry};                      \
            [[maybe_unused]] constexpr bool dispatch = true;                         \
            body                                                                     \
        });                                                                          \
    }                                                                                \
    CORE_DEFINE_IN(obex, result, Sms_##op##SwigExplicitSms, params) {                \
        return SMS_SHIM(Sms_##op##SwigExplicitSms)([&](auto entry) -> result {      \
            [[maybe_unused]] Ops ops{Self(self, entry), entry};                      \
            [[maybe_unused]] constexpr bool dispatch = false;                        \
            body                                                                     \
        });                                                                          \
    }

CORE_DEFINE_IN(obex, void*, new_Sms, ()) {
    return SMS_SHIM(new_Sms)([&](auto) {
        auto sms = SmsObjects::Make(bluetooth::kIBluetoothServiceObject);
        sms->PublishAll();
        return SmsObjects::NewHandle(std::move(sms), kSms);
    });
}
CORE_DEFINE_IN(obex, void, delete_Sms, (void* self)) {
    SMS_SHIM(delete_Sms)([&](auto entry) { SmsObjects::DeleteHandle(self, kSms, entry); });
}
CORE_DEFINE_IN(obex, void*, Sms_SWIGSmartPtrUpcast, (void* self)) {
    return SMS_SHIM(Sms_SWIGSmartPtrUpcast)([&](auto entry) {
        return SmsObjects::Upcast<bluetooth::ServiceCore>(self, kSms, bluetooth::kIBluetoothService,
                                                          entry);
    });
}
CORE_DEFINE_IN(obex, void, Sms_init, (void* self, void* appNotificationClient, void* smsCache)) {
    SMS_SHIM(Sms_init)([&](auto entry) {
        const auto sms = Self(self, entry);
        sms->appNotificationClient.store(appNotificationClient);
        sms->smsCache.store(smsCache);
    });
}

SMS_OP(void, setIos, (void* self, int32_t isIos), {
    if (dispatch) {
        ops.Dispatch<4>([&](auto slot) { slot(isIos); }, [&] { ops.sms->ios.store(isIos != 0); });
    } else {
        ops.sms->ios.store(isIos != 0);
    }
})
SMS_OP(void, setLegacyMode, (void* self, int32_t isLegacy), {
    if (dispatch) {
        ops.Dispatch<5>([&](auto slot) { slot(isLegacy); },
                        [&] { ops.sms->legacy.store(isLegacy != 0); });
    } else {
        ops.sms->legacy.store(isLegacy != 0);
    }
})
SMS_OP(int32_t, getLegacyMode, (void* self), {
    const auto own = [&] { return static_cast<int32_t>(ops.sms->legacy.load() ? 1 : 0); };
    return dispatch ? ops.Dispatch<6>([&](auto slot) { return slot(); }, own) : own();
})
SMS_OP(int32_t, getSmsThroughAppDisabledFlag, (void* self), {
    const auto own = [&] { return static_cast<int32_t>(ops.sms->smsThroughAppDisabled.load() ? 1 : 0); };
    return dispatch ? ops.Dispatch<7>([&](auto slot) { return slot(); }, own) : own();
})
SMS_OP(void, setSmsThroughAppDisabledFlag, (void* self, int32_t isSmsThroughAppDisabled), {
    const auto own = [&] { ops.sms->smsThroughAppDisabled.store(isSmsThroughAppDisabled != 0); };
    if (dispatch) {
        ops.Dispatch<8>([&](auto slot) { slot(isSmsThroughAppDisabled); }, own);
    } else {
        own();
    }
})
SMS_OP(void, connect, (void* self, void* peer, void* callback), {
    const auto own = [&] {
        ops.sms->OwnConnect(bluetooth::Peers::OfOptional(peer, bluetooth::kBluetoothPeer, entry),
                            bluetooth::CopyCompletion(callback, entry));
    };
    if (dispatch) {
        ops.sms->Dispatch(
            0,
            [&](callbacks::ErasedEntry slot) {
                reinterpret_cast<SlotEntry<0>>(slot)(peer, bluetooth::CopyCompletion(callback, entry));
            },
            own);
    } else {
        own();
    }
})
SMS_OP(void, disconnect, (void* self, void* callback), {
    const auto own = [&] { ops.sms->OwnDisconnect(bluetooth::CopyCompletion(callback, entry)); };
    if (dispatch) {
        ops.sms->Dispatch(
            1,
            [&](callbacks::ErasedEntry slot) {
                reinterpret_cast<SlotEntry<1>>(slot)(bluetooth::CopyCompletion(callback, entry));
            },
            own);
    } else {
        own();
    }
})
SMS_OP(void, forceDisconnect, (void* self, void* callback), {
    const auto own = [&] { ops.sms->OwnForceDisconnect(bluetooth::CopyCompletion(callback, entry)); };
    if (dispatch) {
        ops.sms->Dispatch(
            2,
            [&](callbacks::ErasedEntry slot) {
                reinterpret_cast<SlotEntry<2>>(slot)(bluetooth::CopyCompletion(callback, entry));
            },
            own);
    } else {
        own();
    }
})
SMS_OP(void, sendMessage,
       (void* self, int32_t type, const char* conversationId, void* numbers, void* messageContents,
        const char* handleInternal, uint64_t timeoutMs, void* callback),
       {
           const auto own = [&] {
               ops.SendMessage(type, conversationId, numbers, messageContents, timeoutMs, callback);
           };
           if (dispatch) {
               ops.Dispatch<9>(
                   [&](auto slot) {
                       slot(type, conversationId, numbers, messageContents, handleInternal, timeoutMs,
                            CopyOf<abi::common::StringWithErrorCallback>(callback, entry));
                   },
                   own);
           } else {
               own();
           }
       })
SMS_OP(void, getConvoListThroughBt, (void* self, uint16_t idx, uint16_t count, void* callback), {
    const auto own = [&] { ops.ConvoList(idx, count, callback); };
    if (dispatch) {
        ops.Dispatch<10>(
            [&](auto slot) {
                slot(idx, count, CopyOf<abi::sms_model::SmsConversationsCallback>(callback, entry));
            },
            own);
    } else {
        own();
    }
})
SMS_OP(void, getConversationThroughBt,
       (void* self, const char* conversationId, const char* ownNumber, uint16_t idx, uint16_t count,
        void* callback),
       {
           const auto own = [&] { ops.Conversation(conversationId, idx, count, callback); };
           if (dispatch) {
               ops.Dispatch<11>(
                   [&](auto slot) {
                       slot(conversationId, ownNumber, idx, count,
                            CopyOf<abi::sms_model::SmsMessagesCallback>(callback, entry));
                   },
                   own);
           } else {
               own();
           }
       })
SMS_OP(void, getMsg, (void* self, const char* handle, void* callback), {
    const auto own = [&] { ops.GetMsg(handle, callback); };
    if (dispatch) {
        ops.Dispatch<12>(
            [&](auto slot) { slot(handle, CopyOf<abi::common::StringWithErrorCallback>(callback, entry)); },
            own);
    } else {
        own();
    }
})
SMS_OP(void, setMsgReadStatus, (void* self, const char* handle, int32_t read, void* callback), {
    const auto own = [&] { ops.SetStatus(handle, 0, read != 0, callback); };
    if (dispatch) {
        ops.Dispatch<13>(
            [&](auto slot) { slot(handle, read, bluetooth::CopyCompletion(callback, entry)); }, own);
    } else {
        own();
    }
})
SMS_OP(void, deleteMsg, (void* self, const char* handle, void* callback), {
    const auto own = [&] { ops.SetStatus(handle, 1, true, callback); };
    if (dispatch) {
        ops.Dispatch<14>([&](auto slot) { slot(handle, bluetooth::CopyCompletion(callback, entry)); },
                         own);
    } else {
        own();
    }
})
SMS_OP(uint32_t, getMapSupportedFeatures, (void* self), {
    const auto own = [] { return obex::kMapSupportedFeatures; };
    return dispatch ? ops.Dispatch<15>([&](auto slot) { return slot(); }, own) : own();
})
SMS_OP(int32_t, isIos, (void* self), {
    const auto own = [&] { return static_cast<int32_t>(ops.sms->ios.load() ? 1 : 0); };
    return dispatch ? ops.Dispatch<16>([&](auto slot) { return slot(); }, own) : own();
})
SMS_OP(void, dispatchOnIncomingMessage, (void* self, void* message), {
    if (dispatch) {
        ops.sms->DispatchIncoming(message, entry);
    } else {
        ops.sms->OwnDispatchMessage(SmsSignal::onIncomingMessage, message, entry);
    }
})
SMS_OP(void, dispatchOnOutgoingMessage, (void* self, void* message), {
    if (dispatch) {
        ops.sms->DispatchOutgoing(message, entry);
    } else {
        ops.sms->OwnDispatchMessage(SmsSignal::onOutgoingMessage, message, entry);
    }
})
SMS_OP(void, dispatchOnNewOutgoingMessage,
       (void* self, const char* handle, const char* conversationId, const char* time), {
           if (dispatch) {
               ops.sms->DispatchNewOutgoing(handle, conversationId, time, entry);
           } else {
               ops.sms->OwnDispatchNewOutgoing(entry);
           }
       })
SMS_OP(void, dispatchOnSendStatusChanged, (void* self, const char* handle, int32_t success), {
    if (dispatch) {
        ops.sms->DispatchSendStatus(handle, success != 0, entry);
    } else {
        ops.sms->OwnDispatchStatus(SmsSignal::onSendStatusChanged, handle, success != 0, entry);
    }
})
SMS_OP(void, dispatchOnDeliveryStatusChanged, (void* self, const char* handle, int32_t success), {
    if (dispatch) {
        ops.sms->DispatchDeliveryStatus(handle, success != 0, entry);
    } else {
        ops.sms->OwnDispatchStatus(SmsSignal::onDeliveryStatusChanged, handle, success != 0, entry);
    }
})
SMS_OP(int32_t, processIncomingSystemMessage, (void* self, void* message), {
    const auto own = [] { return int32_t{0}; };
    return dispatch ? ops.Dispatch<22>([&](auto slot) { return slot(message); }, own) : own();
})

#define SMS_SIGNAL(name)                                                                   \
    CORE_DEFINE_IN(obex, void*, Sms_##name##_get, (void* self)) {                          \
        return SMS_SHIM(Sms_##name##_get)(                                                 \
            [&](auto entry) -> void* { return &Self(self, entry)->Signal(SmsSignal::name); }); \
    }
SMS_SIGNAL(onIncomingMessage)
SMS_SIGNAL(onSendStatusChanged)
SMS_SIGNAL(onMessageShift)
SMS_SIGNAL(onDeliveryStatusChanged)
SMS_SIGNAL(onOutgoingMessage)
SMS_SIGNAL(onOutgoingMessageFromPc)
SMS_SIGNAL(onMessageDeleted)
SMS_SIGNAL(onReadStatusChanged)
SMS_SIGNAL(onUnexpectedSystemMessage)
#undef SMS_SIGNAL

CORE_DEFINE_IN(obex, void, Sms_director_connect,
               (void* self, CORE_SLOT_PARAMS(obex, Sms, 23))) {
    SMS_SHIM(Sms_director_connect)([&](auto entry) {
        const auto sms = Self(self, entry);
        const auto erase = [](auto slot) { return reinterpret_cast<callbacks::ErasedEntry>(slot); };
        sms->ConnectSlots({erase(slot0), erase(slot1), erase(slot2), erase(slot3)});
        sms->overrides.Connect({nullptr,        nullptr,        nullptr,        nullptr,
                                erase(slot4),   erase(slot5),   erase(slot6),   erase(slot7),
                                erase(slot8),   erase(slot9),   erase(slot10),  erase(slot11),
                                erase(slot12),  erase(slot13),  erase(slot14),  erase(slot15),
                                erase(slot16),  erase(slot17),  erase(slot18),  erase(slot19),
                                erase(slot20),  erase(slot21),  erase(slot22)});
    });
}

CORE_DEFINE_IN(obex, void*, new_SmsReconnectable, (void* retryIntervals)) {
    return SMS_SHIM(new_SmsReconnectable)([&](auto entry) {
        std::vector<std::uint32_t> intervals;
        if (retryIntervals != nullptr) {
            intervals = *Expect<UintVectorData>(retryIntervals, kUintVector, entry);
        }
        auto sms = SmsObjects::Make(bluetooth::kIBluetoothServiceObject, std::move(intervals));
        sms->PublishAll();
        return SmsObjects::NewHandle(std::move(sms), kSmsReconnectable);
    });
}
CORE_DEFINE_IN(obex, void, delete_SmsReconnectable, (void* self)) {
    SMS_SHIM(delete_SmsReconnectable)([&](auto entry) {
        SmsObjects::DeleteHandle(self, kSmsReconnectable, entry);
    });
}
CORE_DEFINE_IN(obex, void*, SmsReconnectable_SWIGSmartPtrUpcast, (void* self)) {
    return SMS_SHIM(SmsReconnectable_SWIGSmartPtrUpcast)([&](auto entry) {
        return SmsObjects::Upcast<SmsCore>(self, kSmsReconnectable, kSms, entry);
    });
}
CORE_DEFINE_IN(obex, void, SmsReconnectable_connect, (void* self, void* peer, void* callback)) {
    SMS_SHIM(SmsReconnectable_connect)([&](auto entry) {
        SmsObjects::Of(self, kSmsReconnectable, entry)
            ->OwnConnect(bluetooth::Peers::OfOptional(peer, bluetooth::kBluetoothPeer, entry),
                         bluetooth::CopyCompletion(callback, entry));
    });
}
CORE_DEFINE_IN(obex, void, SmsReconnectable_disconnect, (void* self, void* callback)) {
    SMS_SHIM(SmsReconnectable_disconnect)([&](auto entry) {
        SmsObjects::Of(self, kSmsReconnectable, entry)
            ->OwnDisconnect(bluetooth::CopyCompletion(callback, entry));
    });
}
CORE_DEFINE_IN(obex, void, SmsReconnectable_forceDisconnect, (void* self, void* callback)) {
    SMS_SHIM(SmsReconnectable_forceDisconnect)([&](auto entry) {
        SmsObjects::Of(self, kSmsReconnectable, entry)
            ->OwnForceDisconnect(bluetooth::CopyCompletion(callback, entry));
    });
}
CORE_DEFINE_IN(obex, void, SmsReconnectable_retryConnect, (void* self)) {
    SMS_SHIM(SmsReconnectable_retryConnect)([&](auto entry) {
        SmsObjects::Of(self, kSmsReconnectable, entry)->RetryConnect();
    });
}

}  // namespace plat::corepwa
