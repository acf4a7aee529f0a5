#include "SmsCore.h"

#include "Answer.h"

#include <chrono>
#include <ctime>
#include <future>

#include <fmt/format.h>

#include "CoreClock.h"
#include "CoreThread.h"
#include "Text.h"
#include "corepwa/host.h"
#include "corepwa/testing.h"
#include "sms_model/SmsModelObjects.h"

namespace plat::corepwa::obex {

namespace {

namespace abi = callbacks::abi;
namespace sm = sms_model;
using ErrorCodeFamily = abi::common::ErrorCodeCallback;
using TextFamily = abi::common::StringWithErrorCallback;
using MessagesFamily = abi::sms_model::SmsMessagesCallback;
using ConversationsFamily = abi::sms_model::SmsConversationsCallback;

void AnswerCode(void* completion, std::int32_t code) {
    bluetooth::AnswerFromCoreThread(completion, code);
}

void AnswerText(void* completion, std::int32_t code, std::string text) {
    Answer<TextFamily>(completion, code, [text = std::move(text)](auto invoke) {
        invoke(text.c_str());
    });
}

sm::ConversationFields ToFields(const map::ConversationEntry& entry) {
    sm::ConversationFields fields;
    fields.btUci = ToUtf16(entry.participants.empty() ? "" : entry.participants.front().uci);
    fields.displayName = ToUtf16(entry.name);
    fields.id = entry.id;
    fields.lastActivity = ToUtf16(map::WithoutOffset(entry.lastActivity));
    fields.readStatus = entry.readStatus;
    fields.summary = ToUtf16(entry.summary);
    for (const auto& participant : entry.participants) {
        fields.groupNumbers.emplace_back(ToUtf16(participant.uci));
        fields.groupNames.emplace_back(ToUtf16(participant.name));
    }
    return fields;
}

sm::MessageFields ToFields(const map::MessageRecord& record) {
    sm::MessageFields fields;
    fields.senderName = ToUtf16(record.senderName);
    fields.senderNumber = ToUtf16(record.senderNumber);
    fields.receiverName = ToUtf16(record.receiverName);
    fields.receiverNumber = ToUtf16(record.receiverNumber);
    fields.text = ToUtf16(record.text);
    fields.mimeEntity.assign(record.mimeEntity.begin(), record.mimeEntity.end());
    fields.dateTime = ToUtf16(record.dateTime);
    fields.handle = record.handle;
    for (const auto& handle : record.handlesGroup) {
        fields.handlesGroup.emplace_back(handle);
    }
    fields.conversationId = record.conversationId;
    fields.incoming = record.incoming;
    fields.status = record.status;
    fields.type = record.type;
    return fields;
}

template <class Fields, class Family>
void AnswerVector(void* completion, std::int32_t code, std::vector<Fields> items,
                  const ClassId& vectorClass) {
    Answer<Family>(completion, code, [items = std::move(items), &vectorClass](auto invoke) {
        using Core = sm::ModelObject<Fields>;
        auto data = std::make_unique<std::vector<std::shared_ptr<Core>>>();
        for (const auto& fields : items) {
            data->push_back(sm::MakeShared(fields));
        }
        auto* vector = Adopt(std::move(data), vectorClass);
        invoke(static_cast<void*>(vector));
        Registry::Instance().RemoveObject(vector, vectorClass);
        delete vector;
    });
}

// A new message handle of the record, released after `use` (the receiver copies its own).
template <class Use>
void WithMessage(const map::MessageRecord& record, Use use) {
    void* handle = sm::NewShared(ToFields(record), sm::kSmsMessage);
    use(handle);
    sm::Messages::DeleteHandle(handle, sm::kSmsMessage, "message");
}

std::string NowText() {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

}  // namespace

SmsCore::SmsCore(std::vector<std::uint32_t> retryIntervals)
    : ReconnectingService(std::move(retryIntervals)) {}

void SmsCore::PublishAll() {
    Publish();
    const Registry::Key owner{this, &bluetooth::kIBluetoothServiceObject};
    const std::array<const ClassId*, static_cast<std::size_t>(SmsSignal::count)> classes{
        &callbacks::Classes<abi::sms_model::SmsMessageCallback>::signal,
        &callbacks::Classes<abi::common::StringBoolCallback>::signal,
        &callbacks::Classes<abi::common::ThreeStringCallback>::signal,
        &callbacks::Classes<abi::common::StringBoolCallback>::signal,
        &callbacks::Classes<abi::sms_model::SmsMessageCallback>::signal,
        &callbacks::Classes<abi::common::VoidCallback>::signal,
        &callbacks::Classes<abi::common::TwoStringCallback>::signal,
        &callbacks::Classes<abi::common::StringBoolCallback>::signal,
        &callbacks::Classes<abi::sms_model::SmsMessageWithErrorCodeCallback>::signal};
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        Registry::Instance().AddView(&signals_[i], *classes[i], owner);
    }
}

std::int32_t SmsCore::OpenLink(const bluetooth::PeerCore& peer) {
    auto* address = const_cast<bluetooth::PeerCore&>(peer).Address();
    auto client = host::NewObexClientSession(address == nullptr ? 0 : address->value);
    auto server = host::NewObexServerSession();
    if (!client || !server) {
        return map::codes::ConnectionFailure;
    }
    auto session = std::make_shared<map::MapClient>(std::move(client), std::move(server));
    std::weak_ptr<SmsCore> weak = Self();
    session->OnReports(
        [weak](const std::vector<map::EventReport>& reports) {
            if (const auto self = weak.lock()) {
                self->Reports(reports);
            }
        },
        [weak] {
            if (const auto self = weak.lock()) {
                PostToCoreThread([self] {
                    ErrorCode ec{map::codes::CommunicationError, &GlobalCategory()};
                    Registry::Instance().AddObject(&ec, kErrorCode);
                    callbacks::Typed<ErrorCodeFamily>::Emit(self->OnEventError(), "onEventError", &ec);
                    Registry::Instance().RemoveObject(&ec, kErrorCode);
                });
            }
        });
    session->OnLinkLost([weak] {
        if (const auto self = weak.lock()) {
            // After the request in flight on the worker has answered.
            self->PostWork([self] { self->LostLink(); });
        }
    });
    const auto code = session->Connect();
    if (code == map::codes::Success) {
        client_ = std::move(session);
    }
    return code;
}

void SmsCore::CloseLink() {
    if (const auto session = std::exchange(client_, nullptr)) {
        session->Disconnect();
    }
}

void SmsCore::FlushWorker() {
    std::promise<void> done;
    PostWork([&done] { done.set_value(); });
    done.get_future().wait();
}

void SmsCore::SetNextAnswer(std::string operation, std::int32_t code) {
    std::lock_guard lock(mutex_);
    nextAnswers_[std::move(operation)] = code;
}

void SmsCore::SessionWork(std::string_view operation, std::function<void(map::MapClient&)> work,
                          std::function<void(std::int32_t)> fail) {
    {
        std::unique_lock lock(mutex_);
        if (const auto it = nextAnswers_.find(operation); it != nextAnswers_.end()) {
            const auto code = it->second;
            nextAnswers_.erase(it);
            lock.unlock();
            fail(code);
            return;
        }
    }
    if (CurrentState() != State::Connected) {
        fail(bluetooth::kNotConnected);
        return;
    }
    PostWork([self = Self(), work = std::move(work), fail = std::move(fail)] {
        if (!self->client_ || self->CurrentState() != State::Connected) {
            fail(bluetooth::kLinkLost);
            return;
        }
        const auto client = self->client_;
        work(*client);
    });
}

void SmsCore::OwnSendMessage(std::int32_t type, std::string conversationId,
                             std::vector<std::string> numbers, std::string contents,
                             std::uint64_t timeoutMs, void* completion) {
    // The text goes without the one terminating zero the program adds.
    if (!contents.empty() && contents.back() == '\0') {
        contents.pop_back();
    }
    const auto ms = static_cast<std::uint32_t>(std::min<std::uint64_t>(timeoutMs, UINT32_MAX));
    SessionWork(
        "sendMessage",
        [self = Self(), type, conversationId = std::move(conversationId),
         numbers = std::move(numbers), contents = std::move(contents), ms,
         completion](map::MapClient& client) {
            const auto sent = client.Send(type, numbers, contents, ms);
            AnswerText(completion, sent.code, sent.value);
            if (sent.code == map::codes::Success) {
                PostToCoreThread([self, handle = sent.value, conversationId] {
                    self->DispatchNewOutgoing(handle.c_str(), conversationId.c_str(),
                                              NowText().c_str(), "dispatchOnNewOutgoingMessage");
                });
            }
        },
        [completion](std::int32_t code) { AnswerText(completion, code, {}); });
}

void SmsCore::OwnGetConvoList(std::uint16_t idx, std::uint16_t count, void* completion) {
    const auto answer = [completion](std::int32_t code,
                                     const std::vector<map::ConversationEntry>& entries) {
        std::vector<sm::ConversationFields> fields;
        for (const auto& entry : entries) {
            fields.push_back(ToFields(entry));
        }
        AnswerVector<sm::ConversationFields, ConversationsFamily>(
            completion, code, std::move(fields), sm::kSmsConversationVector);
    };
    SessionWork(
        "getConvoListThroughBt", [idx, count, answer](map::MapClient& client) {
            const auto listed = client.ConversationList(idx, count);
            answer(listed.code, listed.value);
        },
        [answer](std::int32_t code) { answer(code, {}); });
}

void SmsCore::OwnGetConversation(std::string id, std::uint16_t idx, std::uint16_t count,
                                 void* completion) {
    const auto answer = [completion](std::int32_t code,
                                     const std::vector<map::MessageRecord>& records) {
        std::vector<sm::MessageFields> fields;
        for (const auto& record : records) {
            fields.push_back(ToFields(record));
        }
        AnswerVector<sm::MessageFields, MessagesFamily>(completion, code, std::move(fields),
                                                        sm::kSmsMessageVector);
    };
    SessionWork(
        "getConversationThroughBt", [id = std::move(id), idx, count, answer](map::MapClient& client) {
            const auto listed = client.Conversation(id, idx, count);
            answer(listed.code, listed.value);
        },
        [answer](std::int32_t code) { answer(code, {}); });
}

void SmsCore::OwnGetMsg(std::string handle, void* completion) {
    SessionWork(
        "getMsg",
        [handle = std::move(handle), completion](map::MapClient& client) {
            const auto text = client.MessageText(handle);
            AnswerText(completion, text.code, text.value);
        },
        [completion](std::int32_t code) { AnswerText(completion, code, {}); });
}

void SmsCore::OwnSetStatus(std::string handle, std::uint8_t indicator, bool value,
                           void* completion) {
    SessionWork(
        indicator == 0 ? "setMsgReadStatus" : "deleteMsg",
        [handle = std::move(handle), indicator, value, completion](map::MapClient& client) {
            AnswerCode(completion, client.SetStatus(handle, indicator, value ? 1 : 0));
        },
        [completion](std::int32_t code) { AnswerCode(completion, code); });
}

void SmsCore::Reports(const std::vector<map::EventReport>& reports) {
    PostWork([self = Self(), reports] {
        const auto client = self->client_;
        if (!client) {
            return;
        }
        for (const auto& report : reports) {
            self->Report(*client, report);
        }
    });
}

// On the worker: a NewMessage is fetched here; every dispatch runs on the core's thread.
void SmsCore::Report(map::MapClient& client, const map::EventReport& report) {
    const auto self = Self();
    const auto& type = report.type;
    if (type == "NewMessage") {
        const auto fetched = client.Message(report.handle);
        if (fetched.code != map::codes::Success) {
            PostToCoreThread([self] {
                ErrorCode ec{map::codes::CommunicationError, &GlobalCategory()};
                Registry::Instance().AddObject(&ec, kErrorCode);
                callbacks::Typed<abi::sms_model::SmsMessageWithErrorCodeCallback>::Emit(
                    self->Signal(SmsSignal::onUnexpectedSystemMessage), "onUnexpectedSystemMessage",
                    nullptr, &ec);
                Registry::Instance().RemoveObject(&ec, kErrorCode);
            });
            return;
        }
        auto record = fetched.value;
        if (record.conversationId.empty()) {
            record.conversationId = report.conversationId;
        }
        const bool incoming = report.folder.ends_with("inbox");
        if (!incoming && !report.folder.ends_with("outbox") && !report.folder.ends_with("sent")) {
            return;
        }
        if (!incoming) {
            record.incoming = false;
            record.status = static_cast<std::int32_t>(report.folder.ends_with("sent")
                                                          ? map::MessageState::Sent
                                                          : map::MessageState::Sending);
        }
        PostToCoreThread([self, record, incoming] {
            WithMessage(record, [&](void* message) {
                if (incoming) {
                    self->DispatchIncoming(message, "dispatchOnIncomingMessage");
                } else {
                    self->DispatchOutgoing(message, "dispatchOnOutgoingMessage");
                }
            });
        });
        return;
    }
    const auto status = [&](bool send, bool ok) {
        PostToCoreThread([self, handle = report.handle, send, ok] {
            if (send) {
                self->DispatchSendStatus(handle.c_str(), ok, "dispatchOnSendStatusChanged");
            } else {
                self->DispatchDeliveryStatus(handle.c_str(), ok, "dispatchOnDeliveryStatusChanged");
            }
        });
    };
    if (type == "SendingSuccess" || type == "SendingFailure") {
        status(true, type == "SendingSuccess");
    } else if (type == "DeliverySuccess" || type == "DeliveryFailure") {
        status(false, type == "DeliverySuccess");
    } else if (type == "MessageShift") {
        PostToCoreThread([self, report] {
            callbacks::Typed<abi::common::ThreeStringCallback>::Emit(
                self->Signal(SmsSignal::onMessageShift), "onMessageShift", report.handle.c_str(),
                report.oldFolder.c_str(), report.folder.c_str());
        });
    } else if (type == "MessageDeleted") {
        PostToCoreThread([self, report] {
            callbacks::Typed<abi::common::TwoStringCallback>::Emit(
                self->Signal(SmsSignal::onMessageDeleted), "onMessageDeleted",
                report.handle.c_str(), report.folder.c_str());
        });
    } else if (type == "ReadStatusChanged") {
        PostToCoreThread([self, report] {
            callbacks::Typed<abi::common::StringBoolCallback>::Emit(
                self->Signal(SmsSignal::onReadStatusChanged), "onReadStatusChanged",
                report.handle.c_str(), report.readStatus == "yes" ? 1 : 0);
        });
    }
}

void SmsCore::OwnDispatchMessage(SmsSignal signal, void* message, std::string_view entry) {
    callbacks::Typed<abi::sms_model::SmsMessageCallback>::Emit(Signal(signal), entry, message);
}

void SmsCore::OwnDispatchNewOutgoing(std::string_view entry) {
    callbacks::Typed<abi::common::VoidCallback>::Emit(Signal(SmsSignal::onOutgoingMessageFromPc),
                                                      entry);
}

void SmsCore::OwnDispatchStatus(SmsSignal signal, const char* handle, bool ok,
                                std::string_view entry) {
    callbacks::Typed<abi::common::StringBoolCallback>::Emit(Signal(signal), entry, handle,
                                                            ok ? 1 : 0);
}

void SmsCore::EmitForTest(std::string_view name) {
    constexpr std::string_view kEntry = "EmitSmsSignal";
    const auto emitText = [&]<class Family>(SmsSignal signal, auto... values) {
        callbacks::Typed<Family>::Emit(Signal(signal), kEntry, values...);
    };
    if (name == "onIncomingMessage" || name == "onOutgoingMessage") {
        OwnDispatchMessage(name == "onIncomingMessage" ? SmsSignal::onIncomingMessage
                                                       : SmsSignal::onOutgoingMessage,
                           nullptr, kEntry);
    } else if (name == "onSendStatusChanged" || name == "onDeliveryStatusChanged" ||
               name == "onReadStatusChanged") {
        const auto signal = name == "onSendStatusChanged"       ? SmsSignal::onSendStatusChanged
                            : name == "onDeliveryStatusChanged" ? SmsSignal::onDeliveryStatusChanged
                                                                : SmsSignal::onReadStatusChanged;
        OwnDispatchStatus(signal, "handle", true, kEntry);
    } else if (name == "onMessageShift") {
        emitText.template operator()<abi::common::ThreeStringCallback>(SmsSignal::onMessageShift,
                                                                       "handle", "old", "new");
    } else if (name == "onMessageDeleted") {
        emitText.template operator()<abi::common::TwoStringCallback>(SmsSignal::onMessageDeleted,
                                                                     "handle", "old");
    } else if (name == "onOutgoingMessageFromPc") {
        OwnDispatchNewOutgoing(kEntry);
    } else if (name == "onUnexpectedSystemMessage") {
        ErrorCode ec{map::codes::CommunicationError, &GlobalCategory()};
        Registry::Instance().AddObject(&ec, kErrorCode);
        callbacks::Typed<abi::sms_model::SmsMessageWithErrorCodeCallback>::Emit(
            Signal(SmsSignal::onUnexpectedSystemMessage), kEntry, nullptr, &ec);
        Registry::Instance().RemoveObject(&ec, kErrorCode);
    } else {
        throw std::invalid_argument("no signal named " + std::string(name));
    }
}

template <std::size_t N>
using SlotEntry = slots::Sms::Slot<N>::Entry;

void SmsCore::DispatchIncoming(void* message, std::string_view entry) {
    overrides.Dispatch(
        17, [&](callbacks::ErasedEntry slot) { reinterpret_cast<SlotEntry<17>>(slot)(message); },
        [&] { OwnDispatchMessage(SmsSignal::onIncomingMessage, message, entry); });
}

void SmsCore::DispatchOutgoing(void* message, std::string_view entry) {
    overrides.Dispatch(
        18, [&](callbacks::ErasedEntry slot) { reinterpret_cast<SlotEntry<18>>(slot)(message); },
        [&] { OwnDispatchMessage(SmsSignal::onOutgoingMessage, message, entry); });
}

void SmsCore::DispatchNewOutgoing(const char* handle, const char* conversationId,
                                  const char* time, std::string_view entry) {
    overrides.Dispatch(
        19,
        [&](callbacks::ErasedEntry slot) {
            reinterpret_cast<SlotEntry<19>>(slot)(handle, conversationId, time);
        },
        [&] { OwnDispatchNewOutgoing(entry); });
}

void SmsCore::DispatchSendStatus(const char* handle, bool ok, std::string_view entry) {
    overrides.Dispatch(
        20,
        [&](callbacks::ErasedEntry slot) { reinterpret_cast<SlotEntry<20>>(slot)(handle, ok ? 1 : 0); },
        [&] { OwnDispatchStatus(SmsSignal::onSendStatusChanged, handle, ok, entry); });
}

void SmsCore::DispatchDeliveryStatus(const char* handle, bool ok, std::string_view entry) {
    overrides.Dispatch(
        21,
        [&](callbacks::ErasedEntry slot) { reinterpret_cast<SlotEntry<21>>(slot)(handle, ok ? 1 : 0); },
        [&] { OwnDispatchStatus(SmsSignal::onDeliveryStatusChanged, handle, ok, entry); });
}

}  // namespace plat::corepwa::obex

namespace plat::corepwa::testing {

namespace {
std::shared_ptr<obex::SmsCore> SessionOf(void* serviceHandle, std::string_view entry) {
    const auto session = std::dynamic_pointer_cast<obex::SmsCore>(
        bluetooth::Services::Of(serviceHandle, bluetooth::kIBluetoothService, entry));
    if (!session) {
        throw std::invalid_argument("not a message-access session");
    }
    return session;
}
}  // namespace

void FlushSmsSession(void* serviceHandle) {
    SessionOf(serviceHandle, "FlushSmsSession")->FlushWorker();
    RunOnCoreThread([] {});
}

void SetSmsNextAnswer(void* serviceHandle, std::string_view operation, std::int32_t code) {
    SessionOf(serviceHandle, "SetSmsNextAnswer")->SetNextAnswer(std::string(operation), code);
}

void EmitSmsSignal(void* serviceHandle, std::string_view name) {
    auto session = SessionOf(serviceHandle, "EmitSmsSignal");
    RunOnCoreThread([session, name = std::string(name)] { session->EmitForTest(name); });
}

}  // namespace plat::corepwa::testing
