#include "plat/net/IoService.h"

#include <openssl/crypto.h>
#include <pthread.h>

namespace plat::net {
namespace {

// OpenSSL's exit handler frees the state of every thread that used it, and an I/O thread let
// go from one of its own handlers is detached and may still be ending while the process exits:
// its own release of that state would then free it a second time. Without the handler each
// thread frees its own state as it ends.
[[maybe_unused]] const bool kOpensslLeavesThreadStatesToTheirThreads =
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

}  // namespace

void detail::IoShared::Track(const std::shared_ptr<IoObject>& object) {
    {
        std::lock_guard lock(mutex);
        if (!stopping) {
            std::erase_if(objects,
                          [](const std::weak_ptr<IoObject>& known) { return known.expired(); });
            objects.push_back(object);
            return;
        }
    }
    object->Close();
}

IoService::IoService(std::string name) : shared_(std::make_shared<detail::IoShared>()) {
    // The thread shares the context, so that a service ended from one of its own handlers can
    // let the thread finish on its own.
    thread_ = std::thread([shared = shared_, name = std::move(name)] {
        (void)pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        for (;;) {
            try {
                shared->context.run();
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
    std::vector<std::shared_ptr<detail::IoObject>> living;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        for (auto& object : shared_->objects) {
            if (auto alive = object.lock()) {
                living.push_back(std::move(alive));
            }
        }
        shared_->objects.clear();
    }
    for (auto& object : living) {
        object->Close();
    }
    living.clear();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->accepting = false;
    }
    // Without the guard, the thread's run() returns once the closes and every aborted
    // operation have been handled.
    shared_->guard.reset();
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
        return;
    }
    thread_.join();
}

bool IoService::IsIoThread() const noexcept {
    return thread_.get_id() == std::this_thread::get_id();
}

}  // namespace plat::net
