#pragma once

// One companion per user: the running one holds a control socket at
// <runtime dir>/linkdeck/companion/control (a private directory, see plat::net::UnixListener),
// so a second one cannot bind it. The socket also carries the one command another companion
// sends, "quit", which makes the holder end; the asking side learns that it has ended when its
// connection closes.
//
// Threads: any; the connections are served on the thread pool, where `onQuit` runs. Own it by
// a std::shared_ptr (the accept loop holds it until Close).

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "plat/Task.h"
#include "plat/net/ByteStream.h"
#include "plat/net/IoService.h"
#include "plat/net/UnixSockets.h"

namespace LinkdeckCompanion {

class InstanceControl final : public std::enable_shared_from_this<InstanceControl> {
public:
    static constexpr std::string_view kFolder = "linkdeck/companion";
    static constexpr std::string_view kSocketName = "control";
    static constexpr std::string_view kQuitCommand = "quit";

    [[nodiscard]] static std::filesystem::path SocketPath(const std::filesystem::path& runtimeDirectory);

    // The control socket, or null when another companion of this user holds it. Other
    // failures (a directory that is not private, a path too long) are thrown.
    [[nodiscard]] static std::shared_ptr<InstanceControl> Claim(std::shared_ptr<plat::net::IoService> io,
                                                                const std::filesystem::path& runtimeDirectory);

    // Accepts until Close; a "quit" from a process of this user runs `onQuit` once.
    void Serve(std::function<void()> onQuit);
    // Stops accepting, forgets `onQuit` and removes the socket. The connections of those who asked to quit stay
    // open until this object goes, so they see the end only once we are ending.
    void Close();

    // Asks the running companion to end; completes true once it has closed our connection,
    // false when none was running.
    [[nodiscard]] static plat::Task<bool> AskToQuit(std::shared_ptr<plat::net::IoService> io,
                                                    std::filesystem::path runtimeDirectory);

    explicit InstanceControl(std::shared_ptr<plat::net::UnixListener> listener);

private:
    [[nodiscard]] plat::Task<void> AcceptLoop();
    [[nodiscard]] plat::Task<void> Handle(std::shared_ptr<plat::net::IByteStream> stream);

    const std::shared_ptr<plat::net::UnixListener> listener_;
    std::function<void()> onQuit_;
    std::mutex mutex_;  // guards `onQuit_` and `askers_`
    std::vector<std::shared_ptr<plat::net::IByteStream>> askers_;
};

}  // namespace LinkdeckCompanion
