// The raising thread's cost of one relative mouse move into a connected HID input client
// (reading the context's signal, then its call, which queues the packing on the client's
// worker) beside one error_code::value() through its proxy, in the same run.

#include <benchmark/benchmark.h>

#include <future>
#include <memory>

#include "CoreSwigUwp/common/KVStore.h"
#include "CoreSwigUwp/common/CMacAddress.h"
#include "CoreSwigUwp/common/error_code.h"
#include "CoreSwigUwp/input/HidInputClient.h"
#include "corepwa/host.h"

namespace {

using namespace Brindlewave::Swig;

// A HID device role that takes every report and keeps none.
class DiscardingDevice final : public plat::corepwa::host::IHidDevice {
public:
    std::int32_t Connect(const std::string&) override { return 0; }
    void SendReport(std::span<const std::uint8_t> report) override {
        benchmark::DoNotOptimize(report.data());
    }
    void Disconnect() override {}
    void OnDisconnected(std::function<void()>) override {}
};

void BM_ErrorCodeValue(benchmark::State& state) {
    common::error_code code;
    for (auto _ : state) {
        benchmark::DoNotOptimize(code.value());
    }
}
BENCHMARK(BM_ErrorCodeValue);

void BM_RelativeMoveRaise(benchmark::State& state) {
    plat::corepwa::host::RegisterHidDevice(std::make_shared<DiscardingDevice>());
    common::KVStore config;
    config.setStringAt(Text(input::HidInputClient::kHintKey), Text("android"));
    input::HidInputClient client(&config);
    input::IInputContext context;
    client.setInputContext(&context);
    const common::CMacAddress address{std::uint64_t{0xAABBCCDDEEFF}};
    const auto peer = std::make_shared<bluetooth::BluetoothPeer>(&address);
    std::promise<std::int32_t> connected;
    client.connect(peer, [&connected](std::shared_ptr<common::error_code> ec) {
        connected.set_value(ec->value());
    });
    if (connected.get_future().get() != 0) {
        state.SkipWithError("the client did not connect");
    }
    for (auto _ : state) {
        context.onRelativeMouseMove()->call(1, -1);
    }
    client.Dispose();
    context.Dispose();
    plat::corepwa::host::RegisterHidDevice(nullptr);
}
BENCHMARK(BM_RelativeMoveRaise);

}  // namespace
