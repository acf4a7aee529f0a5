/*
 * Covers one path of the opportunistic lookup: a cached answer that exists but carries no list at
 * all. A scripted proxy hands out prepared results in order and notes the cache mode of each
 * query, so the test can check both the result returned and the sequence of modes. All its tasks
 * are complete when returned, so no loop or simulator is needed.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "BluetoothUtils/Proxies/BluetoothDeviceProxyExtensions.h"

namespace Brindlewave::Bluetooth::Proxies {
namespace {

using plat::bluetooth::BluetoothCacheMode;

// A result whose list is missing altogether, which no simulated device answers.
class ResultWithoutList final : public IRfcommDeviceServicesResultProxy {
public:
    [[nodiscard]] std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult> Result()
        const override {
        return nullptr;
    }
    [[nodiscard]] std::optional<std::vector<std::shared_ptr<plat::bluetooth::IRfcommDeviceService>>>
    Services() const override {
        // No list at all, which is not the same as an empty one; code that reads the list must
        // check for it first.
        return std::nullopt;
    }
    [[nodiscard]] plat::bluetooth::BluetoothError Error() const override {
        // Reports success, so the fallback cannot be put down to an error code.
        return plat::bluetooth::BluetoothError::Success;
    }
};

// Answers the service queries from a script and records their cache modes.
class ScriptedDeviceProxy final : public IBluetoothDeviceProxy {
public:
    // Needs one entry for every query the test expects, as an answer is taken without checking for
    // an empty queue.
    std::deque<std::shared_ptr<IRfcommDeviceServicesResultProxy>> answers;
    std::vector<BluetoothCacheMode> queries;

    ChangedEvent& ConnectionStatusChanged() override { return _changed; }
    ChangedEvent& NameChanged() override { return _changed; }
    ChangedEvent& SdpRecordsChanged() override { return _changed; }
    [[nodiscard]] std::string Name() const override { return {}; }
    [[nodiscard]] std::string DeviceId() const override { return {}; }
    [[nodiscard]] bool IsPaired() const override { return false; }
    [[nodiscard]] std::vector<plat::bluetooth::Bytes> SdpRecords() const override { return {}; }
    plat::Task<plat::bluetooth::BluetoothConnectionStatus> GetConnectionStatusAsync() override {
        return plat::FromResult(plat::bluetooth::BluetoothConnectionStatus::Disconnected);
    }
    plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override {
        return plat::FromResult(plat::bluetooth::DeviceAccessStatus::Unspecified);
    }
    plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>> GetRfcommServicesAsync(
        BluetoothCacheMode cacheMode) override {
        // Noted before the answer is taken, so the modes stand in call order.
        queries.push_back(cacheMode);
        auto answer = answers.front();
        answers.pop_front();
        return plat::FromResult(std::move(answer));
    }
    plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>> GetRfcommServicesForIdAsync(
        plat::bluetooth::RfcommServiceId, BluetoothCacheMode cacheMode) override {
        // Shares the script and the record with the full listing; the service id is ignored.
        return GetRfcommServicesAsync(cacheMode);
    }
    void Dispose() override {}

private:
    ChangedEvent _changed;
};

TEST(OpportunisticLookupTest, AResultWithoutAListLeadsToOneUncachedQuery) {
    auto device = std::make_shared<ScriptedDeviceProxy>();
    const auto uncached = std::make_shared<ResultWithoutList>();
    // The first entry answers the cached query, the second the uncached one.
    device->answers = {std::make_shared<ResultWithoutList>(), uncached};
    const auto result =
        BluetoothDeviceProxyExtensions::GetRfcommServicesOpportunisticAsync(device).Get();
    // Compares pointers: both results look alike, so only identity shows that the second came
    // back. It has no list either, yet it is returned as it is.
    EXPECT_EQ(result, uncached);
    // Exactly two queries, cached before uncached, so a missing list in the second answer starts
    // no further attempt.
    EXPECT_EQ(device->queries, (std::vector<BluetoothCacheMode>{BluetoothCacheMode::Cached,
                                                                BluetoothCacheMode::Uncached}));
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Proxies
