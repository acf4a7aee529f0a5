#include "IoThread.h"

#include <thread>

#include <boost/asio/executor_work_guard.hpp>

namespace plat::net::detail {
namespace {

struct IoThread {
    boost::asio::io_context context{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{
        context.get_executor()};
    std::thread thread{[this] {
        for (;;) {
            try {
                context.run();
                return;
            } catch (...) {
                // A handler that throws must not end the process's networking.
            }
        }
    }};
};

}  // namespace

boost::asio::io_context& IoContext() {
    // Never destroyed: sockets may be released by static destructors and threads outliving
    // main, and the thread must not be joined from an exit handler.
    static auto* io = new IoThread();
    return io->context;
}

}  // namespace plat::net::detail
