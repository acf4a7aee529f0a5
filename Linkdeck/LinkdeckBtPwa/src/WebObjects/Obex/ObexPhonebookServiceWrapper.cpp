#include "LinkdeckBtPwa/WebObjects/Obex/ObexPhonebookServiceWrapper.h"

#include <utility>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SwigToWA.h"
#include "LinkdeckBtPwa/common/PeerAddress.h"
#include "WebObjects/Obex/CoreAnswers.h"
#include "WebObjects/Obex/ScriptPost.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckBtPwa::Obex {
namespace {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::UiCommon::Logger;
using common::ProfileConnState;
using model::SwigToWA;
namespace swig = Brindlewave::Swig;
using ErrorCode = std::shared_ptr<swig::common::error_code>;

// A completion that resolves `answer` with the converted contact or list on value 0, else
// rejects it.
template <typename T>
auto ListInto(plat::TaskCompletionSource<T> answer) {
    return [answer](const auto& list, const ErrorCode& ec) {
        CoreAnswers::Complete(answer, CoreAnswers::ValueOf(ec), [&list] { return SwigToWA::FromSwig(list.get()); });
    };
}

}  // namespace

ObexPhonebookServiceWrapper::ObexPhonebookServiceWrapper() : ObexPhonebookServiceWrapper(plat::DefaultClock()) {}

ObexPhonebookServiceWrapper::ObexPhonebookServiceWrapper(std::shared_ptr<plat::IClock> clock)
    : _clock(std::move(clock)), _service(std::make_shared<PhoneBook>()) {
    _service->setIos(true);
    _service->setPrefetchHeadersEnabled(false);
}

ObexPhonebookServiceWrapper::~ObexPhonebookServiceWrapper() = default;

std::shared_ptr<ObexPhonebookServiceWrapper> ObexPhonebookServiceWrapper::Create() {
    return Create(plat::DefaultClock());
}

std::shared_ptr<ObexPhonebookServiceWrapper> ObexPhonebookServiceWrapper::Create(plat::ioc::Resolver&) {
    return Create();
}

std::shared_ptr<ObexPhonebookServiceWrapper> ObexPhonebookServiceWrapper::Create(
    std::shared_ptr<plat::IClock> clock) {
    auto wrapper = std::make_shared<ObexPhonebookServiceWrapper>(std::move(clock));
    wrapper->Subscribe();
    return wrapper;
}

// The connection is dropped: the subscription lives as long as the session.
void ObexPhonebookServiceWrapper::Subscribe() {
    std::weak_ptr<ObexPhonebookServiceWrapper> weak = weak_from_this();
    (void)_service->onDisconnected()->connect([weak](const ErrorCode&) {
        if (auto self = weak.lock()) {
            self->PostToScript([weak] { return DisconnectThenReport(weak); }, "onDisconnected");
        }
    });
}

template <typename Work>
void ObexPhonebookServiceWrapper::PostToScript(Work&& work, const char* what) const {
    Obex::PostToScript(_syncContext, std::forward<Work>(work), what);
}

plat::Task<std::int32_t> ObexPhonebookServiceWrapper::SetOs(bool isIos) {
    _service->setIos(isIos);
    co_return 0;
}

plat::Task<std::int32_t> ObexPhonebookServiceWrapper::Connect(std::string btPeerId) {
    Logger::LogFunction("Connect");
    _syncContext.store(plat::SyncContext::Current());
    const auto address = common::PeerAddressFromId(btPeerId);
    if (!address) {
        PostUnusableIdReport(_syncContext, weak_from_this(), _clock);
        Logger::Log("done", "Connect");
        co_return 0;
    }
    std::weak_ptr<ObexPhonebookServiceWrapper> weak = weak_from_this();
    _service->connect(common::CorePeerOf(*address), [weak](const ErrorCode& ec) {
        Logger::Log("done, error=" + (ec ? ec->message().value_or(std::string()) : std::string()), "Connect");
        if (auto self = weak.lock()) {
            self->OnConnectAnswer(CoreAnswers::ValueOf(ec));
        }
    });
    co_return 0;
}

void ObexPhonebookServiceWrapper::OnConnectAnswer(std::int32_t value) {
    std::weak_ptr<ObexPhonebookServiceWrapper> weak = weak_from_this();
    const auto state = CoreAnswers::ConnectionStateOf(value);
    PostToScript(
        [weak, state] {
            if (auto self = weak.lock()) {
                DelegateExtensions::InvokeConditionally(self->_connectionStateChanged, *self, state);
            }
        },
        "ConnectionStateChanged");
}

// A disposed object neither disconnects nor reports, also when Dispose came while the
// disconnect was under way.
plat::Task<void> ObexPhonebookServiceWrapper::DisconnectThenReport(std::weak_ptr<ObexPhonebookServiceWrapper> weak) {
    plat::Task<std::int32_t> disconnected;
    {
        const auto self = weak.lock();
        if (!self || self->_disposed.load()) {
            co_return;
        }
        disconnected = self->Disconnect();
    }
    (void)co_await disconnected;
    if (auto self = weak.lock(); self && !self->_disposed.load()) {
        DelegateExtensions::InvokeConditionally(self->_connectionStateChanged, *self, ProfileConnState::Disconnected);
    }
}

plat::Task<std::int32_t> ObexPhonebookServiceWrapper::Disconnect() {
    Logger::LogFunction("Disconnect");
    plat::TaskCompletionSource<std::int32_t> answer;
    _service->disconnect([answer](const ErrorCode& ec) {
        Logger::Log("done", "Disconnect");
        (void)answer.TrySetResult(CoreAnswers::ValueOf(ec));
    });
    co_return co_await answer.GetTask();
}

plat::Task<std::int32_t> ObexPhonebookServiceWrapper::ForceDisconnect() {
    plat::TaskCompletionSource<std::int32_t> answer;
    _service->forceDisconnect(CoreAnswers::ValueInto(answer));
    co_return co_await answer.GetTask();
}

plat::Task<std::int32_t> ObexPhonebookServiceWrapper::ping() {
    plat::TaskCompletionSource<std::int32_t> answer;
    _service->ping(CoreAnswers::ValueInto(answer));
    co_return co_await answer.GetTask();
}

void ObexPhonebookServiceWrapper::setPrefetchHeadersEnabled(bool enabled) {
    _service->setPrefetchHeadersEnabled(enabled);
}

plat::Task<ObexPhonebookServiceWrapper::Contacts> ObexPhonebookServiceWrapper::getContacts() {
    Logger::LogFunction("getContacts");
    plat::TaskCompletionSource<Contacts> answer;
    auto complete = [answer](const std::shared_ptr<swig::contacts_model::ContactVector>& list, const ErrorCode& ec) {
        const auto value = CoreAnswers::ValueOf(ec);
        if (value == 0) {
            Logger::Log("done", "getContacts");
        }
        CoreAnswers::Complete(answer, value, [&list] { return SwigToWA::FromSwig(list.get()); });
    };
    _service->getContacts(std::move(complete));
    co_return co_await answer.GetTask();
}

plat::Task<ObexPhonebookServiceWrapper::Entries> ObexPhonebookServiceWrapper::getHeaders() {
    plat::TaskCompletionSource<Entries> answer;
    _service->getHeaders(ListInto(answer));
    co_return co_await answer.GetTask();
}

plat::Task<ObexPhonebookServiceWrapper::Contact> ObexPhonebookServiceWrapper::getContactByHandle(
    std::string handle, bool priority, bool cancelable) {
    plat::TaskCompletionSource<Contact> answer;
    _service->getContactByHandle(swig::Text(std::move(handle)), priority, cancelable, ListInto(answer));
    co_return co_await answer.GetTask();
}

plat::Task<ObexPhonebookServiceWrapper::Contacts> ObexPhonebookServiceWrapper::getContactByNumber(
    std::string number, bool priority, bool cancelable) {
    return LookUp(&PhoneBook::getContactByNumber, std::move(number), priority, cancelable);
}

plat::Task<ObexPhonebookServiceWrapper::Contacts> ObexPhonebookServiceWrapper::getContactByName(
    std::string name, bool priority, bool cancelable) {
    return LookUp(&PhoneBook::getContactByName, std::move(name), priority, cancelable);
}

plat::Task<ObexPhonebookServiceWrapper::Contacts> ObexPhonebookServiceWrapper::LookUp(Lookup lookup,
                                                                                     std::string value,
                                                                                     bool priority,
                                                                                     bool cancelable) {
    plat::TaskCompletionSource<Contacts> answer;
    ((*_service).*lookup)(swig::Text(std::move(value)), priority, cancelable, ListInto(answer));
    co_return co_await answer.GetTask();
}

void ObexPhonebookServiceWrapper::cancelPendingActions() { _service->cancelPendingActions(); }

void ObexPhonebookServiceWrapper::Dispose() {
    Logger::LogFunction("Dispose");
    _disposed.store(true);
}

}  // namespace LinkdeckBtPwa::Obex
