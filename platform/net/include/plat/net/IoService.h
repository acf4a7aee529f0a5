#pragma once

// An I/O thread that the owner creates and hands to the local sockets it makes: an asio
// io_context run by one thread of its own. The process normally makes one, at start-up.
//
// No caller code runs on this thread: the sockets complete their operations through completion
// sources whose continuations are posted elsewhere (the awaiter's context, or the pool).
//
// Destroying the service stops the thread and joins it (from its own thread it does not join;
// the thread ends once the running handler returns). Sockets keep their service alive.

#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace plat::net {

class IoService {
public:
    // A running service whose thread is named `name` (at most 15 characters are kept).
    [[nodiscard]] static std::shared_ptr<IoService> Start(std::string name = "io");

    IoService(const IoService&) = delete;
    IoService& operator=(const IoService&) = delete;
    ~IoService();

    [[nodiscard]] boost::asio::io_context& Context() noexcept;
    // True on the service's own thread.
    [[nodiscard]] bool IsIoThread() const noexcept;

private:
    struct Impl;
    explicit IoService(std::string name);
    std::shared_ptr<Impl> impl_;
};

}  // namespace plat::net
