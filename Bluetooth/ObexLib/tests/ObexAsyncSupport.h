#pragma once

// Helpers for the transfer, client and server tests: waiting on tasks with a deadline, a
// manual clock that reports when timers are created, and an in-memory link.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "ObexLib/CliSrv/Client/ObexClientConnection.h"
#include "ObexTestSupport.h"
#include "plat/Clock.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/net/MemoryStreamSocket.h"

namespace ObexLib::Testing {

using namespace std::chrono_literals;
inline constexpr auto kDeadline = 20s;

template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw plat::TimeoutException("the test waited in vain");
    }
    return task.Get();
}

// Runs `action` and returns the exception it ended with (null when none).
template <typename T>
std::exception_ptr FailureOf(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw plat::TimeoutException("the test waited in vain");
    }
    try {
        (void)task.Get();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <typename E>
std::string MessageIf(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const E& error) {
        return error.what();
    } catch (const std::exception& other) {
        return std::string("unexpected ") + typeid(other).name() + ": " + other.what();
    }
    return "<no failure>";
}

template <typename E>
bool Is(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

// A ManualClock that tells when timers come into being, so a test advances time only once the
// time-out it means to trigger is running.
class WatchedClock final : public plat::IClock {
public:
    [[nodiscard]] plat::SteadyTime Now() const override { return inner_->Now(); }
    [[nodiscard]] plat::WallTime WallNow() const override { return inner_->WallNow(); }
    void Advance(plat::Duration step) { inner_->Advance(step); }

    // Waits until `count` timers were created in all.
    void WaitForTimers(std::size_t count) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kDeadline, [&] { return created_ >= count; })) {
            throw plat::TimeoutException("no timer was started");
        }
    }
    [[nodiscard]] std::size_t Created() const {
        std::lock_guard lock(mutex_);
        return created_;
    }

protected:
    std::unique_ptr<plat::ITimer> DoCreateTimer(
        std::function<void()> callback, plat::Duration due, plat::Duration period,
        std::shared_ptr<plat::SyncContext> target) override {
        auto timer = inner_->CreateTimer(std::move(callback), due, period, std::move(target));
        {
            std::lock_guard lock(mutex_);
            ++created_;
        }
        changed_.notify_all();
        return timer;
    }

private:
    std::shared_ptr<plat::ManualClock> inner_ = std::make_shared<plat::ManualClock>();
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t created_ = 0;
};

// An in-memory link: `local` is our end, `peer` the other side the test drives.
struct MemoryLink {
    std::shared_ptr<plat::net::MemoryStreamSocket> local;
    std::shared_ptr<plat::net::MemoryStreamSocket> peer;

    MemoryLink() {
        auto [a, b] = plat::net::MemoryStreamSocket::CreatePair();
        local = a;
        peer = b;
    }

    [[nodiscard]] std::shared_ptr<CliSrv::Client::ObexClientConnection> ClientConnection() const {
        return CliSrv::Client::ObexClientConnection::Create(
            local, plat::bluetooth::LoopbackRfcomm::DeviceServiceAt("phone", 7));
    }

    void PeerSends(std::string_view hex) const {
        (void)Await(peer->OutputStream()->WriteAsync(FromHex(hex)));
    }
    [[nodiscard]] Bytes PeerReceives(std::uint32_t count) const {
        return Await(peer->InputStream()->ReadAsync(count, plat::net::InputStreamOptions::None));
    }
};

}  // namespace ObexLib::Testing
