/*
 * Keeps a live list of Bluetooth phone line devices by listening to a platform device watcher.
 * Start creates the watcher on first use and runs it; its added, updated and removed events edit
 * the list under _mutex, and RaiseDeviceChanged then hands listeners a snapshot with the id and
 * connected flag. Stop is asynchronous and finishes when the watcher's Stopped event arrives,
 * which also empties the list. Calls into the watcher that can raise events, and all raises to
 * listeners, happen with _mutex released.
 */
#include "DadAV/DeviceWatcherHelper.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using plat::devices::DeviceWatcherStatus;

// An unknown state becomes empty text, so the log can tell a missing property from a real False.
std::string ConnectedText(const std::optional<bool>& connected) {
    return connected ? (*connected ? "True" : "False") : "";
}

// The first listed device with `id` (ordinal).
std::vector<plat::devices::DeviceInformation>::iterator FindListed(
    std::vector<plat::devices::DeviceInformation>& list, const std::string& id) {
    return std::find_if(list.begin(), list.end(),
                        [&id](const auto& listed) { return listed.Id() == id; });
}

}  // namespace

// Tag that Create passes to the constructor. Going through Create puts each instance in a
// shared_ptr, which shared_from_this and weak_from_this rely on.
struct DeviceWatcherHelper::Private {};

std::shared_ptr<DeviceWatcherHelper> DeviceWatcherHelper::Create(
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration) {
    if (!platform || !enumeration) {
        throw plat::ArgumentNullException(!platform ? "platform" : "enumeration");
    }
    return std::make_shared<DeviceWatcherHelper>(Private{}, std::move(platform),
                                                 std::move(enumeration));
}

DeviceWatcherHelper::DeviceWatcherHelper(
    Private, std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration)
    : _platform(std::move(platform)), _enumeration(std::move(enumeration)) {}

// Returns a copy taken under the lock, so callers can iterate while events go on changing the
// list. Before the first Start or added device the result is empty.
std::vector<plat::devices::DeviceInformation> DeviceWatcherHelper::DeviceList() const {
    std::lock_guard lock(_mutex);
    return _deviceList.value_or(std::vector<plat::devices::DeviceInformation>{});
}

// A watcher that is still stopping counts as running here, while IsWatcherStarted leaves that
// state out because Stop must not ask for a second stop.
bool DeviceWatcherHelper::IsRunning() const {
    std::lock_guard lock(_mutex);
    if (!_deviceWatcher) {
        return false;
    }
    const auto status = _deviceWatcher->Status();
    return status == DeviceWatcherStatus::Started ||
           status == DeviceWatcherStatus::EnumerationCompleted ||
           status == DeviceWatcherStatus::Stopping;
}

bool DeviceWatcherHelper::IsWatcherStarted(
    const std::shared_ptr<plat::devices::IDeviceWatcher>& watcher) {
    if (!watcher) {
        return false;
    }
    const auto status = watcher->Status();
    return status == DeviceWatcherStatus::Started ||
           status == DeviceWatcherStatus::EnumerationCompleted;
}

// A missing property and one that holds another type both give nullopt, so callers can tell "not
// reported" from "not connected".
std::optional<bool> DeviceWatcherHelper::ConnectedOf(
    const plat::devices::DeviceProperties& properties) {
    const auto* value = properties.Find(plat::phoneline::kTransportConnectedProperty);
    if (value == nullptr || !std::holds_alternative<bool>(*value)) {
        return std::nullopt;
    }
    return std::get<bool>(*value);
}

// Failures are logged and returned as false, never thrown. The watcher is created once and reused
// by later starts.
bool DeviceWatcherHelper::Start() {
    Logger::LogFunction("Start");
    std::shared_ptr<plat::devices::IDeviceWatcher> watcher;
    try {
        bool created = false;
        {
            std::lock_guard lock(_mutex);
            if (!_deviceWatcher) {
                _deviceWatcher = _enumeration->CreateWatcher(
                    _platform->GetDeviceSelector(plat::phoneline::PhoneLineTransport::Bluetooth),
                    {plat::phoneline::kTransportConnectedProperty}, std::nullopt);
                created = true;
            }
            if (!_deviceList) {
                _deviceList.emplace();
            }
            watcher = _deviceWatcher;
        }
        // Subscribing only on creation matters: a second subscription to the same watcher would
        // handle each event twice and list every added device twice.
        if (created) {
            Subscribe(watcher);
        }
        // Runs without _mutex, since a watcher that raises events during this call would enter
        // handlers that lock it.
        watcher->Start();
        return true;
    } catch (...) {
        Logger::Log(level_enum::err,
                    "Exception: " + Brindlewave::Errors::ExceptionUtils::Message(
                                        std::current_exception()),
                    "Start");
        return false;
    }
}

// Completes at once when the watcher is absent or idle, otherwise after OnStopped has cleared the
// list. Concurrent callers share one stop: the first asks for it and the others await the same
// completion source.
plat::Task<void> DeviceWatcherHelper::Stop() {
    Logger::LogFunction("Stop");
    // The watcher's handlers hold only weak references, so this copy keeps the object alive until
    // the wait ends.
    const auto self = shared_from_this();
    std::optional<plat::Task<void>> stopped;
    std::shared_ptr<plat::devices::IDeviceWatcher> toStop;
    {
        std::lock_guard lock(_mutex);
        if (IsWatcherStarted(_deviceWatcher)) {
            // Each stop gets a new source, because the one from an earlier stop is already
            // completed and would end the wait at once. It is in place before the watcher is told
            // to stop, so even an immediate Stopped event finds it.
            _watcherStopped.emplace();
            stopped = _watcherStopped->GetTask();
            toStop = _deviceWatcher;
        } else if (_deviceWatcher && _deviceWatcher->Status() == DeviceWatcherStatus::Stopping &&
                   _watcherStopped) {
            // Another caller's stop is on its way: its Stopped ends this wait too.
            stopped = _watcherStopped->GetTask();
        }
    }
    // Called after the lock is released: if Stopped is raised inside this call, OnStopped locks
    // _mutex, and a std::mutex cannot be locked twice by one thread.
    if (toStop) {
        toStop->Stop();
    }
    if (stopped) {
        co_await *stopped;
    }
}

// The handlers capture weak references because this object owns the watcher; strong ones would
// form a cycle and keep both alive. The tokens are dropped since the subscriptions are meant to
// last as long as the watcher.
void DeviceWatcherHelper::Subscribe(const std::shared_ptr<plat::devices::IDeviceWatcher>& watcher) {
    std::weak_ptr<DeviceWatcherHelper> weak = weak_from_this();
    (void)watcher->Added().Add([weak](const plat::devices::DeviceInformation& device) {
        if (auto self = weak.lock()) {
            self->OnAdded(device);
        }
    });
    (void)watcher->Updated().Add([weak](const plat::devices::DeviceInformationUpdate& update) {
        if (auto self = weak.lock()) {
            self->OnUpdated(update);
        }
    });
    (void)watcher->Removed().Add([weak](const plat::devices::DeviceInformationUpdate& update) {
        if (auto self = weak.lock()) {
            self->OnRemoved(update);
        }
    });
    (void)watcher->EnumerationCompleted().Add([weak] {
        if (auto self = weak.lock()) {
            self->OnEnumerationCompleted();
        }
    });
    (void)watcher->Stopped().Add([weak] {
        if (auto self = weak.lock()) {
            self->OnStopped();
        }
    });
}

void DeviceWatcherHelper::OnAdded(const plat::devices::DeviceInformation& device) {
    {
        std::lock_guard lock(_mutex);
        if (!_deviceList) {
            _deviceList.emplace();
        }
        // Stored before the raise, so the snapshot sent to listeners already contains the new
        // device.
        _deviceList->push_back(device);
    }
    const auto connected = ConnectedOf(device.Properties());
    Logger::LogPrivate("Device added " + device.Name(), "Watcher_DeviceAdded");
    Logger::LogPrivate(
        fmt::format("Device added {0}, Connected = {1}", device.Id(), ConnectedText(connected)),
        "Watcher_DeviceAdded");
    RaiseDeviceChanged(device.Id(), connected);
}

void DeviceWatcherHelper::OnUpdated(const plat::devices::DeviceInformationUpdate& update) {
    const auto connected = ConnectedOf(update.Properties);
    Logger::LogPrivate(
        fmt::format("Device updated {0}, connected = {1}", update.Id, ConnectedText(connected)),
        "Watcher_DeviceUpdated");
    bool found = false;
    {
        std::lock_guard lock(_mutex);
        if (_deviceList) {
            const auto device = FindListed(*_deviceList, update.Id);
            if (device != _deviceList->end()) {
                device->Update(update);
                found = true;
            }
        }
    }
    // An update for an id that is not listed is logged but not passed on.
    if (found) {
        RaiseDeviceChanged(update.Id, connected);
    }
}

void DeviceWatcherHelper::OnRemoved(const plat::devices::DeviceInformationUpdate& update) {
    Logger::LogPrivate("Device removed " + update.Id, "Watcher_DeviceRemoved");
    {
        std::lock_guard lock(_mutex);
        if (_deviceList) {
            const auto device = FindListed(*_deviceList, update.Id);
            if (device != _deviceList->end()) {
                _deviceList->erase(device);
            }
        }
    }
    // Raised even if the id was not listed. Listeners recognize a removal by an id that is absent
    // from the snapshot, not by the empty connected flag.
    RaiseDeviceChanged(update.Id, std::nullopt);
}

void DeviceWatcherHelper::OnEnumerationCompleted() {
    Logger::LogFunction("Watcher_EnumerationCompleted");
    // An event without an id concerns the list as a whole rather than one device.
    RaiseDeviceChanged(std::nullopt, std::nullopt);
}

void DeviceWatcherHelper::OnStopped() {
    Logger::LogFunction("Watcher_Stopped");
    std::optional<plat::TaskCompletionSource<void>> stopped;
    {
        std::lock_guard lock(_mutex);
        if (_deviceList) {
            // The list is emptied so that the next enumeration, which reports its devices as added
            // again, does not produce duplicates.
            _deviceList->clear();
        }
        // Copied under the lock and completed outside it, since a waiter resumed by the completion
        // may need _mutex.
        stopped = _watcherStopped;
    }
    // The source remains set after a stop, so a later Stopped event can find it already completed;
    // TrySetResult tolerates that.
    if (stopped) {
        (void)stopped->TrySetResult();
    }
    RaiseDeviceChanged(std::nullopt, std::nullopt);
}

// Must be called without _mutex held, because DeviceList locks it. With no handlers it returns
// early and saves copying the list.
void DeviceWatcherHelper::RaiseDeviceChanged(std::optional<std::string> id,
                                             std::optional<bool> connected) {
    Logger::LogPrivate(
        fmt::format("id = {0}, connected = {1}", id.value_or(""), ConnectedText(connected)),
        "RaiseDeviceChanged");
    if (!_deviceChanged.HasHandlers()) {
        return;
    }
    DeviceChangedEventArgs args{DeviceList(), std::move(id), connected};
    _deviceChanged.Raise(shared_from_this(), args);
}

}  // namespace DadAV
