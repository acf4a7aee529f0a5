#pragma once

// Keeps the companion's tray icon in step with the web application: the unread count, the
// active-device state and the menu states of pop-ups and calls go to the companion as
// {"class": "TrayIcon", ...}; the companion's menu clicks ("command") become requests to
// change a feature, which the web application answers with a feature-state change.
//
// Threads: Start from any thread; handlers run on the threads that raise the events and only
// start their sends. Own it by a std::shared_ptr: the handlers hold it weakly.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Common/Ipc/IIpcDuplexPipe.h"
#include "LinkdeckPwa/WebObjects/ActiveDeviceIndicator.h"
#include "LinkdeckPwa/WebObjects/Config/ISettingsUpdater.h"
#include "LinkdeckPwa/WebObjects/NotificationCountUpdater.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::DesktopProcess {

class TrayIconEventHandler final : public std::enable_shared_from_this<TrayIconEventHandler> {
public:
    static constexpr std::string_view CLASS = "class";
    static constexpr std::string_view CLASS_TRAYICON = "TrayIcon";
    static constexpr std::string_view SHOW_POPUPS = "ShowPopups";
    static constexpr std::string_view ALLOW_CALLS = "AllowCalls";
    static constexpr std::string_view VALUE_TRUE = "true";
    static constexpr std::string_view VALUE_FALSE = "false";
    static constexpr std::string_view VALUE_UNAVAILABLE = "unavailable";

    TrayIconEventHandler(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe,
                         std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> settingsUpdater,
                         std::shared_ptr<LinkdeckPwa::WebObjects::ActiveDeviceIndicator> activeDeviceIndicator,
                         std::shared_ptr<LinkdeckPwa::WebObjects::NotificationCountUpdater> notificationCounterUpdater);
    // For the container: takes the IIpcDuplexPipe, the ISettingsUpdater, the
    // ActiveDeviceIndicator and the NotificationCountUpdater.
    [[nodiscard]] static std::shared_ptr<TrayIconEventHandler> Create(plat::ioc::Resolver& resolver);
    ~TrayIconEventHandler();
    TrayIconEventHandler(const TrayIconEventHandler&) = delete;
    TrayIconEventHandler& operator=(const TrayIconEventHandler&) = delete;

    // Subscribes the four events; later calls change nothing (the web-object dictionary,
    // built anew for every page, starts the handler each time).
    void Start();

    void NotifyTrayIconReady();
    void NotifySettingShouldChange(std::string_view setting, bool enabled);
    void OnSetTrayIconMenuItem(std::string_view item, std::string_view value);
    void OnMessage(const plat::ValueSet& message);

private:
    void Send(std::string_view key, std::string value);

    const std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> _pipe;
    const std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> _settingsUpdater;
    const std::shared_ptr<LinkdeckPwa::WebObjects::ActiveDeviceIndicator> _activeDeviceIndicator;
    const std::shared_ptr<LinkdeckPwa::WebObjects::NotificationCountUpdater> _notificationCounterUpdater;

    std::mutex mutex_;
    bool subscribed_ = false;
    plat::EventToken countToken_{};
    plat::EventToken pipeToken_{};
    plat::EventToken featureToken_{};
    plat::EventToken deviceToken_{};
};

}  // namespace LinkdeckSession::DesktopProcess
