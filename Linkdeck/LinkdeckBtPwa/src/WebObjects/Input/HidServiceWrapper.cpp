#include "LinkdeckBtPwa/WebObjects/Input/HidServiceWrapper.h"

#include <chrono>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CoreSwigUwp/common/KVStore.h"
#include "LinkdeckBtPwa/common/PeerAddress.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckBtPwa::WebObjects::Input {
namespace {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using common::ProfileConnState;
namespace swig = Brindlewave::Swig;

}  // namespace

HidServiceWrapper::HidServiceWrapper() : HidServiceWrapper(plat::DefaultClock()) {}

HidServiceWrapper::HidServiceWrapper(std::shared_ptr<plat::IClock> clock) : _clock(std::move(clock)) {}

std::shared_ptr<HidServiceWrapper> HidServiceWrapper::Create() { return std::make_shared<HidServiceWrapper>(); }

std::shared_ptr<HidServiceWrapper> HidServiceWrapper::Create(plat::ioc::Resolver&) { return Create(); }

void HidServiceWrapper::Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory) {
    Logger::LogFunction();
    if (!classFactory) {
        throw plat::ArgumentNullException("classFactory");
    }
    _inputContext = classFactory->Resolve<InputContextWrapper>();
    _classFactory = std::move(classFactory);
}

plat::Task<std::int32_t> HidServiceWrapper::SetOs(bool isIos) {
    Logger::Log(fmt::format("isIos={0}", isIos ? "True" : "False"), "SetOs");
    if (!_inputContext) {
        throw plat::NullReferenceException("the input context is not set");
    }
    std::shared_ptr<Client> old;
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(_mutex);
        old = std::exchange(_service, nullptr);
        generation = ++_generation;
    }
    if (old) {
        old->Dispose();
    }
    _inputContext->ResetWrapped();
    swig::common::KVStore store;
    store.setStringAt(swig::Text(Client::kHintKey), swig::Text(isIos ? "ios" : "android"));
    store.setBoolAt(swig::Text(Client::kAppleKey), isIos);
    auto client = std::make_shared<Client>(&store);
    client->setInputContext(_inputContext->GetInputContext().get());
    Subscribe(*client, generation);
    {
        const std::lock_guard lock(_mutex);
        if (_generation == generation) {
            _service = std::move(client);
            _firstConnection = true;
        }
    }
    if (client) {
        // A later SetOs overtook this one.
        client->Dispose();
    }
    co_return 0;
}

void HidServiceWrapper::Subscribe(Client& client, std::uint64_t generation) {
    std::weak_ptr<HidServiceWrapper> weak = weak_from_this();
    (void)client.onDisconnected()->connect([weak, generation](const std::shared_ptr<swig::common::error_code>&) {
        if (auto self = weak.lock()) {
            self->OnDisconnected(generation);
        }
    });
    (void)client.onConnected()->connect([weak, generation] {
        if (auto self = weak.lock()) {
            self->OnConnected(generation);
        }
    });
}

plat::Task<std::int32_t> HidServiceWrapper::Connect(std::string btPeerId) {
    Logger::LogFunction("Connect");
    const auto current = CurrentClient();
    if (!current.client) {
        Logger::Log(level_enum::err, "service is null", "Connect");
        co_return kNoService;
    }
    const auto address = common::PeerAddressFromId(btPeerId);
    if (!address) {
        ReportUnusableId();
        co_return 0;
    }
    auto peer = common::CorePeerOf(*address);
    std::weak_ptr<HidServiceWrapper> weak = weak_from_this();
    const auto generation = current.generation;
    current.client->connect(std::move(peer),
                            [weak, generation](const std::shared_ptr<swig::common::error_code>& ec) {
                                if (auto self = weak.lock()) {
                                    self->OnConnectAnswer(generation, ec ? ec->value() : -1);
                                }
                            });
    co_return 0;
}

void HidServiceWrapper::ReportUnusableId() {
    std::weak_ptr<HidServiceWrapper> weak = weak_from_this();
    auto clock = _clock;
    auto report = [weak, clock]() -> plat::Task<void> {
        co_await clock->Delay(std::chrono::milliseconds(common::CommonDefs::BtMacResolveFailureInterval));
        if (auto self = weak.lock()) {
            self->Raise(ProfileConnState::Disconnected);
        }
    };
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(std::move(report), true);
}

void HidServiceWrapper::OnConnectAnswer(std::uint64_t generation, std::int32_t value) {
    Logger::Log(fmt::format("error={0}", value), "Connect");
    bool first = false;
    {
        const std::lock_guard lock(_mutex);
        if (_generation != generation) {
            Logger::Log(level_enum::warn, "ignoring the answer for a replaced client", "Connect");
            return;
        }
        first = std::exchange(_firstConnection, false);
    }
    if (value != 0) {
        return;
    }
    if (first) {
        Logger::Log("connected", "Connect");
        Raise(ProfileConnState::Connected);
    }
    _inputContext->ResendDimensions();
}

void HidServiceWrapper::OnConnected(std::uint64_t generation) {
    if (!IsCurrent(generation, "onConnected")) {
        return;
    }
    Logger::Log("hid connected", "onConnected");
    try {
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(_connectionStateChanged, *this,
                                                                        ProfileConnState::Connected);
    } catch (...) {
        Logger::Log(level_enum::err,
                    "ConnectionStateChanged Connected ex=" +
                        ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "onConnected");
    }
}

void HidServiceWrapper::OnDisconnected(std::uint64_t generation) {
    if (!IsCurrent(generation, "onDisconnected")) {
        return;
    }
    Logger::Log("hid disconnected", "onDisconnected");
    if (const auto current = CurrentClient(); current.client) {
        current.client->disconnect([](const std::shared_ptr<swig::common::error_code>&) {});
    }
    try {
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(_connectionStateChanged, *this,
                                                                        ProfileConnState::Disconnected);
    } catch (...) {
        Logger::Log(level_enum::err,
                    "ConnectionStateChanged Disconnected ex=" +
                        ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "onDisconnected");
    }
}

plat::Task<std::int32_t> HidServiceWrapper::Disconnect() { return EndLink(false, "Disconnect"); }

plat::Task<std::int32_t> HidServiceWrapper::ForceDisconnect() { return EndLink(true, "ForceDisconnect"); }

plat::Task<std::int32_t> HidServiceWrapper::EndLink(bool force, std::string name) {
    Logger::LogFunction(name);
    const auto current = CurrentClient();
    if (!current.client) {
        Logger::Log(level_enum::err, "service is null", name);
        co_return kNoService;
    }
    plat::TaskCompletionSource<std::int32_t> answer;
    auto complete = [answer](const std::shared_ptr<swig::common::error_code>& ec) {
        answer.TrySetResult(ec ? ec->value() : -1);
    };
    if (force) {
        current.client->forceDisconnect(std::move(complete));
    } else {
        current.client->disconnect(std::move(complete));
    }
    co_return co_await answer.GetTask();
}

void HidServiceWrapper::PauseConnection() {
    Logger::LogFunction();
    if (const auto current = CurrentClient(); current.client) {
        current.client->pauseConnection();
    }
}

void HidServiceWrapper::SetConnectionIdleTimeout(std::uint64_t timeout) {
    Logger::LogFunction();
    if (const auto current = CurrentClient(); current.client) {
        current.client->setIdleTimeout(timeout);
    }
}

void* HidServiceWrapper::ClientHandle() const {
    const auto current = CurrentClient();
    return current.client ? current.client->CPtr() : nullptr;
}

HidServiceWrapper::Current HidServiceWrapper::CurrentClient() const {
    const std::lock_guard lock(_mutex);
    return {_service, _generation};
}

bool HidServiceWrapper::IsCurrent(std::uint64_t generation, std::string_view what) const {
    {
        const std::lock_guard lock(_mutex);
        if (_generation == generation) {
            return true;
        }
    }
    Logger::Log(level_enum::warn, fmt::format("ignoring {0} of a replaced client", what), what);
    return false;
}

void HidServiceWrapper::Raise(ProfileConnState state) {
    try {
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(_connectionStateChanged, *this, state);
    } catch (...) {
        Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(std::current_exception()), "Raise");
    }
}

}  // namespace LinkdeckBtPwa::WebObjects::Input
