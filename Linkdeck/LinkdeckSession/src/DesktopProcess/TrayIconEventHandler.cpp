#include "LinkdeckSession/DesktopProcess/TrayIconEventHandler.h"

#include <fmt/format.h>

#include <utility>

#include "Common/Ipc/IpcExtensions.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckSession::DesktopProcess {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::Config::FeatureState;

const std::string* StringMember(const plat::ValueSet& message, std::string_view key) {
    const plat::Value* value = message.Find(key);
    return value == nullptr ? nullptr : value->TryGet<std::string>();
}

std::string_view ItemValue(FeatureState state) {
    switch (state) {
        case FeatureState::Enabled:
            return TrayIconEventHandler::VALUE_TRUE;
        case FeatureState::Disabled:
            return TrayIconEventHandler::VALUE_FALSE;
        case FeatureState::Unavailable:
            break;
    }
    return TrayIconEventHandler::VALUE_UNAVAILABLE;
}

}  // namespace

TrayIconEventHandler::TrayIconEventHandler(
    std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe,
    std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> settingsUpdater,
    std::shared_ptr<LinkdeckPwa::WebObjects::ActiveDeviceIndicator> activeDeviceIndicator,
    std::shared_ptr<LinkdeckPwa::WebObjects::NotificationCountUpdater> notificationCounterUpdater)
    : _pipe(std::move(pipe)),
      _settingsUpdater(std::move(settingsUpdater)),
      _activeDeviceIndicator(std::move(activeDeviceIndicator)),
      _notificationCounterUpdater(std::move(notificationCounterUpdater)) {
    if (!_pipe || !_settingsUpdater || !_activeDeviceIndicator || !_notificationCounterUpdater) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
}

std::shared_ptr<TrayIconEventHandler> TrayIconEventHandler::Create(plat::ioc::Resolver& resolver) {
    auto pipe = resolver.Component<Brindlewave::Ipc::IIpcDuplexPipe>("pipe");
    auto settings = resolver.Component<LinkdeckPwa::WebObjects::Config::ISettingsUpdater>("settingsUpdater");
    auto indicator = resolver.Component<LinkdeckPwa::WebObjects::ActiveDeviceIndicator>("activeDeviceIndicator");
    auto counter = resolver.Component<LinkdeckPwa::WebObjects::NotificationCountUpdater>(
        "notificationCounterUpdater");
    return std::make_shared<TrayIconEventHandler>(std::move(pipe), std::move(settings),
                                                  std::move(indicator), std::move(counter));
}

TrayIconEventHandler::~TrayIconEventHandler() {
    std::lock_guard lock(mutex_);
    if (!subscribed_) {
        return;
    }
    _notificationCounterUpdater->remove_NotificationCountUpdate(countToken_);
    _pipe->MessageReceived().Remove(pipeToken_);
    _settingsUpdater->remove_FeatureStateChanged(featureToken_);
    _activeDeviceIndicator->remove_ActiveDeviceChanged(deviceToken_);
}

void TrayIconEventHandler::Start() {
    std::lock_guard lock(mutex_);
    if (subscribed_) {
        return;
    }
    {
        std::weak_ptr<TrayIconEventHandler> weak = weak_from_this();
        countToken_ = _notificationCounterUpdater->add_NotificationCountUpdate(
            [weak](const std::shared_ptr<LinkdeckPwa::WebObjects::NotificationCountUpdater>&,
                   std::int32_t count) {
                if (auto self = weak.lock()) {
                    Logger::Log(fmt::format("count={0}", count), "OnNotificationCountUpdate");
                    self->Send("NotificationCount", std::to_string(count));
                }
            });
        pipeToken_ = _pipe->MessageReceived().Add(
            [weak](const plat::ValueSet& message, const Brindlewave::Ipc::Respond&) {
                if (auto self = weak.lock()) {
                    self->OnMessage(message);
                }
            });
        featureToken_ = _settingsUpdater->add_FeatureStateChanged([weak](Feature feature, FeatureState state) {
            auto self = weak.lock();
            if (!self) return;
            if (feature == Feature::Handsfree) {
                self->OnSetTrayIconMenuItem(ALLOW_CALLS, ItemValue(state));
            } else if (feature == Feature::Popups) {
                self->OnSetTrayIconMenuItem(SHOW_POPUPS, ItemValue(state));
            }
        });
        deviceToken_ = _activeDeviceIndicator->add_ActiveDeviceChanged([weak] {
            if (auto self = weak.lock()) {
                const bool active = self->_activeDeviceIndicator->ActiveDevice();
                self->Send("ActiveDevice", std::string(active ? VALUE_TRUE : VALUE_FALSE));
            }
        });
        subscribed_ = true;
    }
}

void TrayIconEventHandler::Send(std::string_view key, std::string value) {
    plat::ValueSet message;
    message.Insert(std::string(CLASS), std::string(CLASS_TRAYICON));
    message.Insert(std::string(key), std::move(value));
    plat::Detach(Brindlewave::Ipc::IpcExtensions::SendMessageSafe(_pipe, std::move(message)));
}

void TrayIconEventHandler::OnSetTrayIconMenuItem(std::string_view item, std::string_view value) {
    Send(item, std::string(value));
}

void TrayIconEventHandler::NotifyTrayIconReady() {
    Logger::LogFunction("NotifyTrayIconReady");
    _settingsUpdater->GetSettingsForTrayIcon();
}

void TrayIconEventHandler::NotifySettingShouldChange(std::string_view setting, bool enabled) {
    if (setting == SHOW_POPUPS) {
        _settingsUpdater->NotifyShouldChangeFeatureState(Feature::Popups, enabled);
    } else if (setting == ALLOW_CALLS) {
        _settingsUpdater->NotifyShouldChangeFeatureState(Feature::Handsfree, enabled);
    }
}

void TrayIconEventHandler::OnMessage(const plat::ValueSet& message) {
    const auto* klass = StringMember(message, CLASS);
    if (klass == nullptr || *klass != CLASS_TRAYICON) {
        return;
    }
    const auto* commandValue = StringMember(message, "command");
    const std::string command = commandValue ? *commandValue : std::string();
    Logger::Log("command=" + command, "OnMessage");
    auto toggle = [&](std::string_view setting, std::string_view key) {
        const auto* value = StringMember(message, key);
        if (value == nullptr) {
            Logger::Log(level_enum::err, "no " + std::string(key) + " argument", "OnMessage");
            return;
        }
        Logger::Log(std::string(key) + "=" + *value, "OnMessage");
        NotifySettingShouldChange(setting, *value == VALUE_TRUE);
    };
    if (command == "init") {
        NotifyTrayIconReady();
    } else if (command == SHOW_POPUPS) {
        toggle(SHOW_POPUPS, "show");
    } else if (command == ALLOW_CALLS) {
        toggle(ALLOW_CALLS, "allow");
    } else {
        Logger::Log(level_enum::err, "Unexpected command " + command, "OnMessage");
    }
}

}  // namespace LinkdeckSession::DesktopProcess
