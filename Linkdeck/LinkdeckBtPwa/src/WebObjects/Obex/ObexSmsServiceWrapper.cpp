#include "LinkdeckBtPwa/WebObjects/Obex/ObexSmsServiceWrapper.h"

#include <chrono>
#include <exception>
#include <utility>

#include "Common/Delegates/DelegateExtensions.h"
#include "WebObjects/Obex/CoreAnswers.h"
#include "WebObjects/Obex/ScriptPost.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SwigToWA.h"
#include "LinkdeckBtPwa/common/PeerAddress.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckBtPwa::Obex {
namespace {

using Brindlewave::Delegates::DelegateExtensions;
using common::ProfileConnState;
using model::SwigToWA;
namespace swig = Brindlewave::Swig;

[[nodiscard]] std::string OrEmpty(const swig::Text& text) { return text.value_or(std::string()); }

}  // namespace

ObexSmsServiceWrapper::ObexSmsServiceWrapper() : ObexSmsServiceWrapper(plat::DefaultClock()) {}

ObexSmsServiceWrapper::ObexSmsServiceWrapper(std::shared_ptr<plat::IClock> clock)
    : _clock(std::move(clock)), _service(std::make_shared<Sms>()) {
    _service->setIos(true);
    _service->setSmsThroughAppDisabledFlag(true);
}

ObexSmsServiceWrapper::~ObexSmsServiceWrapper() = default;

std::shared_ptr<ObexSmsServiceWrapper> ObexSmsServiceWrapper::Create() { return Create(plat::DefaultClock()); }

std::shared_ptr<ObexSmsServiceWrapper> ObexSmsServiceWrapper::Create(plat::ioc::Resolver&) { return Create(); }

std::shared_ptr<ObexSmsServiceWrapper> ObexSmsServiceWrapper::Create(std::shared_ptr<plat::IClock> clock) {
    auto wrapper = std::make_shared<ObexSmsServiceWrapper>(std::move(clock));
    wrapper->Subscribe();
    return wrapper;
}

// The connections are dropped: the subscriptions live as long as the session.
void ObexSmsServiceWrapper::Subscribe() {
    using Self = ObexSmsServiceWrapper;
    std::weak_ptr<Self> weak = weak_from_this();
    (void)_service->onIncomingMessage()->connect([weak](std::shared_ptr<swig::sms_model::SmsMessage> message) {
        if (auto self = weak.lock()) {
            self->PostRaise(&Self::IncomingMessage, "IncomingMessage", SwigToWA::FromSwig(message.get()));
        }
    });
    (void)_service->onSendStatusChanged()->connect([weak](const swig::Text& handle, bool succeeded) {
        if (auto self = weak.lock()) {
            self->PostRaise(&Self::SendStatusChanged, "SendStatusChanged",
                            std::make_shared<model::sms::MessageSendStatusChangedArgs>(handle, succeeded));
        }
    });
    (void)_service->onMessageShift()->connect(
        [weak](const swig::Text& handle, const swig::Text& oldFolder, const swig::Text& newFolder) {
            if (auto self = weak.lock()) {
                self->PostRaise(&Self::MessageShift, "MessageShift",
                                std::make_shared<model::sms::MessageShiftEventArgs>(handle, oldFolder, newFolder));
            }
        });
    (void)_service->onDeliveryStatusChanged()->connect([weak](const swig::Text& handle, bool succeeded) {
        if (auto self = weak.lock()) {
            self->PostRaise(&Self::DeliveryStatusChanged, "DeliveryStatusChanged", OrEmpty(handle), succeeded);
        }
    });
    // Converted only when script's thread raises it.
    (void)_service->onOutgoingMessage()->connect([weak](std::shared_ptr<swig::sms_model::SmsMessage> message) {
        if (auto self = weak.lock()) {
            self->PostToScript(
                [weak, message] {
                    if (auto alive = weak.lock()) {
                        DelegateExtensions::InvokeConditionally(alive->OutgoingMessage, *alive,
                                                                SwigToWA::FromSwig(message.get()));
                    }
                },
                "OutgoingMessage");
        }
    });
    (void)_service->onMessageDeleted()->connect([weak](const swig::Text& handle, const swig::Text& folder) {
        if (auto self = weak.lock()) {
            self->PostRaise(&Self::MessageDeleted, "MessageDeleted", OrEmpty(handle), OrEmpty(folder));
        }
    });
    (void)_service->onReadStatusChanged()->connect([weak](const swig::Text& handle, bool read) {
        if (auto self = weak.lock()) {
            self->PostRaise(&Self::ReadStatusChanged, "ReadStatusChanged", OrEmpty(handle), read);
        }
    });
    (void)_service->onDisconnected()->connect([weak](const std::shared_ptr<swig::common::error_code>&) {
        if (auto self = weak.lock()) {
            self->PostToScript([weak] { return DisconnectThenReport(weak); }, "onDisconnected");
        }
    });
}

template <typename Work>
void ObexSmsServiceWrapper::PostToScript(Work&& work, const char* what) const {
    Obex::PostToScript(_syncContext, std::forward<Work>(work), what);
}

template <typename... EventArgs, typename... Args>
void ObexSmsServiceWrapper::PostRaise(plat::Event<EventArgs...> ObexSmsServiceWrapper::*event, const char* what,
                                      Args... args) {
    std::weak_ptr<ObexSmsServiceWrapper> weak = weak_from_this();
    PostToScript(
        [weak, event, ... args = std::move(args)] {
            if (auto self = weak.lock()) {
                DelegateExtensions::InvokeConditionally((*self).*event, *self, args...);
            }
        },
        what);
}

plat::Task<std::int32_t> ObexSmsServiceWrapper::SetOs(bool isIos) {
    _service->setIos(isIos);
    co_return 0;
}

plat::Task<std::int32_t> ObexSmsServiceWrapper::Connect(std::string btPeerId) {
    _syncContext.store(plat::SyncContext::Current());
    const auto address = common::PeerAddressFromId(btPeerId);
    if (!address) {
        PostUnusableIdReport(_syncContext, weak_from_this(), _clock);
        co_return 0;
    }
    std::weak_ptr<ObexSmsServiceWrapper> weak = weak_from_this();
    _service->connect(common::CorePeerOf(*address), [weak](const std::shared_ptr<swig::common::error_code>& ec) {
        if (auto self = weak.lock()) {
            self->OnConnectAnswer(CoreAnswers::ValueOf(ec));
        }
    });
    co_return 0;
}

void ObexSmsServiceWrapper::OnConnectAnswer(std::int32_t value) {
    PostRaise(&ObexSmsServiceWrapper::_connectionStateChanged, "ConnectionStateChanged",
              CoreAnswers::ConnectionStateOf(value));
}

plat::Task<void> ObexSmsServiceWrapper::DisconnectThenReport(std::weak_ptr<ObexSmsServiceWrapper> weak) {
    plat::Task<std::int32_t> disconnected;
    {
        const auto self = weak.lock();
        if (!self) {
            co_return;
        }
        disconnected = self->Disconnect();
    }
    (void)co_await disconnected;
    if (auto self = weak.lock()) {
        DelegateExtensions::InvokeConditionally(self->_connectionStateChanged, *self, ProfileConnState::Disconnected);
    }
}

plat::Task<std::int32_t> ObexSmsServiceWrapper::Disconnect() {
    plat::TaskCompletionSource<std::int32_t> answer;
    _service->disconnect(CoreAnswers::ValueInto(answer));
    co_return co_await answer.GetTask();
}

plat::Task<std::int32_t> ObexSmsServiceWrapper::ForceDisconnect() {
    plat::TaskCompletionSource<std::int32_t> answer;
    _service->forceDisconnect(CoreAnswers::ValueInto(answer));
    co_return co_await answer.GetTask();
}

plat::Task<std::string> ObexSmsServiceWrapper::SendMessage(model::sms::SmsType type, std::string conversationId,
                                                           std::optional<std::vector<std::string>> numbers,
                                                           std::optional<std::string> messageContents,
                                                           std::string handleInternal) {
    const auto contents = ContentsOf(messageContents);
    plat::TaskCompletionSource<std::string> answer;
    auto complete = [answer](const swig::Text& handle, const std::shared_ptr<swig::common::error_code>& ec) {
        const auto value = CoreAnswers::ValueOf(ec);
        if (value == 0) {
            (void)answer.TrySetResult(OrEmpty(handle));
        } else {
            (void)answer.TrySetException(CoreAnswers::Failure(value));
        }
    };
    _service->sendMessage(SwigToWA::ToSwig(type), swig::Text(std::move(conversationId)), SwigToWA::ToSwig(numbers),
                          SwigToWA::ToSwig(contents), swig::Text(std::move(handleInternal)), SEND_SMS_OBEX_TIMEOUT,
                          std::move(complete));
    co_return co_await answer.GetTask();
}

// The core takes no empty body: nothing to send is one 0 byte.
std::vector<std::uint8_t> ObexSmsServiceWrapper::ContentsOf(const std::optional<std::string>& messageContents) {
    if (!messageContents || messageContents->empty()) {
        return {0};
    }
    return {messageContents->begin(), messageContents->end()};
}

plat::Task<ObexSmsServiceWrapper::Conversations> ObexSmsServiceWrapper::GetConvoList(std::uint16_t idx,
                                                                                     std::uint16_t count) {
    plat::TaskCompletionSource<Conversations> answer;
    auto complete = [answer](const std::shared_ptr<swig::sms_model::SmsConversationVector>& list,
                             const std::shared_ptr<swig::common::error_code>& ec) {
        CoreAnswers::Complete(answer, CoreAnswers::ValueOf(ec), [&list] { return SwigToWA::FromSwig(list.get()); });
    };
    _service->getConvoListThroughBt(idx, count, std::move(complete));
    co_return co_await answer.GetTask();
}

plat::Task<ObexSmsServiceWrapper::Messages> ObexSmsServiceWrapper::GetConversation(std::string conversationId,
                                                                                   std::string ownNumber,
                                                                                   std::uint16_t idx,
                                                                                   std::uint16_t count) {
    plat::TaskCompletionSource<Messages> answer;
    auto complete = [answer](const std::shared_ptr<swig::sms_model::SmsMessageVector>& list,
                             const std::shared_ptr<swig::common::error_code>& ec) {
        CoreAnswers::Complete(answer, CoreAnswers::ValueOf(ec), [&list] { return SwigToWA::FromSwig(list.get()); });
    };
    _service->getConversationThroughBt(swig::Text(std::move(conversationId)), swig::Text(std::move(ownNumber)), idx,
                                       count, std::move(complete));
    co_return co_await answer.GetTask();
}

plat::Task<std::int32_t> ObexSmsServiceWrapper::SetReadStatus(std::string handle, bool read) {
    plat::TaskCompletionSource<std::int32_t> answer;
    _service->setMsgReadStatus(swig::Text(std::move(handle)), read, CoreAnswers::ValueInto(answer));
    co_return co_await answer.GetTask();
}

}  // namespace LinkdeckBtPwa::Obex
