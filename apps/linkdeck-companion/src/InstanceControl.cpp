/*
 * Holds the control socket and speaks both sides of its one-command exchange. Claim binds the
 * socket, and Serve starts a detached accept loop that gives each connection its own detached
 * Handle. Handle reads up to the end of input and compares the whole text with the command.
 * AskToQuit sends that command, ends its writing side and waits for the connection to close. The
 * asker's stream is parked in `askers_`, so its closing tells that this object has gone.
 */
#include "LinkdeckCompanion/InstanceControl.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/net/StreamSocket.h"

namespace LinkdeckCompanion {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

// A command is one short word; anything longer is not one.
constexpr std::size_t kMaxCommand = 64;

}  // namespace

std::filesystem::path InstanceControl::SocketPath(const std::filesystem::path& runtimeDirectory) {
    return runtimeDirectory / kFolder / kSocketName;
}

InstanceControl::InstanceControl(std::shared_ptr<plat::net::UnixListener> listener)
    : listener_(std::move(listener)) {}

std::shared_ptr<InstanceControl> InstanceControl::Claim(std::shared_ptr<plat::net::IoService> io,
                                                        const std::filesystem::path& runtimeDirectory) {
    try {
        return std::make_shared<InstanceControl>(
            plat::net::UnixListener::Create(std::move(io), SocketPath(runtimeDirectory)));
    } catch (const plat::Exception& error) {
        // An address in use is the expected answer when another companion runs, so it becomes null
        // and not an error.
        if (error.HResult() == plat::net::kAlreadyExists) {
            return nullptr;
        }
        throw;
    }
}

// The callback is stored before the loop starts, so the first connection already finds it.
void InstanceControl::Serve(std::function<void()> onQuit) {
    {
        std::lock_guard lock(mutex_);
        onQuit_ = std::move(onQuit);
    }
    plat::Detach(AcceptLoop());
}

void InstanceControl::Close() {
    {
        std::lock_guard lock(mutex_);
        onQuit_ = nullptr;
    }
    // Makes the pending accept throw, which ends AcceptLoop and drops the reference it holds to
    // this object.
    listener_->Close();
}

plat::Task<void> InstanceControl::AcceptLoop() {
    const auto self = shared_from_this();
    for (;;) {
        std::shared_ptr<plat::net::IByteStream> stream;
        try {
            stream = co_await listener_->AcceptAsync().ConfigureAwait(false);
        } catch (const plat::Exception&) {
            co_return;  // closed
        }
        // Detached, so a client that is slow to send does not hold up the next one.
        plat::Detach(Handle(std::move(stream)));
    }
}

plat::Task<void> InstanceControl::Handle(std::shared_ptr<plat::net::IByteStream> stream) {
    const auto self = shared_from_this();
    const auto peer = stream->Peer();
    // Checked before anything is read; a peer whose identity is unknown is refused as well.
    if (!peer || peer->uid != ::getuid()) {
        Logger::Log(level_enum::warn, "control connection of another user refused");
        stream->Close();
        co_return;
    }
    std::string command;
    try {
        for (;;) {
            // The command may come in pieces, "qu" and then "it", so it is joined until the sender
            // ends its side. Reading stops once more than 64 bytes are held, which bounds what one
            // connection can make us store.
            const auto chunk = co_await stream->ReadSomeAsync(kMaxCommand).ConfigureAwait(false);
            if (chunk.empty()) {
                break;
            }
            command.append(chunk.begin(), chunk.end());
            if (command.size() > kMaxCommand) {
                break;
            }
        }
    } catch (const plat::Exception&) {
        co_return;
    }
    // The whole text has to match: "quit now" or "quit" with a line break is refused.
    if (command != kQuitCommand) {
        Logger::Log(level_enum::warn, "unexpected control command");
        stream->Close();
        co_return;
    }
    Logger::Log("quit requested by process " + std::to_string(peer->pid));
    std::function<void()> onQuit;
    {
        std::lock_guard lock(mutex_);
        // Parked before the callback runs; otherwise the stream could close with this coroutine
        // and the asker would believe the end had come. With two askers both are parked, but only
        // the first finds a callback.
        askers_.push_back(std::move(stream));
        onQuit = std::exchange(onQuit_, nullptr);
    }
    if (onQuit) {
        // Without the lock, because ending leads to Close, which takes it.
        onQuit();
    }
}

plat::Task<bool> InstanceControl::AskToQuit(std::shared_ptr<plat::net::IoService> io,
                                            std::filesystem::path runtimeDirectory) {
    std::shared_ptr<plat::net::IByteStream> stream;
    try {
        stream = co_await plat::net::ConnectUnix(std::move(io), SocketPath(runtimeDirectory));
    } catch (const plat::Exception& error) {
        // Nobody listens on the socket, so no companion is running.
        if (error.HResult() == plat::net::kConnectionRefused) {
            co_return false;
        }
        throw;
    }
    co_await stream->WriteAllAsync(plat::net::Bytes(kQuitCommand.begin(), kQuitCommand.end()));
    // Gives Handle the end of input it reads up to. Without it each side would wait for the other.
    stream->ShutdownWrite();
    try {
        for (;;) {
            const auto chunk = co_await stream->ReadSomeAsync(kMaxCommand);
            if (chunk.empty()) {
                break;
            }
        }
    } catch (const plat::Exception&) {
        // The running one went away: that is the end we waited for.
    }
    co_return true;
}

}  // namespace LinkdeckCompanion
