#pragma once

// A real OBEX server to test against: openobex on a descriptor (one end of a socket pair, or an
// accepted loopback TCP connection), run by a thread of its own.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ObexLib/Utils/Bytes.h"
#include "plat/TaskCompletionSource.h"

struct obex;
struct obex_object;

namespace ObexLib::Testing {

class OpenObexPeer {
public:
    struct Options {
        Bytes getBody;               // the object every GET returns
        bool refuseConnect = false;  // answer CONNECT with FORBIDDEN
        std::uint32_t connectionId = 0x2A;
        std::uint16_t mtu = 1024;
        // Answer SETPATH and PUT with SUCCESS (a message-access phone); NOT_IMPLEMENTED
        // otherwise, as a bare object server does.
        bool acceptSetPathAndPut = false;
    };

    // Takes ownership of `fd`.
    OpenObexPeer(int fd, Options options);
    ~OpenObexPeer();
    OpenObexPeer(const OpenObexPeer&) = delete;
    OpenObexPeer& operator=(const OpenObexPeer&) = delete;

    // Completes when the client disconnected or the link failed.
    [[nodiscard]] plat::Task<void> Finished() const { return finished_.GetTask(); }
    // The operation codes (without the final flag) of the requests served, in order.
    [[nodiscard]] std::vector<int> Commands() const;
    // The Connection Id each served request named (none when it named none), in order.
    [[nodiscard]] std::vector<std::optional<std::uint32_t>> ConnectionIds() const;
    // The Target of the last CONNECT.
    [[nodiscard]] Bytes ConnectTarget() const;
    // The Type each served request named (empty when it named none, its NUL dropped), in
    // order, and the bodies of the PUTs served.
    [[nodiscard]] std::vector<std::string> Types() const;
    [[nodiscard]] std::vector<Bytes> PutBodies() const;

private:
    static void OnEvent(::obex* handle, ::obex_object* object, int mode, int event, int command,
                        int response);
    void Handle(::obex_object* object, int event, int command);
    void Loop();

    int fd_;
    Options options_;
    ::obex* handle_ = nullptr;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<int> commands_;
    std::vector<std::optional<std::uint32_t>> connectionIds_;
    std::vector<std::string> types_;
    std::vector<Bytes> putBodies_;
    Bytes target_;
    plat::TaskCompletionSource<void> finished_{
        plat::TaskCreationOptions::RunContinuationsAsynchronously};
    std::thread thread_;
};

// A loopback TCP port that hands its first accepted connection to an OpenObexPeer.
class OpenObexTcpPeer {
public:
    explicit OpenObexTcpPeer(OpenObexPeer::Options options);
    ~OpenObexTcpPeer();
    [[nodiscard]] std::uint16_t Port() const noexcept { return port_; }
    // Null until a client connected.
    [[nodiscard]] plat::Task<OpenObexPeer*> Accepted() const { return accepted_.GetTask(); }

private:
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    OpenObexPeer::Options options_;
    std::unique_ptr<OpenObexPeer> peer_;
    plat::TaskCompletionSource<OpenObexPeer*> accepted_{
        plat::TaskCreationOptions::RunContinuationsAsynchronously};
    std::thread thread_;
};

}  // namespace ObexLib::Testing
