/*
 * Keeps connection profiles, the name of the internet profile and host names in memory behind one
 * mutex, and hands out copies. Each setter replaces its value under the lock, releases it and then
 * queues a change notification on the object's own event loop thread, so handlers do not run
 * inside the setter.
 */
#include "plat/net/NetworkInformation.h"

#include <algorithm>

namespace plat::net {

InMemoryNetworkInformation::InMemoryNetworkInformation()
    : thread_(EventLoop::Start("network-info")) {}

InMemoryNetworkInformation::~InMemoryNetworkInformation() {
    // Raises still queued are dropped; the loop's thread is joined.
    thread_.reset();
}

std::vector<ConnectionProfile> InMemoryNetworkInformation::GetConnectionProfiles() const {
    std::lock_guard lock(mutex_);
    return profiles_;
}

std::optional<ConnectionProfile> InMemoryNetworkInformation::GetInternetConnectionProfile() const {
    std::lock_guard lock(mutex_);
    if (!internet_) {
        return std::nullopt;
    }
    auto found = std::find_if(profiles_.begin(), profiles_.end(), [&](const auto& profile) {
        return profile.ProfileName == *internet_;
    });
    // The name is kept apart from the list, so it may match no profile; the result is then empty,
    // just as when no name is set.
    return found == profiles_.end() ? std::nullopt : std::optional(*found);
}

std::vector<HostName> InMemoryNetworkInformation::GetHostNames() const {
    std::lock_guard lock(mutex_);
    return hostNames_;
}

void InMemoryNetworkInformation::SetConnectionProfiles(std::vector<ConnectionProfile> profiles) {
    {
        std::lock_guard lock(mutex_);
        profiles_ = std::move(profiles);
    }
    RaiseChanged();
}

void InMemoryNetworkInformation::SetInternetConnectionProfile(std::optional<std::string> name) {
    {
        std::lock_guard lock(mutex_);
        internet_ = std::move(name);
    }
    RaiseChanged();
}

void InMemoryNetworkInformation::SetHostNames(std::vector<HostName> names) {
    {
        std::lock_guard lock(mutex_);
        hostNames_ = std::move(names);
    }
    RaiseChanged();
}

// Capturing `this` relies on the destructor joining the loop's thread before the members go away.
void InMemoryNetworkInformation::RaiseChanged() {
    (void)thread_->TryPost([this] { NetworkStatusChanged.Raise(); });
}

}  // namespace plat::net
