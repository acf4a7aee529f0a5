#include "LinkdeckBtPwa/WebObjects/Connectivity/RadioStateProvider.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "Common/Threading/ThreadUtils.h"
#include "plat/bluetooth/BluetoothPlatform.h"

namespace LinkdeckBtPwa::WebObjects::Connectivity {
namespace {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using plat::bluetooth::RadioState;

const char* StateName(RadioState state) {
    switch (state) {
        case RadioState::On:
            return "On";
        case RadioState::Off:
            return "Off";
        case RadioState::Disabled:
            return "Disabled";
        case RadioState::Unknown:
            break;
    }
    return "Unknown";
}

}  // namespace

RadioStateProvider::RadioStateProvider() : _syncContext(plat::SyncContext::Current()) {}

std::shared_ptr<RadioStateProvider> RadioStateProvider::Create() { return std::make_shared<RadioStateProvider>(); }

std::shared_ptr<RadioStateProvider> RadioStateProvider::Create(plat::ioc::Resolver&) { return Create(); }

plat::EventToken RadioStateProvider::add_BtStateChanged(std::function<void()> handler) {
    return _btStateChanged.Add(std::move(handler));
}

void RadioStateProvider::remove_BtStateChanged(plat::EventToken token) { _btStateChanged.Remove(token); }

plat::Task<std::shared_ptr<RadioStateProvider::Radio>> RadioStateProvider::FindBtRadio() {
    auto find = []() -> plat::Task<std::shared_ptr<Radio>> {
        const std::vector<std::shared_ptr<Radio>> radios = co_await plat::bluetooth::Platform()->GetRadiosAsync();
        for (const auto& radio : radios) {
            if (radio && radio->Kind() == plat::bluetooth::RadioKind::Bluetooth) {
                co_return radio;
            }
        }
        co_return nullptr;
    };
    return Brindlewave::Bluetooth::Threading::BtThreading::PostAsync<std::shared_ptr<Radio>>(std::move(find));
}

plat::Task<std::optional<std::int32_t>> RadioStateProvider::GetBtState() {
    plat::TaskCompletionSource<std::optional<std::int32_t>> done;
    auto self = shared_from_this();
    Brindlewave::Threading::ThreadUtils::PostOrRun(_syncContext, [self, done] { RunGetBtState(self, done); });
    return done.GetTask();
}

plat::FireAndForget RadioStateProvider::RunGetBtState(
    std::shared_ptr<RadioStateProvider> self, plat::TaskCompletionSource<std::optional<std::int32_t>> done) {
    (void)self;
    try {
        const auto radio = co_await FindBtRadio();
        std::optional<std::int32_t> state;
        if (radio) {
            state = static_cast<std::int32_t>(radio->State());
        }
        Logger::Log("BT state is " + (state ? std::to_string(*state) : std::string()), "GetBtState");
        done.TrySetResult(state);
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()), "GetBtState");
        done.TrySetException(std::current_exception());
    }
}

plat::Task<bool> RadioStateProvider::TryRegisterBtStateChange() {
    plat::TaskCompletionSource<bool> done;
    auto self = shared_from_this();
    Brindlewave::Threading::ThreadUtils::PostOrRun(_syncContext, [self, done] { RunRegister(self, done); });
    return done.GetTask();
}

plat::FireAndForget RadioStateProvider::RunRegister(std::shared_ptr<RadioStateProvider> self,
                                                    plat::TaskCompletionSource<bool> done) {
    try {
        const auto radio = co_await FindBtRadio();
        bool subscribe = false;
        {
            const std::lock_guard lock(self->_mutex);
            self->mRadio = radio;
            subscribe = radio && !self->_btListener;
            if (subscribe) {
                self->_btListener = radio;
            }
        }
        if (subscribe) {
            Logger::Log("Registering for BT state changes", "TryRegisterBtStateChange");
            std::weak_ptr<RadioStateProvider> weakSelf = self;
            std::weak_ptr<Radio> weakRadio = radio;
            (void)radio->StateChanged().Add([weakSelf, weakRadio] {
                const auto provider = weakSelf.lock();
                const auto changed = weakRadio.lock();
                if (provider && changed) {
                    provider->OnStateChanged(changed);
                }
            });
        }
        done.TrySetResult(radio != nullptr);
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "TryRegisterBtStateChange");
        done.TrySetException(std::current_exception());
    }
}

void RadioStateProvider::OnStateChanged(const std::shared_ptr<Radio>& radio) {
    Logger::Log(std::string("BT state changed to ") + StateName(radio->State()), "OnStateChanged");
    std::weak_ptr<RadioStateProvider> weak = weak_from_this();
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
        [weak] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            try {
                Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(self->_btStateChanged, *self);
            } catch (...) {
                Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(std::current_exception()),
                            "OnStateChanged");
            }
        },
        true);
}

}  // namespace LinkdeckBtPwa::WebObjects::Connectivity
