#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "DadAV/HandsfreeUtil.h"
#include "DadAV/HfThreading.h"
#include "DadAV/PhoneConnectionState.h"
#include "plat/Exception.h"

namespace DadAV {
namespace {

using namespace std::chrono_literals;
using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Bluetooth::Threading::ScopedBtDispatcher;

std::exception_ptr Win32(std::uint32_t code) {
    return std::make_exception_ptr(
        plat::PlatformException(static_cast<std::int32_t>(0x80070000U | code)));
}

std::exception_ptr Aggregate(std::vector<std::exception_ptr> inner) {
    return std::make_exception_ptr(plat::AggregateException(std::move(inner)));
}

class HfThreadingTest : public ::testing::Test {
protected:
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> dispatcher =
        std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("HfThreadingTest", true);
    ScopedBtDispatcher installed{dispatcher};
    std::atomic<int> crashes{0};
    plat::EventToken token = HfThreading::AddFrameworkCrashed([this] { ++crashes; });

    ~HfThreadingTest() override {
        HfThreading::RemoveFrameworkCrashed(token);
        (void)dispatcher->Quit().WaitFor(30s);
    }

    template <typename T>
    static T Await(const plat::Task<T>& task) {
        if (!task.WaitFor(30s)) {
            throw plat::TimeoutException("the post did not complete in time");
        }
        return task.Get();
    }
};

TEST_F(HfThreadingTest, RemoteCallFailuresRaiseFrameworkCrashedAndYieldTheDefault) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool crash;
    };
    const std::vector<Case> cases{
        {"1699", Win32(1699), false},
        {"1700", Win32(1700), true},
        {"1999", Win32(1999), true},
        {"2000", Win32(2000), false},
        {"1700 in an aggregate", Aggregate({Win32(1700)}), true},
        {"1999 two aggregates deep", Aggregate({Win32(5), Aggregate({Win32(1999)})}), true},
        {"1699 and 2000 in nested aggregates", Aggregate({Win32(1699), Aggregate({Win32(2000)})}),
         false},
        {"1722 as a plain failure's inner one",
         std::make_exception_ptr(plat::InvalidOperationException("wrapped", Win32(1722))), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crashes = 0;
        const auto failure = c.failure;
        const auto posted = HfThreading::T().PostAsync<int>(
            [failure] { return plat::FromException<int>(failure); });
        if (c.crash) {
            EXPECT_EQ(Await(posted), 0);
            EXPECT_EQ(crashes.load(), 1);
        } else {
            try {
                (void)Await(posted);
                ADD_FAILURE() << "the failure was swallowed";
            } catch (...) {
                EXPECT_EQ(std::current_exception(), failure);
            }
            EXPECT_EQ(crashes.load(), 0);
        }
    }
}

TEST_F(HfThreadingTest, WorkRunsOnTheBluetoothThreadAndTheObjectIsShared) {
    const auto onBluetoothThread = HfThreading::T().PostAsync<bool>(
        [] { return plat::FromResult(BtThreading::Dispatcher()->HasThreadAccess()); });
    EXPECT_TRUE(Await(onBluetoothThread));
    EXPECT_EQ(HfThreading::ThreadingObject().get(),
              static_cast<void*>(&HfThreading::T()));
}

TEST(HandsfreeUtilTest, DisposeTokenEndsAHeldSourceOnceAndIgnoresAnEmptyField) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    std::optional<plat::CancellationTokenSource> source;
    HandsfreeUtil::DisposeToken(source, "Stop");
    EXPECT_TRUE(log->Lines().empty());

    source.emplace();
    const auto token = source->Token();
    HandsfreeUtil::DisposeToken(source, "Stop");
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_FALSE(source.has_value());
    HandsfreeUtil::DisposeToken(source, "Stop");
    const auto texts = log->Texts();
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_NE(texts[0].find("Token canceled and disposed for tests.HfThreadingTests.Stop()"),
              std::string::npos)
        << texts[0];
}

TEST(PhoneConnectionStateTest, KeepsItsNumbersAndNames) {
    EXPECT_EQ(static_cast<int>(PhoneConnectionState::CANNOT_FIND_PHONE), 2);
    EXPECT_EQ(static_cast<int>(PhoneConnectionState::BWV_DRIVERS), 8);
    EXPECT_EQ(static_cast<int>(PhoneConnectionState::BT_PHONE_OFF), 9);
    EXPECT_EQ(ToString(PhoneConnectionState::READY), "READY");
    EXPECT_EQ(ToString(static_cast<PhoneConnectionState>(7)), "UNKNOWN");
}

}  // namespace
}  // namespace DadAV
