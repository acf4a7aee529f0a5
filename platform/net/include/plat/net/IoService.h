#pragma once

// An I/O thread that the owner creates and hands to the local sockets it makes: an asio
// io_context run by one thread of its own. The process normally makes one, at start-up.
//
// No caller code runs on this thread: the sockets complete their operations through completion
// sources whose continuations are posted elsewhere (the awaiter's context, or the pool).
//
// Lifetime: the owner ends the service by letting go of it. Its destructor closes every socket
// and listener still living on it (their pending operations fail with kOperationAborted), lets
// what is queued finish and joins the thread, so nothing of it runs afterwards; sockets that
// outlive it stay closed. Called on the I/O thread itself, it does not join.

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace plat::net {

namespace detail {

// Something that lives on an I/O service and is closed when the service ends.
class IoObject {
public:
    IoObject() = default;
    IoObject(const IoObject&) = delete;
    IoObject& operator=(const IoObject&) = delete;
    virtual ~IoObject() = default;
    virtual void Close() = 0;
};

// The context and the objects on it; shared by the objects, so that it outlives each of them.
struct IoShared {
    boost::asio::io_context context{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{
        context.get_executor()};
    std::mutex mutex;
    std::vector<std::weak_ptr<IoObject>> objects;
    bool stopping = false;  // the end has begun: new objects are closed at once
    bool accepting = true;  // work may still be posted

    // Registers `object` for closing at the end; one that arrives after the end is closed at once.
    void Track(const std::shared_ptr<IoObject>& object);
    // Queues `work` on the I/O thread; false (and `work` dropped) once the service has ended,
    // so that nothing is left in a context no thread runs.
    template <typename F>
    bool Post(F&& work) {
        std::lock_guard lock(mutex);
        if (!accepting) {
            return false;
        }
        boost::asio::post(context, std::forward<F>(work));
        return true;
    }
};

}  // namespace detail

class IoService {
public:
    // A running service whose thread is named `name` (at most 15 characters are kept).
    [[nodiscard]] static std::shared_ptr<IoService> Start(std::string name = "io");

    IoService(const IoService&) = delete;
    IoService& operator=(const IoService&) = delete;
    ~IoService();

    // True on the service's own thread.
    [[nodiscard]] bool IsIoThread() const noexcept;

    // For the socket implementations.
    [[nodiscard]] const std::shared_ptr<detail::IoShared>& Shared() const noexcept {
        return shared_;
    }

private:
    explicit IoService(std::string name);
    std::shared_ptr<detail::IoShared> shared_;
    std::thread thread_;
};

}  // namespace plat::net
