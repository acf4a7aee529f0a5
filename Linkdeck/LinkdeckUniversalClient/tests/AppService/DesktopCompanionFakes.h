/*
 * Lets a test switch a pipe's connection state by hand and count launches without starting a
 * process. SetConnected informs the subscribers of the change event, and a launch shows up as a
 * higher count. Both kinds of send complete at once, and the one with a result yields an empty
 * value set.
 */
#pragma once

// Stand-ins for the desktop companion's side in the app-service tests: a launcher that counts
// launches, and the desktop pipe reduced to its connection state.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"

namespace LinkdeckUniversalClient::AppService::Testing {

class CountingLauncher final : public LinkdeckSession::DesktopProcess::IDesktopProcessLauncher {
public:
    plat::Task<void> LaunchAsync(std::optional<std::string> groupId) override {
        EXPECT_FALSE(groupId.has_value()) << "the companion starts with its default group";
        ++launches;
        return plat::CompletedTask();
    }
    void OnLaunched(bool) override {}
    // Atomic, so a test can read the count while a launch arrives on another thread.
    std::atomic<int> launches{0};
};

class FakePipe final : public Brindlewave::Ipc::IIpcConnectableDuplexPipe {
public:
    void SetConnected(bool connected) {
        // Stored before the event is raised, so a handler that asks IsConnected already sees the
        // new state. The event is raised even if the state did not change.
        connected_ = connected;
        changed_.Raise(connected);
    }
    plat::Task<void> SendMessage(plat::ValueSet) override { return plat::CompletedTask(); }
    plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet) override {
        return plat::FromResult(plat::ValueSet{});
    }
    MessageReceivedEvent& MessageReceived() override { return received_; }
    ConnectionStateChangedEvent& ConnectionStateChanged() override { return changed_; }
    bool IsConnected() const override { return connected_; }

private:
    std::atomic<bool> connected_{false};
    MessageReceivedEvent received_;
    ConnectionStateChangedEvent changed_;
};

}  // namespace LinkdeckUniversalClient::AppService::Testing
