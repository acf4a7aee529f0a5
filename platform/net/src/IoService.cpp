#include "plat/net/IoService.h"

#include <pthread.h>

#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace plat::net {

struct IoService::Impl {
    boost::asio::io_context context{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{
        context.get_executor()};
    std::thread thread;
};

IoService::IoService(std::string name) : impl_(std::make_shared<Impl>()) {
    // The thread shares the context, so that a service released by one of its own handlers
    // can let the thread finish on its own.
    impl_->thread = std::thread([impl = impl_, name = std::move(name)] {
        (void)pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        for (;;) {
            try {
                impl->context.run();
                return;
            } catch (...) {
                // A handler that throws must not end the process's local sockets.
            }
        }
    });
}

std::shared_ptr<IoService> IoService::Start(std::string name) {
    return std::shared_ptr<IoService>(new IoService(std::move(name)));
}

IoService::~IoService() {
    impl_->guard.reset();
    impl_->context.stop();
    if (impl_->thread.get_id() == std::this_thread::get_id()) {
        // The last socket let go of us from one of our own handlers: the thread ends once
        // that handler returns, and takes the context with it.
        impl_->thread.detach();
        return;
    }
    impl_->thread.join();
}

boost::asio::io_context& IoService::Context() noexcept {
    return impl_->context;
}

bool IoService::IsIoThread() const noexcept {
    return impl_->thread.get_id() == std::this_thread::get_id();
}

}  // namespace plat::net
