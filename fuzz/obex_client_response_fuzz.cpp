// A phone's answers to the OBEX session client: an accepted CONNECT, then the input as the
// answers to one GET, through continuation, body gathering and conversion to the caller's
// response, until the answers end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "FuzzSupport.h"
#include "ObexWrapper/Testing/FixedClassFactory.h"
#include "ObexWrapper/Testing/MemoryRfcomm.h"
#include "ObexWrapper/UwpObexClient.h"
#include "plat/Clock.h"
#include "plat/bluetooth/LoopbackRfcomm.h"

namespace {

using Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy;
using Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy;
using Brindlewave::Bluetooth::Proxies::RfcommDeviceServicesResultProxy;

// A phone with one service, found at once.
class OneServiceDevice final : public IBluetoothDeviceProxy {
public:
    // All three event accessors hand out the same member by reference, so a handler added through
    // one of them sits in the same event as the handlers added through the others.
    ChangedEvent& ConnectionStatusChanged() override { return changed_; }
    ChangedEvent& NameChanged() override { return changed_; }
    ChangedEvent& SdpRecordsChanged() override { return changed_; }
    std::string Name() const override { return "phone"; }
    std::string DeviceId() const override { return "phone"; }
    bool IsPaired() const override { return true; }
    std::vector<plat::bluetooth::Bytes> SdpRecords() const override { return {}; }
    plat::Task<plat::bluetooth::BluetoothConnectionStatus> GetConnectionStatusAsync() override {
        // The device's status answers are constants: paired, connected and access allowed. No
        // input byte is spent on them, and what varies between runs is the answer stream alone.
        return plat::FromResult(plat::bluetooth::BluetoothConnectionStatus::Connected);
    }
    plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override {
        return plat::FromResult(plat::bluetooth::DeviceAccessStatus::Allowed);
    }
    plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>> GetRfcommServicesAsync(
        plat::bluetooth::BluetoothCacheMode) override {
        return Services();
    }
    // Both the service id and the cache mode are ignored, so a lookup for any id gets the same
    // single service as the unfiltered query.
    plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>> GetRfcommServicesForIdAsync(
        plat::bluetooth::RfcommServiceId, plat::bluetooth::BluetoothCacheMode) override {
        return Services();
    }
    void Dispose() override {}

private:
    // Builds a new result on each call, so a caller that changes or drops one result does not
    // affect the next lookup.
    static plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>> Services() {
        auto result = std::make_shared<plat::bluetooth::RfcommDeviceServicesResult>();
        result->Services.push_back(plat::bluetooth::LoopbackRfcomm::DeviceServiceAt("phone", 1));
        return plat::FromResult<std::shared_ptr<IRfcommDeviceServicesResultProxy>>(
            RfcommDeviceServicesResultProxy::FromResult(result));
    }
    ChangedEvent changed_;
};

// Finds a device by address only: any address yields a new OneServiceDevice, while a lookup by id
// completes with null.
class OneDeviceFactory final : public Brindlewave::Bluetooth::IBtDeviceFactory {
public:
    plat::Task<std::shared_ptr<IBluetoothDeviceProxy>> FromIdAsync(std::string) override {
        // The type argument is spelled out because a bare nullptr would not deduce the shared_ptr
        // type that the task must carry.
        return plat::FromResult<std::shared_ptr<IBluetoothDeviceProxy>>(nullptr);
    }
    plat::Task<std::shared_ptr<IBluetoothDeviceProxy>> FromBluetoothAddressAsync(
        std::uint64_t) override {
        return plat::FromResult<std::shared_ptr<IBluetoothDeviceProxy>>(
            std::make_shared<OneServiceDevice>());
    }
};

// The session's lock hands over on pool threads, so its tasks finish off this thread; one
// still running after this long waits for input no one gives.
template <typename T>
T Settled(const plat::Task<T>& task) {
    // The wait comes before Get so that a stuck task ends in an abort, which the fuzzer reports
    // with its input.
    if (!task.WaitFor(std::chrono::seconds(10))) std::abort();
    return task.Get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    // Being static, this clock is installed at the first input and stays for later ones; the
    // client below gets a separate manual clock for each input.
    static plat::ScopedDefaultClock clock(std::make_shared<plat::ManualClock>());
    // CONNECT accepted with Connection Id 5, then the input.
    plat::net::Bytes answers = {0xA0, 0x00, 0x0C, 0x10, 0x00, 0x04, 0x00,
                                0xCB, 0x00, 0x00, 0x00, 0x05};
    // The CONNECT answer's length field, 0x000C, is 12 and covers exactly the 12 bytes above, so
    // the first input byte starts the next packet. With empty input the stream ends right after
    // CONNECT.
    answers.insert(answers.end(), data, data + size);
    auto factory = std::make_shared<ObexWrapper::Testing::FixedClassFactory>(
        std::make_shared<OneDeviceFactory>(),
        std::make_shared<ObexWrapper::Testing::MemoryRfcomm>(
            std::make_shared<Fuzz::BytesSocket>(std::move(answers))));
    auto client = ObexWrapper::UwpObexClient::Create(1, factory, std::make_shared<plat::ManualClock>(),
                                                     ObexWrapper::ContinuationLimits{1 << 20, 64});
    const auto connected = Settled(client->ConnectAsync(
        "00001132-0000-1000-8000-00805f9b34fb", "BB582B40-420C-11DB-B0DE-0800200C9A66"));
    // The CONNECT answer is the same for every input, so a failure here cannot come from the
    // fuzzed bytes and must not pass silently.
    if (!connected || connected->ResponseCode != 0xA0) std::abort();
    const auto response = Settled(client->RequestAsync("", ObexWrapper::UwpObexRequest{0x83, {}, {}, {}, {}}, 0));
    // Garbled or truncated answers may leave no response, or one without a body, so both are
    // tested before the body is touched.
    if (response && response->Body) (void)response->Body->size();
    client->Disconnect(false);
    return 0;
}
