#pragma once

// Shared pieces of the OBEX client and server tests: a class factory serving the device
// factory and RFCOMM the code under test resolves, and an event counter.

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "ObexWrapper/Testing/FixedClassFactory.h"
#include "ObexAsyncSupport.h"
#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/Task.h"
#include "plat/bluetooth/Rfcomm.h"

namespace ObexWrapper::Testing {

using ObexLib::Testing::Await;
using ObexLib::Testing::kDeadline;
using ObexLib::Testing::WatchedClock;
using namespace std::chrono_literals;

// The folder-browsing service the server tests publish.
inline constexpr std::uint32_t kFolderBrowsingShortId = 0x1106;
inline constexpr auto kFolderBrowsingTarget = "F9EC7BC4-953C-11D2-984E-525400DC9E09";

using FakeClassFactory = ObexWrapper::Testing::FixedClassFactory;

// Counts raises and lets a test wait for the n-th.
class RaiseCounter {
public:
    void Hit() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    void WaitFor(int count) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kDeadline, [&] { return count_ >= count; })) {
            throw plat::TimeoutException("the event was not raised");
        }
    }
    [[nodiscard]] int Count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

}  // namespace ObexWrapper::Testing
