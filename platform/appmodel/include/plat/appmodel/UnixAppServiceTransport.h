#pragma once

// App services between the processes of one user, over Unix-domain sockets: one listening
// socket per provided service at <runtime dir>/linkdeck/appservice/<service name>, framed as
// described in src/AppServiceFrames.h.
//
// Who the caller is: a connecting process of another user is refused at once. One of ours is
// the app itself (CallerPackageFamilyName = the app's family name) when it runs an executable
// from the app's binary directory, else an unknown local program (CallerPackageFamilyName
// empty, which no trusted list accepts). Clients only open services of the app itself:
// another family name gives AppNotInstalled, a service nobody listens for AppUnavailable
// (stopped apps are not started), and a listener of another user NotAuthorized.
//
// Threads: events, activations and the frames' handling run on the transport's one delivery
// thread; socket I/O on the given IoService. Every member is safe from any thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plat/SyncContext.h"
#include "plat/appmodel/AppServiceConnection.h"
#include "plat/net/IoService.h"

namespace plat::appmodel {

class UnixAppServiceTransport final : public IAppServiceConnectionFactory {
public:
    struct Options {
        // Where the sockets live: $XDG_RUNTIME_DIR in production, a test's own directory in
        // tests. Never a directory shared with other users.
        std::filesystem::path runtimeDirectory;
        // The app's own package family name.
        std::string appFamilyName;
        // The directory of the app's executables.
        std::filesystem::path appBinaryDirectory;
        std::shared_ptr<net::IoService> io;
    };

    static constexpr std::string_view kFolder = "linkdeck/appservice";

    // $XDG_RUNTIME_DIR when it is set to an absolute path; none otherwise (there is no
    // fallback: /tmp is shared).
    [[nodiscard]] static std::optional<std::filesystem::path> DefaultRuntimeDirectory();

    // Throws plat::ArgumentException for an empty or relative runtime directory or a missing
    // I/O service.
    [[nodiscard]] static std::shared_ptr<UnixAppServiceTransport> Create(Options options);
    UnixAppServiceTransport(const UnixAppServiceTransport&) = delete;
    UnixAppServiceTransport& operator=(const UnixAppServiceTransport&) = delete;
    // Closes.
    ~UnixAppServiceTransport() override;

    // The socket of `serviceName`. Throws plat::ArgumentException for a name that is empty,
    // ".", contains "/", NUL or "..", or makes the path too long for a socket.
    [[nodiscard]] std::filesystem::path SocketPath(std::string_view serviceName) const;

    // Starts listening for `serviceName`; `handler` runs on the delivery thread with each
    // accepted connection. Throws plat::ArgumentException for a bad name and what
    // net::UnixListener::Create throws (a live provider already listening: kAlreadyExists).
    void Provide(const std::string& serviceName, AppServiceActivationHandler handler);

    // A client connection; set its names and open it.
    [[nodiscard]] std::shared_ptr<IAppServiceConnection> CreateConnection() override;

    [[nodiscard]] std::shared_ptr<SyncContext> DeliveryContext() const;

    // Stops listening and removes the sockets; open connections stay open. Idempotent.
    void Close();

    struct Impl;
    explicit UnixAppServiceTransport(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace plat::appmodel
