#pragma once

// Shared helpers of the bridge tests: a fixture that checks no native object outlives a
// test, a counting string allocator, and quick access to a failure's parts.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Common/Errors/ExceptionUtils.h"
#include "CoreSwigUwp/StringBuffers.h"
#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "corepwa/testing.h"
#include "plat/Exception.h"

namespace Brindlewave::Swig::testing {

namespace core = ::plat::corepwa::testing;
using common::CommonPINVOKE;
namespace rows = common::rows;

// Every test leaves the stand-in core with as many live objects as it found.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CommonPINVOKE::EnsureRegistered();
        liveAtStart_ = core::TotalLive();
    }
    void TearDown() override {
        core::ClearFaults();
        (void)CommonPINVOKE::SWIGPendingException::Retrieve();
        // A signal the core or the simulated phone raised as the test ended may still hold its
        // arguments on their way to a dispatcher; a leak is what is still held once they went.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (core::TotalLive() != liveAtStart_ && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        EXPECT_EQ(core::TotalLive(), liveAtStart_) << "native objects leaked by the test";
    }

private:
    std::uint64_t liveAtStart_ = 0;
};

// Counts string buffers and catches a double free. Install with ScopedCountingAllocator.
class CountingAllocator {
public:
    static CountingAllocator& Instance() {
        static CountingAllocator allocator;
        return allocator;
    }
    static void* Allocate(std::size_t bytes) {
        void* buffer = std::malloc(bytes);
        std::lock_guard lock(Instance().mutex_);
        Instance().live_.insert(buffer);
        ++Instance().allocations_;
        return buffer;
    }
    static void Free(void* buffer) {
        {
            std::lock_guard lock(Instance().mutex_);
            if (Instance().live_.erase(buffer) == 0) {
                ++Instance().badFrees_;
                return;
            }
            ++Instance().frees_;
        }
        std::free(buffer);
    }
    void Reset() {
        std::lock_guard lock(mutex_);
        allocations_ = frees_ = badFrees_ = 0;
    }
    int Allocations() const {
        std::lock_guard lock(mutex_);
        return allocations_;
    }
    int Frees() const {
        std::lock_guard lock(mutex_);
        return frees_;
    }
    int BadFrees() const {
        std::lock_guard lock(mutex_);
        return badFrees_;
    }

private:
    mutable std::mutex mutex_;
    std::set<void*> live_;
    int allocations_ = 0;
    int frees_ = 0;
    int badFrees_ = 0;
};

class ScopedCountingAllocator {
public:
    ScopedCountingAllocator() : previous_(SetStringAllocator(kCounting)) {
        CountingAllocator::Instance().Reset();
    }
    ~ScopedCountingAllocator() { SetStringAllocator(previous_); }
    ScopedCountingAllocator(const ScopedCountingAllocator&) = delete;
    ScopedCountingAllocator& operator=(const ScopedCountingAllocator&) = delete;

private:
    static constexpr StringAllocator kCounting{&CountingAllocator::Allocate,
                                               &CountingAllocator::Free};
    const StringAllocator& previous_;
};

inline std::string TypeOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return Errors::ExceptionUtils::TypeName(error);
    }
}

// Runs `call`, which must throw, and returns what it threw.
template <class Call>
std::exception_ptr Thrown(Call&& call) {
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    ADD_FAILURE() << "nothing was thrown";
    return nullptr;
}

template <class Kind>
const Kind& As(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Kind& error) {
        static thread_local std::exception_ptr keep;
        keep = failure;
        return error;
    }
}

}  // namespace Brindlewave::Swig::testing
