// Framing plus reassembly of peer messages, beside memcpy of the same bytes.
//
// The write handler's writer hands each encoded packet straight to a read handler, and the
// composed message is copied out as the transport does; that copy is the next round's
// message, so every round runs the whole path and nothing else.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportConstants.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportReadHandler.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportWriteHandler.h"

namespace {

using namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport;

// Closes the loop without a thread or a queue: Write runs the reader on the caller's stack, so a
// packet has been taken in by the time Write returns.
class LoopbackWriter final : public ITransportWriter {
public:
    explicit LoopbackWriter(TransportReadHandler& reader) : reader_(reader) {}
    void Write(std::span<const std::uint8_t> packet) override { reader_.DataArrived(packet); }
    // Nothing is ever waiting to be sent, as Write delivers at once. Reporting 0 keeps waits for a
    // draining buffer out of the figure.
    std::uint64_t SendBufferSize() override { return 0; }
    std::uint64_t MaxSendBufferSize() const override {
        return MAX_BUFFERED_AMOUNT + MAX_BUFFER_AMOUNT_MARGIN;
    }
    std::uint64_t PacketSize() const override { return PACKET_SIZE; }

private:
    // Not owned. The benchmark declares the reader before the writer, so the reader is destroyed
    // last and the reference stays valid.
    TransportReadHandler& reader_;
};

// The pattern repeats every 256 bytes, as 31 is odd; byte 9, for example, is 279 mod 256 = 23.
std::vector<std::uint8_t> Message(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 31);
    }
    return bytes;
}

void BM_FramingAndReassembly(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    TransportReadHandler reader;
    TransportWriteHandler writer(std::make_unique<LoopbackWriter>(reader));
    std::vector<std::uint8_t> message = Message(size);
    std::vector<std::uint8_t> composed;
    // The span is only a view, so the bytes are copied into a vector that the next round can own.
    // The handler is added before the first Send, or the first message would be missed.
    reader.OnComposedData.Add([&composed](std::span<const std::uint8_t> bytes) {
        composed = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    });
    for (auto _ : state) {
        // Send takes the message over, leaving this variable without usable contents until it is
        // refilled below. That step relies on the reader having composed the message when Get
        // returns.
        if (!writer.Send(std::move(message)).Get()) {
            state.SkipWithError("send failed");
            break;
        }
        message = std::move(composed);
        benchmark::DoNotOptimize(message.data());
    }
    // One check after the loop is enough for the size: each round sends what the last one
    // received, so bytes lost in any round are still missing at the end.
    if (message.size() != size) {
        state.SkipWithError("the message did not come back whole");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_Memcpy(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto source = Message(size);
    std::vector<std::uint8_t> target(size);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), size);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

constexpr std::int64_t kSizes[] = {1024, 200'000, 4 * 1024 * 1024};

// Gives both benchmarks the same sizes, each arriving as state.range(0), so every framing figure
// has a memcpy figure to stand beside.
void Sizes(benchmark::internal::Benchmark* bench) {
    for (auto size : kSizes) {
        bench->Arg(size);
    }
}

BENCHMARK(BM_FramingAndReassembly)->Apply(Sizes);
BENCHMARK(BM_Memcpy)->Apply(Sizes);

}  // namespace
